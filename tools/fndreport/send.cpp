/*
 * Posts a finished report file to a server through WinINet and turns the outcome into a message
 * and an exit code. SendReportFile reads the file, hands its text to PostReport and judges the
 * SendResult: `reached` tells a server that answered from one that did not, and `status` and
 * `answer` say what it replied. Both build the target with ReportsAddress, so the message names
 * the address that was used.
 */
#include "send.h"

#include <windows.h>
#include <wininet.h>

#include <cstdio>
#include <string>

#include "say.h"

namespace fndreport {
namespace {

std::string LastErrorText(DWORD code) {
    char text[512] = "";
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                             sizeof text, nullptr);
    // WinINet's own codes, 12000 and up, have their texts in wininet.dll rather than in the
    // system's message table, so 12007 finds its text here.
    if (n == 0) {
        HMODULE wininet = GetModuleHandleA("wininet.dll");
        n = wininet ? FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS, wininet, code, 0, text,
                                     sizeof text, nullptr)
                    : 0;
    }
    std::string s(text, n);
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '.')) s.pop_back();
    return "error " + std::to_string(code) + (s.empty() ? std::string() : ": " + s);
}

struct Handle {
    HINTERNET h = nullptr;
    ~Handle() {
        if (h) InternetCloseHandle(h);
    }
};

bool ReadAll(const std::string& path, std::string& content) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[65536];
    std::size_t n;
    content.clear();
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) content.append(buffer, n);
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart. After
    // a failure `content` may hold part of the file.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

std::string FirstLine(std::string text) {
    const std::size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos) text.resize(end);
    if (text.size() > 300) text = text.substr(0, 300) + "...";
    return text;
}

}  // namespace

// Accepts the server's base address or the full one. A path "/app/?x=1" loses its query, then its
// slash, and becomes "/app/api/reports"; "/api/reports/" just loses its slash. The query has to go
// first, or the slash before it would not be at the end.
std::string ReportsAddress(const std::string& url) {
    std::string base = url;
    const std::size_t query = base.find_first_of("?#");
    if (query != std::string::npos) base.resize(query);
    while (!base.empty() && base.back() == '/') base.pop_back();
    const std::string tail = "/api/reports";
    if (base.size() >= tail.size() && base.compare(base.size() - tail.size(), tail.size(), tail) == 0) return base;
    return base + tail;
}

SendResult PostReport(const std::string& url, const std::string& token, const std::string& json) {
    SendResult r;
    const std::string address = ReportsAddress(url);
    char host[256] = "", path[2048] = "";
    URL_COMPONENTSA parts = {};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = sizeof host;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = sizeof path;
    if (!InternetCrackUrlA(address.c_str(), 0, 0, &parts) ||
        (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) || host[0] == '\0') {
        r.error = "'" + url + "' is not an http:// or https:// address";
        return r;
    }
    const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    // Destructors run in reverse order of declaration, so the request is closed before its
    // connection and the connection before the session, on the early returns too.
    Handle session, connection, request;
    session.h = InternetOpenA("fndreport", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!session.h) {
        r.error = LastErrorText(GetLastError());
        return r;
    }
    // 30 seconds, in milliseconds. Handles take over the session's options when they are created,
    // so these are set before InternetConnectA.
    DWORD timeout = 30000;
    InternetSetOptionA(session.h, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
    InternetSetOptionA(session.h, INTERNET_OPTION_SEND_TIMEOUT, &timeout, sizeof timeout);
    InternetSetOptionA(session.h, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
    connection.h = InternetConnectA(session.h, host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    if (!connection.h) {
        r.error = LastErrorText(GetLastError());
        return r;
    }
    const char* accept[] = {"application/json", "text/plain", nullptr};
    // Without automatic redirects a 3xx answer comes back as the status, which SendReportFile
    // reports as a refusal.
    DWORD flags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI |
                  INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_KEEP_CONNECTION;
    // The port alone does not turn on encryption; this flag does.
    if (secure) flags |= INTERNET_FLAG_SECURE;
    request.h = HttpOpenRequestA(connection.h, "POST", path[0] ? path : "/", nullptr, nullptr, accept, flags, 0);
    if (!request.h) {
        r.error = LastErrorText(GetLastError());
        return r;
    }
    const std::string headers = "Content-Type: application/json\r\nAuthorization: Bearer " + token + "\r\n";
    if (!HttpSendRequestA(request.h, headers.c_str(), static_cast<DWORD>(headers.size()), const_cast<char*>(json.data()),
                          static_cast<DWORD>(json.size()))) {
        r.error = LastErrorText(GetLastError());
        return r;
    }
    DWORD status = 0, size = sizeof status;
    if (!HttpQueryInfoA(request.h, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
        r.error = LastErrorText(GetLastError());
        return r;
    }
    // From here on the server counts as reached: a failure while reading the body just shortens
    // `answer`.
    r.reached = true;
    r.status = static_cast<int>(status);
    char buffer[4096];
    DWORD got = 0;
    // The size is tested before each read, so the answer can grow to 65535 + 4096 = 69631 bytes at
    // most.
    while (r.answer.size() < 65536 && InternetReadFile(request.h, buffer, sizeof buffer, &got) && got > 0) {
        r.answer.append(buffer, got);
    }
    return r;
}

int SendReportFile(const std::string& url, const std::string& token, const std::string& reportPath) {
    std::string json;
    if (!ReadAll(reportPath, json)) {
        Say("fndreport: --send: %s cannot be read; nothing was sent\n", reportPath.c_str());
        return kExitSendRefused;
    }
    const SendResult r = PostReport(url, token, json);
    const std::string address = ReportsAddress(url);
    if (!r.reached) {
        Say("fndreport: --send: %s cannot be reached (%s); the report is kept in %s\n", address.c_str(),
                     r.error.c_str(), reportPath.c_str());
        return kExitSendUnreachable;
    }
    // Both count as success, so sending a report again does not fail when the server answers 200
    // for one it already has.
    if (r.status == 201 || r.status == 200) {
        Say("Report sent to %s: %s\n", address.c_str(),
                     r.status == 201 ? "stored" : "the server had it already");
        return 0;
    }
    Say("fndreport: --send: %s refused the report (HTTP %d: %s); the report is kept in %s\n",
                 address.c_str(), r.status, FirstLine(r.answer).c_str(), reportPath.c_str());
    return kExitSendRefused;
}

}  // namespace fndreport
