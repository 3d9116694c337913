// fndmaildouble.dll: a mail provider for Wine's MAPI32.DLL that stands in for a mail client.
// Registered in HKLM\Software\Clients\Mail (tests/wine/cases/mail.sh), it receives the
// MAPISendMail calls Wine's library passes on, appends each message field by field to the file
// named by FND_MAILDOUBLE_OUT, and answers a status the test chooses.
//
// FND_MAILDOUBLE_STATUS is a comma-separated list: the Nth call answers the Nth number (counted
// from the calls already in the file, so it holds across loads of the library); past the end
// of the list, or without it, a call answers 0.
//
// Record: a line "call", then name=value lines, then "end". A text is written in double quotes
// with backslash, quote, control and non-ASCII bytes as \xHH; a null pointer is written null.
#include <windows.h>
#include <mapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Env(const char* name) {
    char buffer[4096];
    const DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

std::string Text(const char* text) {
    if (!text) return "null";
    std::string out = "\"";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p < 0x20 || *p >= 0x7F || *p == '\\' || *p == '"') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", *p);
            out += hex;
        } else {
            out += static_cast<char>(*p);
        }
    }
    return out + "\"";
}

std::string Pointer(const void* p) { return p ? "set" : "null"; }

// Calls already recorded in the file.
int RecordedCalls(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    int calls = 0;
    char line[64];
    bool atStart = true;
    while (std::fgets(line, sizeof line, f)) {
        const bool whole = std::strchr(line, '\n') != nullptr;
        if (atStart && std::strcmp(line, "call\n") == 0) ++calls;
        atStart = whole;
    }
    std::fclose(f);
    return calls;
}

ULONG StatusFor(int call) {
    const std::string list = Env("FND_MAILDOUBLE_STATUS");
    std::size_t begin = 0;
    for (int i = 0; begin <= list.size(); ++i) {
        std::size_t end = list.find(',', begin);
        if (end == std::string::npos) end = list.size();
        if (i == call) return static_cast<ULONG>(std::strtoul(list.substr(begin, end - begin).c_str(), nullptr, 0));
        begin = end + 1;
    }
    return SUCCESS_SUCCESS;
}

void Line(std::string& out, const std::string& name, const std::string& value) { out += name + "=" + value + "\n"; }
void Line(std::string& out, const std::string& name, unsigned long value) { Line(out, name, std::to_string(value)); }

void Recipient(std::string& out, const std::string& prefix, const MapiRecipDesc& r) {
    Line(out, prefix + ".reserved", r.ulReserved);
    Line(out, prefix + ".class", r.ulRecipClass);
    Line(out, prefix + ".name", Text(r.lpszName));
    Line(out, prefix + ".address", Text(r.lpszAddress));
    Line(out, prefix + ".eidsize", r.ulEIDSize);
    Line(out, prefix + ".entryid", Pointer(r.lpEntryID));
}

}  // namespace

extern "C" ULONG WINAPI MAPISendMail(LHANDLE session, ULONG_PTR uiParam, lpMapiMessage message, FLAGS flags,
                                     ULONG reserved) {
    const std::string path = Env("FND_MAILDOUBLE_OUT");
    const int call = path.empty() ? 0 : RecordedCalls(path);
    const ULONG status = StatusFor(call);
    std::string out = "call\n";
    Line(out, "session", static_cast<unsigned long>(session));
    Line(out, "uiparam", static_cast<unsigned long>(uiParam));
    Line(out, "flags", flags);
    Line(out, "reserved", reserved);
    Line(out, "message", Pointer(message));
    if (message) {
        Line(out, "message.reserved", message->ulReserved);
        Line(out, "subject", Text(message->lpszSubject));
        Line(out, "notetext", Text(message->lpszNoteText));
        Line(out, "messagetype", Text(message->lpszMessageType));
        Line(out, "datereceived", Text(message->lpszDateReceived));
        Line(out, "conversationid", Text(message->lpszConversationID));
        Line(out, "message.flags", message->flFlags);
        Line(out, "originator", Pointer(message->lpOriginator));
        Line(out, "recipcount", message->nRecipCount);
        for (ULONG i = 0; i < message->nRecipCount && message->lpRecips; ++i)
            Recipient(out, "recip" + std::to_string(i), message->lpRecips[i]);
        Line(out, "filecount", message->nFileCount);
        for (ULONG i = 0; i < message->nFileCount && message->lpFiles; ++i) {
            const MapiFileDesc& f = message->lpFiles[i];
            const std::string prefix = "file" + std::to_string(i);
            Line(out, prefix + ".reserved", f.ulReserved);
            Line(out, prefix + ".flags", f.flFlags);
            Line(out, prefix + ".position", f.nPosition);
            Line(out, prefix + ".path", Text(f.lpszPathName));
            Line(out, prefix + ".filename", Text(f.lpszFileName));
            Line(out, prefix + ".filetype", Pointer(f.lpFileType));
        }
    }
    Line(out, "status", status);
    out += "end\n";
    if (!path.empty()) {
        if (FILE* f = std::fopen(path.c_str(), "ab")) {
            std::fwrite(out.data(), 1, out.size(), f);
            std::fclose(f);
        }
    }
    return status;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
    return TRUE;
}
