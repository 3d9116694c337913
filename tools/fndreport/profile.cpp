#include "profile.h"
#include "say.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace fndreport {
namespace {

struct Phase {
    std::string name;
    double seconds;
};

struct Profile {
    bool on = false;
    LARGE_INTEGER frequency{};
    LARGE_INTEGER mark{};
    double processStart = -1.0;  // seconds from the process's creation to ProfileStart; < 0 unknown
    DWORD mainThread = 0;
    std::string running;
    std::vector<Phase> phases;
    CRITICAL_SECTION lock;              // guards `groups`: the gathering threads add to it
    std::vector<Phase> groups;          // wall time of each concurrent group, within a phase
};

Profile& State() {
    static Profile p;
    return p;
}

double Since(LARGE_INTEGER& mark) {
    Profile& p = State();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const double seconds =
        static_cast<double>(now.QuadPart - mark.QuadPart) / static_cast<double>(p.frequency.QuadPart);
    mark = now;
    return seconds;
}

// Seconds since the process was created, from its creation time (GetProcessTimes, looked up at
// run time: the 95/98/Me family does not have it); < 0 when unknown.
double SinceCreation() {
    using GetTimes = BOOL(WINAPI*)(HANDLE, LPFILETIME, LPFILETIME, LPFILETIME, LPFILETIME);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    GetTimes get = kernel ? reinterpret_cast<GetTimes>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetProcessTimes")))
                          : nullptr;
    FILETIME created, exited, kernelTime, userTime, now;
    if (!get || !get(GetCurrentProcess(), &created, &exited, &kernelTime, &userTime)) return -1.0;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER a, b;
    a.LowPart = created.dwLowDateTime;
    a.HighPart = created.dwHighDateTime;
    b.LowPart = now.dwLowDateTime;
    b.HighPart = now.dwHighDateTime;
    if (b.QuadPart < a.QuadPart) return -1.0;
    return static_cast<double>(b.QuadPart - a.QuadPart) * 1e-7;
}

}  // namespace

void ProfileStart() {
    Profile& p = State();
    char value[8] = "";
    const DWORD n = GetEnvironmentVariableA("FNDREPORT_PROFILE", value, sizeof value);
    p.on = n > 0 && n < sizeof value && value[0] != '0';
    if (!p.on) return;
    p.mainThread = GetCurrentThreadId();
    InitializeCriticalSection(&p.lock);
    QueryPerformanceFrequency(&p.frequency);
    QueryPerformanceCounter(&p.mark);
    p.processStart = SinceCreation();
    p.running = "start-up";
}

void ProfilePhase(const std::string& phase) {
    Profile& p = State();
    if (!p.on || GetCurrentThreadId() != p.mainThread) return;
    p.phases.push_back({p.running, Since(p.mark)});
    p.running = phase;
}

double ProfileClock() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void ProfileGroup(const std::string& group, double seconds) {
    Profile& p = State();
    if (!p.on) return;
    EnterCriticalSection(&p.lock);
    p.groups.push_back({group, seconds});
    LeaveCriticalSection(&p.lock);
}

void ProfileEnd() {
    Profile& p = State();
    if (!p.on) return;
    p.phases.push_back({p.running, Since(p.mark)});
    p.running.clear();
    double total = p.processStart > 0.0 ? p.processStart : 0.0;
    if (p.processStart >= 0.0) Say("profile: process start %.3f s\n", p.processStart);
    for (const Phase& phase : p.phases) {
        Say("profile: %s %.3f s\n", phase.name.c_str(), phase.seconds);
        total += phase.seconds;
    }
    // Within the concurrent phase, each group's own wall time: they overlap, so they are not
    // added to the total (the phase is).
    EnterCriticalSection(&p.lock);
    for (const Phase& group : p.groups)
        Say("profile:   group %s %.3f s\n", group.name.c_str(), group.seconds);
    p.groups.clear();
    LeaveCriticalSection(&p.lock);
    Say("profile: total %.3f s\n", total);
    p.phases.clear();
    p.on = false;
}

}  // namespace fndreport
