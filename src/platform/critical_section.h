// A lock for the process-wide state that objects in several apartments of one process share
// (kernel32 InitializeCriticalSection, EnterCriticalSection, LeaveCriticalSection,
// DeleteCriticalSection). The owning thread may enter it again; each Enter is matched by one
// Leave. The Win32 build implements it with a critical section, the simulated machine with a
// recursive mutex.
#pragma once

namespace fnd::platform {

class CriticalSection {
public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter();
    void Leave();

private:
    void* section_;
};

// Holds a critical section for the life of the guard.
class CriticalSectionGuard {
public:
    explicit CriticalSectionGuard(CriticalSection& section) : section_(section) { section_.Enter(); }
    ~CriticalSectionGuard() { section_.Leave(); }
    CriticalSectionGuard(const CriticalSectionGuard&) = delete;
    CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

private:
    CriticalSection& section_;
};

}  // namespace fnd::platform
