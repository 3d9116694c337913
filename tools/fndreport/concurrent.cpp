#include "concurrent.h"

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <vector>

#include "format.h"
#include "plan.h"
#include "profile.h"

namespace fndreport {
namespace {

// The groups, each on a thread of its own: the processor and memory (the firmware reader's
// first start comes with the first of them that reads the firmware table), the storage and
// display classes, sound and mail, sys without its application walk (the reader's second
// start, the firmware lists, the device walk), and that walk.
//
// The application walk lists the running processes: it waits until no group can start the
// firmware reader any more (the groups that may have finished, sys past its firmware lists),
// so that the reader is never among them, as in a serial run.
struct Layout {
    std::vector<std::string> classes;
    SysPart sysPart;
    bool startsReader;  // may start the firmware reader
};
const Layout kLayout[] = {
    {{"cpu", "memory"}, SysPart::All, true},
    {{"disk", "CDDrive", "video"}, SysPart::All, false},
    {{"sound", "email"}, SysPart::All, false},
    {{"sys"}, SysPart::AllButApplications, true},
    {{"sys"}, SysPart::ApplicationsOnly, false},
};
constexpr const char* kDevicesLine = "Walking the Plug and Play devices";
constexpr const char* kApplicationsLine = "Scanning the applications";

struct Group {
    std::string name;  // for the profile: "disk CDDrive video", "sys applications"
    Run run;
    bool startsReader = false;
    const std::string* module = nullptr;
    std::function<void(const std::string&)> progress;
    HANDLE past = nullptr;  // set when the group cannot start the firmware reader any more
    volatile LONG finished = 0;
};

// What the crash handler needs: the groups of the gathering under way, and which is whose.
CRITICAL_SECTION g_lock;
std::vector<Group>* g_groups = nullptr;
DWORD g_slot = TLS_OUT_OF_INDEXES;

bool Has(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

DWORD WINAPI Work(void* context) {
    Group& g = *static_cast<Group*>(context);
    if (g_slot != TLS_OUT_OF_INDEXES) TlsSetValue(g_slot, &g);
    const double start = ProfileClock();
    // An apartment of this thread's own: the objects live here and are called here.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    Gather(g.run, *g.module, g.progress);
    if (SUCCEEDED(com)) CoUninitialize();
    if (g.past) SetEvent(g.past);
    ProfileGroup(g.name, ProfileClock() - start);
    InterlockedExchange(&g.finished, 1);
    return 0;
}

// The groups' classes into run.doc in the classes' order; `crashed` counts as finished.
void Merge(Run& run, std::vector<Group>& groups, const Group* crashed) {
    auto usable = [&](const Group& g) { return &g == crashed || g.finished != 0; };
    Document& classes = run.doc["classes"];
    for (const char* name : kClassNames) {
        for (Group& g : groups) {
            if (!usable(g) || g.run.sysPart == SysPart::ApplicationsOnly) continue;
            Document& theirs = g.run.doc["classes"];
            if (theirs.contains(name)) classes[name] = theirs[name];
        }
    }
    // The application walk, last in the sys class's lists as in a serial run.
    for (Group& g : groups) {
        if (!usable(g) || g.run.sysPart != SysPart::ApplicationsOnly || !classes.contains("sys")) continue;
        Document& mine = classes["sys"];
        if (!mine.value("created", false)) continue;
        const Document& theirs = g.run.doc["classes"].contains("sys") ? g.run.doc["classes"]["sys"] : Document();
        if (theirs.is_object() && theirs.contains("lists") && theirs["lists"].contains("applications")) {
            mine["lists"]["applications"] = theirs["lists"]["applications"];
        } else {
            mine["notes"].push_back("The application walk's own sys object answered nothing (" +
                                    (theirs.is_object() && theirs.contains("create")
                                         ? FailureText(theirs["create"])
                                         : std::string("not created")) +
                                    "): the list of applications is missing.");
        }
    }
}

bool SerialAsked() {
    char value[8] = "";
    const DWORD n = GetEnvironmentVariableA("FNDREPORT_SERIAL", value, sizeof value);
    return n > 0 && n < sizeof value && value[0] != '0';
}

}  // namespace

void GatherConcurrently(Run& run, const std::string& modulePath,
                        const std::function<void(const std::string&)>& progress) {
    const std::vector<std::string> only = run.options.only;
    std::vector<std::string> classes;
    for (const char* name : kClassNames) {
        if (only.empty() || Has(only, name)) classes.push_back(name);
    }
    // A benchmark is timed with nothing else running: a report with benchmarks or network tests
    // goes serially. So does a capture or a replay: the component records one gathering, and
    // serves a replayed machine to one, on one thread.
    const bool measures = !run.options.quick || run.options.upload || !run.options.ping.empty();
    const bool recorded = !run.options.capture.empty() || !run.options.replay.empty();
    if (SerialAsked() || measures || recorded || classes.size() <= 1) return Gather(run, modulePath, progress);

    // Consent first, here: without --yes the first class alone, which asks with its first
    // gated member.
    if (run.consent != Consent::InAdvance) {
        run.options.only = {classes.front()};
        Gather(run, modulePath, progress);
        classes.erase(classes.begin());
        run.options.only = classes;
        // Agreed: every other class may go at once. Refused: nothing is gathered. Not asked (no
        // gated member answered): the next class may still prompt, so the rest goes serially.
        if (run.consent != Consent::Agreed) {
            if (run.consent != Consent::Refused) Gather(run, modulePath, progress);
            run.options.only = only;
            return;
        }
    }

    std::vector<Group> groups;
    for (const Layout& layout : kLayout) {
        std::vector<std::string> mine;
        for (const std::string& c : layout.classes) {
            if (Has(classes, c)) mine.push_back(c);
        }
        if (mine.empty()) continue;
        groups.emplace_back();
        Group& g = groups.back();
        for (const std::string& c : mine) g.name += (g.name.empty() ? "" : " ") + c;
        if (layout.sysPart == SysPart::ApplicationsOnly) g.name += " applications";
        g.run.options = run.options;
        g.run.options.only = mine;
        g.run.consent = run.consent;
        g.run.sysPart = layout.sysPart;
        g.run.doc = {{"classes", Document::object()}};
        g.module = &modulePath;
        g.startsReader = layout.startsReader;
        g.past = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    // Each group's progress lines go on as they are; sys says when it is past its firmware
    // lists, and the application walk waits for every group that may start the reader.
    std::vector<HANDLE> readers;
    for (Group& g : groups) {
        if (g.startsReader && g.past) readers.push_back(g.past);
    }
    for (Group& g : groups) {
        HANDLE past = g.past;
        const SysPart part = g.run.sysPart;
        g.progress = [&progress, past, part, readers](const std::string& line) {
            if (part == SysPart::AllButApplications && past && line.rfind(kDevicesLine, 0) == 0) SetEvent(past);
            if (part == SysPart::ApplicationsOnly && line.rfind(kApplicationsLine, 0) == 0 && !readers.empty())
                WaitForMultipleObjects(static_cast<DWORD>(readers.size()), readers.data(), TRUE, INFINITE);
            progress(line);
        };
    }

    if (g_slot == TLS_OUT_OF_INDEXES) {
        g_slot = TlsAlloc();
        InitializeCriticalSection(&g_lock);
    }
    EnterCriticalSection(&g_lock);
    g_groups = &groups;
    LeaveCriticalSection(&g_lock);

    ProfilePhase("gathering concurrently");
    std::vector<HANDLE> threads;
    for (Group& g : groups) {
        HANDLE t = CreateThread(nullptr, 0, Work, &g, 0, nullptr);
        if (t) {
            threads.push_back(t);
        } else {
            Work(&g);  // no thread to be had: this one does it
            TlsSetValue(g_slot, nullptr);
        }
    }
    if (!threads.empty())
        WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, INFINITE);
    for (HANDLE t : threads) CloseHandle(t);
    for (Group& g : groups) {
        if (g.past) CloseHandle(g.past);
        g.past = nullptr;
    }

    EnterCriticalSection(&g_lock);
    g_groups = nullptr;
    // A refusal cannot come once consent is settled; should one come all the same, nothing
    // gathered stays, as in a serial run.
    bool refused = false;
    for (const Group& g : groups) refused = refused || g.run.consent == Consent::Refused;
    if (refused) {
        run.doc["classes"] = Document::object();
        run.consent = Consent::Refused;
    } else {
        Merge(run, groups, nullptr);
    }
    LeaveCriticalSection(&g_lock);
    run.options.only = only;
    run.current.clear();
}

bool TakeCrashedGroup(Run& run) {
    if (g_slot == TLS_OUT_OF_INDEXES) return false;
    Group* crashed = static_cast<Group*>(TlsGetValue(g_slot));
    if (!crashed) return false;
    EnterCriticalSection(&g_lock);
    if (g_groups) Merge(run, *g_groups, crashed);
    run.current = crashed->run.current;
    LeaveCriticalSection(&g_lock);
    return true;
}

}  // namespace fndreport
