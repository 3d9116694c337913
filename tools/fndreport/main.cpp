// fndreport.exe: the diagnostic report of this PC, from what the Fennodyne component answers.
//
//   fndreport [--yes] [--quick] [--only CLASS,...] [--drive D:\] [--upload] [--ping HOST] [--out DIR]
//   fndreport --compare OLD.json NEW.json [--out DIR]
//
// It creates the component's objects by ProgID and reads their members by name through
// IDispatch, as a page's script does. Writes report.txt (also on standard output),
// report.json and report.html; progress goes to standard error.
// --compare writes compare.txt (also on standard output) and compare.html: what changed
// between two reports of this format, and each benchmark as a ratio new / old.
// Exit codes: 0 report written, 1 an output could not be written, 2 bad arguments (or, with
// --compare, a file that is not a report of this format),
// 3 the component is not registered, 4 a member crashed the process (the report then holds
// everything gathered before it and names the member).
// With FNDREPORT_TRACE=1 in the environment every member call is named on standard error
// before it is made.
#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "automation.h"
#include "capture.h"
#include "report.h"

namespace fndreport {
namespace {

constexpr const char* kProgram = "fndreport 1.0";

void Usage(FILE* to) {
    std::fprintf(to,
                 "usage: fndreport [--yes] [--quick] [--only CLASS,...] [--drive D:\\] [--upload]\n"
                 "                 [--ping HOST] [--out DIR] [--capture FILE]\n"
                 "       fndreport --compare OLD.json NEW.json [--out DIR]\n"
                 "\n"
                 "Gathers what the Fennodyne component knows about this PC and writes report.txt\n"
                 "(also shown here), report.json and report.html.\n"
                 "\n"
                 "  --yes          the person at this PC has agreed already: open the component's\n"
                 "                 consent gate without its prompt (otherwise the prompt asks)\n"
                 "  --quick        run no benchmark\n"
                 "  --only LIST    only these classes, separated by commas:\n"
                 "                 cpu,memory,disk,CDDrive,video,sound,sys,email\n"
                 "  --drive D:\\    the drive the disk class describes and measures\n"
                 "  --upload       run the upload bandwidth test: it writes to the component's\n"
                 "                 upload server for about five seconds\n"
                 "  --ping HOST    send one ping to HOST (a name or a dotted address)\n"
                 "  --out DIR      folder of the three files (default: the current folder)\n"
                 "  --capture FILE also write FILE, a capture of what this PC's Windows answered\n"
                 "                 the component, which fndreplay replays on any machine\n"
                 "  --compare OLD.json NEW.json\n"
                 "                 compare two reports of this PC (hardware, software, settings and\n"
                 "                 benchmarks as ratios new / old) into compare.txt and compare.html;\n"
                 "                 gathers nothing\n");
}

bool Bad(const std::string& why) {
    std::fprintf(stderr, "fndreport: %s\n\n", why.c_str());
    Usage(stderr);
    return false;
}

// "d:" or "D:\" -> "D:\"; anything else is refused.
bool DriveRoot(const std::string& text, std::string& root) {
    if (text.size() < 2 || text.size() > 3 || !std::isalpha(static_cast<unsigned char>(text[0])) || text[1] != ':')
        return false;
    if (text.size() == 3 && text[2] != '\\' && text[2] != '/') return false;
    root = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])))) + ":\\";
    return true;
}

bool ParseOptions(int argc, char** argv, Options& o, bool& help) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        std::size_t eq = arg.find('=');
        if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        auto needValue = [&]() {
            if (hasValue) return true;
            if (i + 1 >= argc) return false;
            value = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h" || arg == "/?") {
            help = true;
        } else if (arg == "--yes" && !hasValue) {
            o.yes = true;
        } else if (arg == "--quick" && !hasValue) {
            o.quick = true;
        } else if (arg == "--only") {
            if (!needValue()) return Bad("--only needs a list of classes");
            std::size_t begin = 0;
            while (begin <= value.size()) {
                std::size_t end = value.find(',', begin);
                if (end == std::string::npos) end = value.size();
                std::string name = value.substr(begin, end - begin);
                begin = end + 1;
                if (name.empty()) continue;
                const char* const* found = std::find_if(std::begin(kClassNames), std::end(kClassNames),
                                                        [&](const char* c) { return lstrcmpiA(c, name.c_str()) == 0; });
                if (found == std::end(kClassNames)) return Bad("unknown class '" + name + "' in --only");
                if (std::find(o.only.begin(), o.only.end(), *found) == o.only.end()) o.only.push_back(*found);
            }
            if (o.only.empty()) return Bad("--only needs at least one class");
        } else if (arg == "--drive") {
            if (!needValue()) return Bad("--drive needs a drive such as D:\\");
            if (!DriveRoot(value, o.drive)) return Bad("'" + value + "' is not a drive such as D:\\");
        } else if (arg == "--compare" && !hasValue) {
            if (i + 2 >= argc) return Bad("--compare needs two reports, OLD.json and NEW.json");
            o.compare = {argv[i + 1], argv[i + 2]};
            i += 2;
        } else if (arg == "--upload" && !hasValue) {
            o.upload = true;
        } else if (arg == "--capture") {
            if (!needValue() || value.empty()) return Bad("--capture needs the file to write");
            o.capture = value;
        } else if (arg == "--ping") {
            if (!needValue() || value.empty()) return Bad("--ping needs a host name or address");
            if (value.size() > 255) return Bad("--ping: a host name has at most 255 characters");
            o.ping = value;
        } else if (arg == "--out") {
            if (!needValue() || value.empty()) return Bad("--out needs a folder");
            o.out = value;
        } else {
            return Bad("unknown argument '" + std::string(argv[i]) + "'");
        }
    }
    if (!o.compare.empty() && (o.yes || o.quick || !o.only.empty() || !o.drive.empty() || o.upload || !o.ping.empty())) {
        return Bad("--compare gathers nothing: it goes only with --out");
    }
    return true;
}

std::string Narrow(const wchar_t* text) {
    char buffer[MAX_PATH * 2] = "";
    WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, sizeof buffer, nullptr, nullptr);
    return buffer;
}

// The file registered for the class, from HKCR\CLSID\{...}\InprocServer32.
std::string RegisteredModule(const CLSID& clsid) {
    wchar_t guid[64];
    StringFromGUID2(clsid, guid, 64);
    std::string key = "CLSID\\" + Narrow(guid) + "\\InprocServer32";
    HKEY handle;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return std::string();
    char path[MAX_PATH * 2] = "";
    DWORD size = sizeof path - 1;
    DWORD type = 0;
    LONG rc = RegQueryValueExA(handle, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
    RegCloseKey(handle);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::string();
    path[std::min<DWORD>(size, sizeof path - 1)] = '\0';
    std::string text = path;
    if (text.compare(0, 4, "\\\\?\\") == 0) text = text.substr(4);
    return text;
}

std::string ExeFolder() {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string text = path;
    std::size_t slash = text.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
}

// --- message boxes of the component ---------------------------------------------------------
//
// A few members show an information box with only an OK button ("load problem", "Not enough
// free space on this disk drive", "Window creation failed"). Nobody may be there to press it,
// so the report answers such boxes of its own process itself and lists them. The consent
// prompts are the person's and are never touched.

const char* const kConsentCaptions[] = {"Fennodyne Utility", "Corvane Services", "Talmora", "Rivetscope"};

struct BoxWatch {
    CRITICAL_SECTION lock;
    std::vector<std::string> seen;
    HANDLE stop = nullptr;
    HANDLE thread = nullptr;
};

BOOL CALLBACK AnswerBox(HWND window, LPARAM context) {
    BoxWatch* watch = reinterpret_cast<BoxWatch*>(context);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
    char cls[32] = "";
    GetClassNameA(window, cls, sizeof cls);
    if (std::strcmp(cls, "#32770") != 0) return TRUE;
    char caption[256] = "";
    GetWindowTextA(window, caption, sizeof caption);
    for (const char* c : kConsentCaptions) {
        if (std::strcmp(caption, c) == 0) return TRUE;
    }
    char text[1024] = "";
    GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EnterCriticalSection(&watch->lock);
    std::string note = std::string("The component showed the message \"") + text + "\" (caption \"" + caption +
                       "\"); the report answered it with OK.";
    if (std::find(watch->seen.begin(), watch->seen.end(), note) == watch->seen.end()) watch->seen.push_back(note);
    LeaveCriticalSection(&watch->lock);
    return TRUE;
}

DWORD WINAPI WatchBoxes(void* context) {
    BoxWatch* watch = static_cast<BoxWatch*>(context);
    while (WaitForSingleObject(watch->stop, 200) == WAIT_TIMEOUT) EnumWindows(AnswerBox, reinterpret_cast<LPARAM>(watch));
    return 0;
}

bool ReadFile(const std::string& path, std::string& content) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[65536];
    std::size_t n;
    content.clear();
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) content.append(buffer, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

std::string OutFolder(const Options& o) {
    std::string folder = o.out;
    if (!folder.empty()) {
        CreateDirectoryA(folder.c_str(), nullptr);
        if (folder.back() != '\\' && folder.back() != '/') folder += "\\";
    }
    return folder;
}

bool WriteFile(const std::string& path, const std::string& content) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    return std::fclose(f) == 0 && ok;
}

// Writes the three files and the text on standard output; false when a file failed.
bool WriteOutputs(const Report& report) {
    const std::string folder = OutFolder(report.options);
    const std::string text = TextReport(report);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    bool ok = true;
    const struct {
        const char* name;
        std::string content;
    } outputs[] = {{"report.txt", text}, {"report.json", JsonReport(report)}, {"report.html", HtmlReport(report)}};
    for (const auto& o : outputs) {
        std::string path = folder + o.name;
        if (!WriteFile(path, o.content)) {
            std::fprintf(stderr, "fndreport: cannot write %s\n", path.c_str());
            ok = false;
        }
    }
    if (ok) {
        char where[MAX_PATH] = "";
        GetFullPathNameA(folder.empty() ? "." : folder.c_str(), MAX_PATH, where, nullptr);
        std::size_t length = std::strlen(where);
        if (length > 3 && where[length - 1] == '\\') where[length - 1] = '\0';
        std::fprintf(stderr, "Report written to %s: report.txt, report.json, report.html\n", where);
    }
    return ok;
}

// A member that brings the process down still leaves a report of everything before it.
Report* g_report = nullptr;
BoxWatch* g_watch = nullptr;
constexpr int kExitCrash = 4;

LONG WINAPI OnCrash(EXCEPTION_POINTERS* info) {
    static LONG once = 0;
    if (!g_report || InterlockedExchange(&once, 1) != 0) return EXCEPTION_CONTINUE_SEARCH;
    char text[160];
    std::snprintf(text, sizeof text, "exception 0x%08lX at address %p",
                  static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode),
                  info->ExceptionRecord->ExceptionAddress);
    if (g_watch && TryEnterCriticalSection(&g_watch->lock)) {
        g_report->notes = g_watch->seen;
        LeaveCriticalSection(&g_watch->lock);
    }
    g_report->crash = (g_report->current.empty() ? std::string("the report program") : g_report->current) + ": " + text;
    std::fprintf(stderr, "fndreport: the process crashed in %s\n", g_report->crash.c_str());
    WriteOutputs(*g_report);
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), kExitCrash);
    return EXCEPTION_EXECUTE_HANDLER;
}

// --compare: exit 2 when a file cannot be read or is not a report of this format.
int RunCompare(const Options& o) {
    JsonValue docs[2];
    for (int k = 0; k < 2; ++k) {
        std::string content, error;
        if (!ReadFile(o.compare[k], content)) {
            std::fprintf(stderr, "fndreport: %s cannot be read\n", o.compare[k].c_str());
            return 2;
        }
        if (!ParseJson(content, docs[k], &error)) {
            std::fprintf(stderr, "fndreport: %s is not a Fennodyne report (not JSON: %s)\n", o.compare[k].c_str(),
                         error.c_str());
            return 2;
        }
        if (!IsReport(docs[k], &error)) {
            std::fprintf(stderr, "fndreport: %s is %s\n", o.compare[k].c_str(), error.c_str());
            return 2;
        }
    }
    const Comparison c = Compare(docs[0], docs[1]);
    const std::string text = ComparisonText(c, o.compare[0], o.compare[1]);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    const std::string folder = OutFolder(o);
    bool ok = WriteFile(folder + "compare.txt", text) &&
              WriteFile(folder + "compare.html", ComparisonHtml(c, o.compare[0], o.compare[1]));
    if (!ok) {
        std::fprintf(stderr, "fndreport: cannot write compare.txt and compare.html in %s\n",
                     folder.empty() ? "the current folder" : folder.c_str());
        return 1;
    }
    return 0;
}

int Run(int argc, char** argv) {
    Report report;
    report.program = kProgram;
    bool help = false;
    if (!ParseOptions(argc, argv, report.options, help)) return 2;
    if (help) {
        Usage(stdout);
        return 0;
    }
    if (!report.options.compare.empty()) return RunCompare(report.options);
    setvbuf(stderr, nullptr, _IONBF, 0);
    // --capture: the component records from its first object and writes the file when it is
    // unloaded; the report is added to it then (capture.cpp).
    if (!report.options.capture.empty()) SetEnvironmentVariableA("FND_CAPTURE", report.options.capture.c_str());
    auto progress = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };

    HRESULT hr = CoInitialize(nullptr);
    if (FAILED(hr)) {
        std::fprintf(stderr, "fndreport: CoInitialize failed (%s)\n", Hex(hr).c_str());
        return 1;
    }

    // Registered? The sys class stands for the component.
    CLSID clsid;
    hr = CLSIDFromProgID(L"Fennodyne.sys", &clsid);
    std::string module;
    if (SUCCEEDED(hr)) {
        module = RegisteredModule(clsid);
        AutoObject probe;
        hr = probe.Create("Fennodyne.sys");
    }
    if (FAILED(hr)) {
        std::string name = HresultName(hr);
        const bool unknown = hr == CO_E_CLASSSTRING || hr == REGDB_E_CLASSNOTREG;
        std::fprintf(stderr,
                     "fndreport: the Fennodyne component %s (Fennodyne.sys: %s%s%s).\n"
                     "Register it first with\n"
                     "    regsvr32 %sFennodyne.dll\n"
                     "(under Wine: wine regsvr32 <path>\\Fennodyne.dll; in the source tree, make report does it).\n",
                     unknown ? "is not registered on this PC" : "is registered but cannot be loaded", name.c_str(),
                     name.empty() ? "" : " ", Hex(hr).c_str(), ExeFolder().c_str());
        CoUninitialize();
        return 3;
    }
    report.module = module;

    // --yes: the same module the COM runtime loads, so the gate it opens is the one the objects pass.
    HMODULE library = nullptr;
    if (report.options.yes) {
        std::string path = module;
        if (!path.empty()) library = LoadLibraryA(path.c_str());
        if (!library) {
            path = ExeFolder() + "Fennodyne.dll";
            library = LoadLibraryA(path.c_str());
        }
        FARPROC enable = library ? GetProcAddress(library, "Enable3") : nullptr;
        if (enable) {
            reinterpret_cast<void(WINAPI*)()>(reinterpret_cast<void*>(enable))();
            report.consent = Consent::InAdvance;
        } else {
            report.consentNote = "--yes was given, but Enable3 could not be found in " + path + " (error " +
                                 std::to_string(GetLastError()) + "); the component's prompt asks.";
            progress(report.consentNote);
        }
    }

    BoxWatch watch;
    InitializeCriticalSection(&watch.lock);
    watch.stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    watch.thread = CreateThread(nullptr, 0, WatchBoxes, &watch, 0, nullptr);

    g_report = &report;
    g_watch = &watch;
    SetUnhandledExceptionFilter(OnCrash);
    Gather(report, module, progress);

    SetEvent(watch.stop);
    if (watch.thread) {
        WaitForSingleObject(watch.thread, INFINITE);
        CloseHandle(watch.thread);
    }
    CloseHandle(watch.stop);
    g_watch = nullptr;
    g_report = nullptr;
    report.notes = watch.seen;
    DeleteCriticalSection(&watch.lock);
    AnalyseReport(report);

    int rc = WriteOutputs(report) ? 0 : 1;
    // The objects are gone; the module loaded for Enable3 can go as well.
    CoUninitialize();
    if (library) FreeLibrary(library);
    if (!report.options.capture.empty() && !AddToCapture(report.options.capture, JsonReport(report))) rc = 1;
    return rc;
}

}  // namespace
}  // namespace fndreport

int main(int argc, char** argv) { return fndreport::Run(argc, argv); }
