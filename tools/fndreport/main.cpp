// fndreport.exe: the diagnostic report of this PC, from what the Fennodyne component answers.
//
//   fndreport [--yes] [--quick] [--only CLASS,...] [--drive D:\] [--upload] [--ping HOST]
//             [--baseline OLD.json] [--out DIR]
//   fndreport --compare OLD.json NEW.json [--out DIR]
//   fndreport --replay FILE [--yes] [--quick] [--only CLASS,...] [--drive D:\] [--out DIR]
//
// It creates the component's objects by ProgID and reads their members by name through
// IDispatch, as a page's script does. Writes report.txt (also on standard output),
// report.json and report.html; progress goes to standard error.
// --compare writes compare.txt (also on standard output) and compare.html: what changed
// between two reports of this format, and each benchmark as a ratio new / old.
// Every output is written whole or not at all (files.h).
// Exit codes: 0 report written, 1 an output could not be written, 2 bad arguments (or, with
// --compare or --baseline, a file that is not a report of this format, or an output folder
// in which no file can be written: both are checked before anything is gathered; with
// --replay, a capture that cannot be replayed),
// 3 the component is not registered, 4 a member crashed the process (the report then holds
// everything gathered before it and names the member).
// With FNDREPORT_PROFILE=1 the report ends with where its time went (profile.h).
// The classes are gathered in groups on threads of their own (concurrent.h); with
// FNDREPORT_SERIAL=1 in the environment one after the other.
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

#include "analysis.h"
#include "automation.h"
#include "capture.h"
#include "concurrent.h"
#include "files.h"
#include "options.h"
#include "profile.h"
#include "replay.h"
#include "report.h"
#include "say.h"
#include "send.h"
#include "writers.h"

namespace fndreport {
namespace {

constexpr const char* kProgram = "fndreport 1.0";

void Usage(FILE* to) { std::fputs(UsageText().c_str(), to); }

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

// The earlier report of --baseline, when one was given.
const Document* g_baseline = nullptr;

// Writes the three files whole and the text on standard output; false when a file failed.
bool WriteOutputs(Run& run) {
    FinishDocument(run);
    const std::string& folder = run.options.out;
    const std::string text = TextReport(run.doc);
    // In one piece: the C runtime writes to a character device (a console, the null device)
    // unbuffered, one system call per line, and a report is hundreds of lines.
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    std::string error;
    if (!WriteAll(folder, {{"report.txt", text}, {"report.json", JsonReport(run.doc)},
                           {"report.html", HtmlReport(run.doc, g_baseline)}},
                  &error)) {
        Say("fndreport: %s; the earlier report there, if any, is unchanged\n", error.c_str());
        return false;
    }
    char where[MAX_PATH] = "";
    GetFullPathNameA(folder.empty() ? "." : folder.c_str(), MAX_PATH, where, nullptr);
    std::size_t length = std::strlen(where);
    if (length > 3 && where[length - 1] == '\\') where[length - 1] = '\0';
    Say("Report written to %s: report.txt, report.json, report.html\n", where);
    return true;
}

// A member that brings the process down still leaves a report of everything before it.
Run* g_report = nullptr;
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
    // A gathering thread's crash: what the groups had gathered, and the member it was calling.
    TakeCrashedGroup(*g_report);
    g_report->crash = (g_report->current.empty() ? std::string("the report program") : g_report->current) + ": " + text;
    Say("fndreport: the process crashed in %s\n", g_report->crash.c_str());
    WriteOutputs(*g_report);
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), kExitCrash);
    return EXCEPTION_EXECUTE_HANDLER;
}

// A file for the component's list of what a replayed capture lacked (FND_REPLAY_LIST).
std::string ReplayListFile() {
    char folder[MAX_PATH] = "", file[MAX_PATH] = "";
    if (!GetTempPathA(MAX_PATH, folder) || !GetTempFileNameA(folder, "fnd", 0, file)) return std::string();
    return file;
}

// The replay's section from the component's list, which is then removed.
void FinishReplay(Document& doc, const ReplaySource& replay, bool quick, const std::string& listFile) {
    std::string text, why = "the component wrote no list of what the capture lacked";
    HANDLE file = listFile.empty() ? INVALID_HANDLE_VALUE
                                   : CreateFileA(listFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        char buffer[4096];
        DWORD n = 0;
        while (text.size() < (16u << 20) && ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
        CloseHandle(file);
    }
    if (!listFile.empty()) DeleteFileA(listFile.c_str());
    ReplayList list;
    const bool listed = ParseReplayList(text, &list);
    AddReplaySection(doc, replay, quick, listed ? &list : nullptr, why);
    if (!listed) Say("fndreport: --replay: %s\n", why.c_str());
    if (listed && !list.error.empty())
        Say("fndreport: --replay: the component could not replay the capture: %s\n", list.error.c_str());
}

// --compare: exit 2 when a file cannot be read or is not a report of this format.
int RunCompare(const Options& o) {
    Document docs[2];
    for (int k = 0; k < 2; ++k) {
        std::string error;
        if (!LoadReport(o.compare[k], docs[k], &error)) {
            Say("fndreport: %s\n", error.c_str());
            return 2;
        }
    }
    std::string error;
    if (!CheckFolder(o.out, &error)) {
        Say("fndreport: %s\n", error.c_str());
        return 2;
    }
    const Comparison c = Compare(docs[0], docs[1]);
    const std::string text = ComparisonText(c, o.compare[0], o.compare[1]);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    if (!WriteAll(o.out, {{"compare.txt", text}, {"compare.html", ComparisonHtml(c, o.compare[0], o.compare[1])}},
                  &error)) {
        Say("fndreport: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int Main(int argc, char** argv) {
    ProfileStart();
    Run report;
    std::string error;
    if (!ParseOptions(std::vector<std::string>(argv + 1, argv + argc), report.options, error)) {
        Say("fndreport: %s\n\n", error.c_str());
        Usage(stderr);
        return 2;
    }
    if (report.options.help) {
        Usage(stdout);
        return 0;
    }
    if (!report.options.compare.empty()) return RunCompare(report.options);
    // Before anything is gathered: the earlier report and the folder of the outputs.
    Document baseline;
    if (!report.options.baseline.empty()) {
        if (!LoadReport(report.options.baseline, baseline, &error)) {
            Say("fndreport: --baseline: %s\n", error.c_str());
            return 2;
        }
        g_baseline = &baseline;
    }
    if (!CheckFolder(report.options.out, &error)) {
        Say("fndreport: %s: the report cannot be written there\n", error.c_str());
        return 2;
    }
    // --replay: the capture must replay before the component is asked for anything.
    ReplaySource replay;
    std::string replayList;
    if (!report.options.replay.empty()) {
        if (!OpenReplay(report.options.replay, &replay, &error)) {
            Say("fndreport: --replay: %s; nothing was gathered\n", error.c_str());
            return 2;
        }
        replayList = ReplayListFile();
        char full[MAX_PATH] = "";
        const DWORD n = GetFullPathNameA(report.options.replay.c_str(), MAX_PATH, full, nullptr);
        SetEnvironmentVariableA("FND_REPLAY", n > 0 && n < MAX_PATH ? full : report.options.replay.c_str());
        SetEnvironmentVariableA("FND_REPLAY_LIST", replayList.c_str());
    }
    const bool quick = report.options.quick;
    if (!replay.file.empty()) report.options.quick = true;  // the benchmarks come from the capture
    setvbuf(stderr, nullptr, _IONBF, 0);
    // --capture: the component records from its first object and writes the file when it is
    // unloaded; the report is added to it then (capture.cpp).
    if (!report.options.capture.empty()) SetEnvironmentVariableA("FND_CAPTURE", report.options.capture.c_str());
    auto progress = [](const std::string& line) { Say("%s\n", line.c_str()); };

    // The document's head, once the component's file is known.
    auto startDocument = [&](const std::string& module) {
        StartDocument(report, kProgram, module);
        if (!replay.file.empty()) report.doc["options"]["quick"] = quick;
        if (g_baseline)
            report.doc["baseline"] = {{"file", report.options.baseline}, {"generated", Field(g_baseline, "generated")}};
    };
    // --yes: the same module the COM runtime loads, so the gate it opens is the one the objects pass.
    HMODULE library = nullptr;
    bool noteGate = false;  // the consent note is to be said once the component is known to load
    auto openGate = [&](const std::string& module, bool sayNow) {
        if (!report.options.yes) return;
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
            if (sayNow) progress(report.consentNote);
            noteGate = !sayNow;
        }
    };
    // The component's message boxes are answered from before the first member is called.
    BoxWatch watch;
    InitializeCriticalSection(&watch.lock);
    auto watchBoxes = [&] {
        watch.stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        watch.thread = CreateThread(nullptr, 0, WatchBoxes, &watch, 0, nullptr);
        g_report = &report;
        g_watch = &watch;
        SetUnhandledExceptionFilter(OnCrash);
    };
    auto stopWatching = [&] {
        if (!watch.stop) return;
        SetEvent(watch.stop);
        if (watch.thread) {
            WaitForSingleObject(watch.thread, INFINITE);
            CloseHandle(watch.thread);
        }
        CloseHandle(watch.stop);
        watch.stop = watch.thread = nullptr;
        g_watch = nullptr;
        g_report = nullptr;
    };

    // A quick report with consent given in advance starts gathering at once, from the component
    // file the registry names; COM on this thread and the check that the component loads go on
    // beside it (a component that does not load is reported as it always was, and what was
    // gathered is dropped).
    std::string module;
    bool early = false;
    if (report.options.yes && report.options.quick && report.options.capture.empty() && replay.file.empty()) {
        CLSID clsid;
        if (SUCCEEDED(CLSIDFromProgID(L"Fennodyne.sys", &clsid))) module = RegisteredModule(clsid);
        if (!module.empty()) {
            startDocument(module);
            openGate(module, false);
            watchBoxes();
            early = StartGatheringEarly(report, module, progress);
        }
    }
    const double comStart = ProfileClock();

    HRESULT hr = CoInitialize(nullptr);
    if (FAILED(hr)) {
        if (early) FinishEarlyGathering(report, false);
        stopWatching();
        Say("fndreport: CoInitialize failed (%s)\n", Hex(hr).c_str());
        return 1;
    }

    // Registered? The sys class stands for the component.
    CLSID clsid;
    hr = CLSIDFromProgID(L"Fennodyne.sys", &clsid);
    if (SUCCEEDED(hr)) {
        module = RegisteredModule(clsid);
        AutoObject probe;
        hr = probe.Create("Fennodyne.sys");
    }
    if (FAILED(hr)) {
        if (early) FinishEarlyGathering(report, false);
        stopWatching();
        std::string name = HresultName(hr);
        const bool unknown = hr == CO_E_CLASSSTRING || hr == REGDB_E_CLASSNOTREG;
        Say("fndreport: the Fennodyne component %s (Fennodyne.sys: %s%s%s).\n"
            "Register it first with\n"
            "    regsvr32 %sFennodyne.dll\n"
            "(under Wine: wine regsvr32 <path>\\Fennodyne.dll; in the source tree, make report does it).\n",
            unknown ? "is not registered on this PC" : "is registered but cannot be loaded", name.c_str(),
            name.empty() ? "" : " ", Hex(hr).c_str(), ExeFolder().c_str());
        CoUninitialize();
        return 3;
    }
    if (noteGate) progress(report.consentNote);
    if (early) {
        ProfileGroup("this thread's COM and the component's check", ProfileClock() - comStart);
    } else if (!watch.stop) {
        startDocument(module);
        openGate(module, true);
        watchBoxes();
    }

    if (early) {
        FinishEarlyGathering(report, true);
    } else {
        GatherConcurrently(report, module, progress);
    }

    stopWatching();
    report.notes = watch.seen;
    DeleteCriticalSection(&watch.lock);
    ProfilePhase("analysis");
    report.options.quick = quick;
    if (!replay.file.empty()) ReplayBenchmarks(report.doc, replay, quick);
    FinishDocument(report);
    AddAnalysis(report.doc);
    // The component writes what the capture lacked when it is unloaded: before the report.
    bool closed = false;
    if (!replay.file.empty()) {
        CoUninitialize();
        if (library) FreeLibrary(library);
        library = nullptr;
        closed = true;
        FinishReplay(report.doc, replay, quick, replayList);
    }

    ProfilePhase("writing");
    int rc = WriteOutputs(report) ? 0 : 1;
    if (rc == 0 && !report.options.send.empty()) {
        ProfilePhase("sending");
        rc = SendReportFile(report.options.send, report.options.token, InFolder(report.options.out, "report.json"));
    }
    // The objects are gone; the module loaded for Enable3 can go as well.
    ProfilePhase("closing");
    if (!closed) CoUninitialize();
    if (library) FreeLibrary(library);
    if (!report.options.capture.empty() && !AddToCapture(report.options.capture, JsonReport(report.doc))) rc = 1;
    ProfileEnd();
    return rc;
}

}  // namespace
}  // namespace fndreport

int main(int argc, char** argv) { return fndreport::Main(argc, argv); }
