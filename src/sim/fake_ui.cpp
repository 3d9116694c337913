#include "sim/fake_ui.h"

#include <cstring>

namespace fnd::fake {

namespace {

// Windows-1252 at 0x80-0x9F; the five holes map to the same code points.
constexpr char16_t k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

std::uint32_t CopyFolder(const std::string& folder, char* buffer, std::uint32_t size) {
    if (folder.empty()) return 0;
    if (!buffer || size < folder.size() + 1) return static_cast<std::uint32_t>(folder.size() + 1);
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return static_cast<std::uint32_t>(folder.size());
}

struct SchemeNumber {
    const char* name;
    int number;
    unsigned defaultPort;
};

constexpr SchemeNumber kSchemes[] = {
    {"ftp", 1, 21},  {"gopher", 2, 70}, {"http", 3, 80},       {"https", 4, 443},    {"file", 5, 0}, {"news", 6, 0},
    {"mailto", 7, 0}, {"socks", 8, 0},  {"javascript", 9, 0}, {"vbscript", 10, 0}, {"res", 11, 0},
};
constexpr int kSchemeUnknown = -1;

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Decode(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && Hex(s[i + 1]) >= 0 && Hex(s[i + 2]) >= 0) {
            out += static_cast<char>(Hex(s[i + 1]) * 16 + Hex(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

int FakeUi::MessageBoxA(const char* text, const char* caption, std::uint32_t style) {
    boxes.push_back(Box{caption ? caption : "", text ? text : "", style});
    if (answers.empty()) return unanswered;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

bool FakeUi::MessageBeep(std::uint32_t type) {
    beeps.push_back(type);
    return true;
}

bool FakeUi::PeekMessageNoRemove() {
    ++peeks;
    return pendingMessages > 0;
}

int FakeUi::PumpPendingMessages() {
    const int n = pendingMessages;
    pendingMessages = 0;
    pumped += n;
    return n;
}

std::u16string FakeText::AnsiToWide(const char* text) {
    std::u16string out;
    if (!text) return out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        out += (*p >= 0x80 && *p < 0xA0) ? k1252High[*p - 0x80] : static_cast<char16_t>(*p);
    return out;
}

std::string FakeText::WideToAnsi(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80 || (c >= 0xA0 && c < 0x100)) {
            out += static_cast<char>(c);
            continue;
        }
        char mapped = '?';
        for (int i = 0; i < 32; ++i)
            if (k1252High[i] == c) mapped = static_cast<char>(0x80 + i);
        out += mapped;
    }
    return out;
}

void FakeText::CharUpperA(char* text) {
    if (!text) return;
    for (auto* p = reinterpret_cast<unsigned char*>(text); *p; ++p) {
        const unsigned char c = *p;
        if (leadBytes.count(c)) {
            if (!*++p) break;
        } else if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c != 0xF7 && c != 0xFF)) {
            *p = static_cast<unsigned char>(c - 0x20);
        } else if (c == 0x9A || c == 0x9C || c == 0x9E) {  // s, oe, z with their marks
            *p = static_cast<unsigned char>(c - 0x10);
        } else if (c == 0xFF) {  // y with diaeresis
            *p = 0x9F;
        }
    }
}

std::uint32_t FakePaths::GetWindowsDirectoryA(char* buffer, std::uint32_t size) {
    return CopyFolder(windowsDirectory, buffer, size);
}

std::uint32_t FakePaths::GetSystemDirectoryA(char* buffer, std::uint32_t size) {
    return CopyFolder(systemDirectory, buffer, size);
}

std::uint32_t FakePaths::GetTempPathA(std::uint32_t size, char* buffer) { return CopyFolder(tempPath, buffer, size); }

bool FakeInternet::InternetCrackUrlA(const char* url, platform::CrackedUrl* parts) {
    ++calls;
    if (!url) return false;
    // ICU_DECODE turns escapes back into characters before the URL is split, as wininet does.
    const std::string s = Decode(url);
    const std::size_t colon = s.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = s[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && !(i > 0 && other)) return false;
    }
    const std::string scheme = Lower(s.substr(0, colon));
    if (scheme.size() + 1 > 32) return false;

    platform::CrackedUrl out;
    out.scheme = kSchemeUnknown;
    unsigned defaultPort = 0;
    for (const SchemeNumber& k : kSchemes)
        if (scheme == k.name) {
            out.scheme = k.number;
            defaultPort = k.defaultPort;
        }

    std::size_t pos = colon + 1;
    if (s.compare(pos, 2, "//") == 0) {
        pos += 2;
        const std::size_t end = s.find_first_of("/?#", pos);
        const std::string authority = s.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? s.size() : end;

        std::string hostPort = authority;
        const std::size_t at = authority.rfind('@');
        if (at != std::string::npos) {
            const std::string user = authority.substr(0, at);
            hostPort = authority.substr(at + 1);
            const std::size_t split = user.find(':');
            out.userName = user.substr(0, split);
            if (split != std::string::npos) out.password = user.substr(split + 1);
        }
        std::string host = hostPort;
        out.port = defaultPort;
        if (out.scheme != 5) {
            std::size_t portColon = std::string::npos;
            if (!hostPort.empty() && hostPort[0] == '[') {
                const std::size_t close = hostPort.find(']');
                if (close == std::string::npos) return false;
                if (close + 1 < hostPort.size()) {
                    if (hostPort[close + 1] != ':') return false;
                    portColon = close + 1;
                }
            } else {
                portColon = hostPort.rfind(':');
            }
            if (portColon != std::string::npos) {
                host = hostPort.substr(0, portColon);
                const std::string digits = hostPort.substr(portColon + 1);
                if (!digits.empty()) {
                    unsigned long port = 0;
                    for (char c : digits) {
                        if (c < '0' || c > '9') return false;
                        port = port * 10 + static_cast<unsigned long>(c - '0');
                        if (port > 65535) return false;
                    }
                    out.port = static_cast<unsigned>(port);
                }
            }
        }
        out.hostName = host;
        if (out.hostName.size() + 1 > 256) return false;
    }
    const std::size_t extra = s.find_first_of("?#", pos);
    out.urlPath = s.substr(pos, extra == std::string::npos ? std::string::npos : extra - pos);
    if (extra != std::string::npos) out.extraInfo = s.substr(extra);
    *parts = out;
    return true;
}

}  // namespace fnd::fake
