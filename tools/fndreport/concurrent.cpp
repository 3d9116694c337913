#include "concurrent.h"

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <vector>

#include "plan.h"
#include "profile.h"

namespace fndreport {
namespace {

// The groups, each on a thread of its own, those that start the firmware reader first: memory
// (its first members wait for the firmware table, so its first read starts the reader for the
// table), the BIOS id (its own run of the reader), the application walk, the processor, the rest
// of sys, the device walk, the storage and display classes, sound and mail. The pieces of sys
// each go through a sys object of their own; the rest of the class keeps their places.
//
// The memory inventory is taken once a process and keeps the firmware table's last error text
// of that moment; the BIOS id's reader sets that text when it fails. In a serial report memory
// comes first, so the BIOS id waits for the memory group: the inventory is the serial run's.
//
// The component never lists its own firmware reader among the running programs, so the
// application walk needs to wait for nobody.
struct Layout {
    std::vector<std::string> classes;
    SysPart sysPart;
    const char* name;   // for the profile
    const char* after;  // the group of this class (where there is one) ends before this one begins
};
const Layout kLayout[] = {
    {{"memory"}, SysPart::All, nullptr, nullptr},
    {{"sys"}, SysPart::BiosIdOnly, "sys BIOSID", "memory"},
    {{"sys"}, SysPart::ApplicationsOnly, "sys applications", nullptr},
    {{"cpu"}, SysPart::All, nullptr, nullptr},
    {{"sys"}, SysPart::Rest, nullptr, nullptr},
    {{"sys"}, SysPart::DevicesOnly, "sys devices", nullptr},
    {{"disk", "CDDrive", "video"}, SysPart::All, nullptr, nullptr},
    {{"sound", "email"}, SysPart::All, nullptr, nullptr},
};

bool IsSysPiece(SysPart part) { return part != SysPart::All && part != SysPart::Rest; }

struct Group {
    std::string name;  // for the profile: "disk CDDrive video", "sys applications"
    Run run;
    const std::string* module = nullptr;
    const std::function<void(const std::string&)>* progress = nullptr;
    HANDLE done = nullptr;     // set when the group has ended
    HANDLE waitFor = nullptr;  // an earlier group's `done`, waited for before gathering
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
    if (g.waitFor) WaitForSingleObject(g.waitFor, INFINITE);
    Gather(g.run, *g.module, *g.progress);
    if (SUCCEEDED(com)) CoUninitialize();
    ProfileGroup(g.name, ProfileClock() - start);
    InterlockedExchange(&g.finished, 1);
    if (g.done) SetEvent(g.done);
    return 0;
}

// The groups' classes into run.doc in the classes' order, the pieces of sys into their places;
// `crashed` counts as finished.
void Merge(Run& run, std::vector<Group>& groups, const Group* crashed) {
    auto usable = [&](const Group& g) { return &g == crashed || g.finished != 0; };
    Document& classes = run.doc["classes"];
    for (const char* name : kClassNames) {
        for (Group& g : groups) {
            if (!usable(g) || IsSysPiece(g.run.sysPart)) continue;
            Document& theirs = g.run.doc["classes"];
            if (theirs.contains(name)) classes[name] = theirs[name];
        }
    }
    if (!classes.contains("sys")) return;
    for (Group& g : groups) {
        if (!IsSysPiece(g.run.sysPart)) continue;
        const Document* theirs = usable(g) ? Find(Find(&g.run.doc, "classes"), "sys") : nullptr;
        MergeSysPiece(classes["sys"], g.run.sysPart, theirs);
    }
}

bool SerialAsked() {
    char value[8] = "";
    const DWORD n = GetEnvironmentVariableA("FNDREPORT_SERIAL", value, sizeof value);
    return n > 0 && n < sizeof value && value[0] != '0';
}

}  // namespace

namespace {

// The classes a concurrent gathering takes, or none where the report goes serially: a benchmark
// is timed with nothing else running, so a report with benchmarks or network tests goes
// serially; so does a capture or a replay (the component records one gathering, and serves a
// replayed machine to one, on one thread), and a report of one class.
std::vector<std::string> ConcurrentClasses(const Run& run) {
    std::vector<std::string> classes;
    for (const char* name : kClassNames) {
        if (run.options.only.empty() || Has(run.options.only, name)) classes.push_back(name);
    }
    const bool measures = !run.options.quick || run.options.upload || !run.options.ping.empty();
    const bool recorded = !run.options.capture.empty() || !run.options.replay.empty();
    if (SerialAsked() || measures || recorded || classes.size() <= 1) classes.clear();
    return classes;
}

// One gathering under way: its groups and their threads.
struct Gathering {
    std::vector<Group> groups;
    std::vector<HANDLE> threads;
    std::vector<std::string> only;  // run.options.only before the gathering
    std::string module;
    std::function<void(const std::string&)> progress;  // what the groups' lines go through
};

// The groups of `classes`, started on their threads.
void Launch(Gathering& gathering, Run& run, const std::vector<std::string>& classes) {
    std::vector<Group>& groups = gathering.groups;
    groups.reserve(sizeof kLayout / sizeof kLayout[0]);
    for (const Layout& layout : kLayout) {
        std::vector<std::string> mine;
        for (const std::string& c : layout.classes) {
            if (Has(classes, c)) mine.push_back(c);
        }
        if (mine.empty()) continue;
        groups.emplace_back();
        Group& g = groups.back();
        if (layout.name) g.name = layout.name;
        for (const std::string& c : mine) {
            if (!layout.name) g.name += (g.name.empty() ? "" : " ") + c;
        }
        g.run.options = run.options;
        g.run.options.only = mine;
        g.run.consent = run.consent;
        g.run.sysPart = layout.sysPart;
        g.run.doc = {{"classes", Document::object()}};
        g.module = &gathering.module;
        g.progress = &gathering.progress;
        g.done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (layout.after) {
            // Groups run in the layout's order where no thread is to be had: the one waited for
            // comes earlier.
            for (std::size_t i = 0; i + 1 < groups.size(); ++i) {
                if (Has(groups[i].run.options.only, layout.after)) g.waitFor = groups[i].done;
            }
        }
    }

    if (g_slot == TLS_OUT_OF_INDEXES) {
        g_slot = TlsAlloc();
        InitializeCriticalSection(&g_lock);
    }
    EnterCriticalSection(&g_lock);
    g_groups = &groups;
    LeaveCriticalSection(&g_lock);

    ProfilePhase("gathering concurrently");
    for (Group& g : groups) {
        HANDLE t = CreateThread(nullptr, 0, Work, &g, 0, nullptr);
        if (t) {
            gathering.threads.push_back(t);
        } else {
            Work(&g);  // no thread to be had: this one does it
            TlsSetValue(g_slot, nullptr);
        }
    }
}

void Wait(Gathering& gathering) {
    std::vector<HANDLE>& threads = gathering.threads;
    if (!threads.empty())
        WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, INFINITE);
    for (HANDLE t : threads) CloseHandle(t);
    threads.clear();
    for (Group& g : gathering.groups) {
        if (g.done) CloseHandle(g.done);
        g.done = g.waitFor = nullptr;
    }
}

// Waits for the groups and merges what they gathered into run.doc.
void Collect(Gathering& gathering, Run& run) {
    Wait(gathering);
    EnterCriticalSection(&g_lock);
    g_groups = nullptr;
    // A refusal cannot come once consent is settled; should one come all the same, nothing
    // gathered stays, as in a serial run.
    bool refused = false;
    for (const Group& g : gathering.groups) refused = refused || g.run.consent == Consent::Refused;
    if (refused) {
        run.doc["classes"] = Document::object();
        run.consent = Consent::Refused;
    } else {
        Merge(run, gathering.groups, nullptr);
    }
    LeaveCriticalSection(&g_lock);
    run.options.only = gathering.only;
    run.current.clear();
}

// The gathering started before the component was made sure of, and the lines its groups say
// until then: held back, so that a component that cannot be loaded is reported as before,
// alone.
struct Early {
    Gathering gathering;
    CRITICAL_SECTION lock;
    bool holding = true;
    bool dropped = false;
    std::vector<std::string> held;
    std::function<void(const std::string&)> progress;
};
Early* g_early = nullptr;

}  // namespace

void GatherConcurrently(Run& run, const std::string& modulePath,
                        const std::function<void(const std::string&)>& progress) {
    std::vector<std::string> classes = ConcurrentClasses(run);
    if (classes.empty()) return Gather(run, modulePath, progress);
    const std::vector<std::string> only = run.options.only;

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

    Gathering gathering;
    gathering.only = only;
    gathering.module = modulePath;
    gathering.progress = progress;
    Launch(gathering, run, classes);
    Collect(gathering, run);
}

bool StartGatheringEarly(Run& run, const std::string& modulePath,
                         const std::function<void(const std::string&)>& progress) {
    if (g_early || run.consent != Consent::InAdvance) return false;
    const std::vector<std::string> classes = ConcurrentClasses(run);
    if (classes.empty()) return false;
    Early* early = new Early;
    InitializeCriticalSection(&early->lock);
    early->progress = progress;
    early->gathering.only = run.options.only;
    early->gathering.module = modulePath;
    early->gathering.progress = [early](const std::string& line) {
        EnterCriticalSection(&early->lock);
        if (early->holding) {
            if (!early->dropped) early->held.push_back(line);
        } else {
            early->progress(line);
        }
        LeaveCriticalSection(&early->lock);
    };
    g_early = early;
    Launch(early->gathering, run, classes);
    return true;
}

void FinishEarlyGathering(Run& run, bool componentLoads) {
    Early* early = g_early;
    if (!early) return;
    EnterCriticalSection(&early->lock);
    if (componentLoads) {
        for (const std::string& line : early->held) early->progress(line);
    } else {
        early->dropped = true;
    }
    early->held.clear();
    early->holding = !componentLoads;
    LeaveCriticalSection(&early->lock);
    if (componentLoads) {
        Collect(early->gathering, run);
    } else {
        Wait(early->gathering);
        EnterCriticalSection(&g_lock);
        g_groups = nullptr;
        LeaveCriticalSection(&g_lock);
    }
    g_early = nullptr;
    DeleteCriticalSection(&early->lock);
    delete early;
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
