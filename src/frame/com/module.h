// Module state shared by every class: the instance handle, the lock count, the two critical
// sections and the list of callbacks run at process detach.
#pragma once

#include <windows.h>

namespace fnd::com {

HINSTANCE ModuleInstance();

// The lock count: live objects, outside references to cached factories, LockServer(TRUE).
void ModuleLock();
void ModuleUnlock();

// Serialises the lazy creation of class factories.
CRITICAL_SECTION& FactoryLock();
// Serialises the lazy loading of type information.
CRITICAL_SECTION& TypeInfoLock();

// Runs `callback(argument)` at process detach.
void AddTerminationCallback(void (*callback)(void*), void* argument);

// RAII holder of a critical section.
class CriticalSectionGuard {
public:
    explicit CriticalSectionGuard(CRITICAL_SECTION& section) : section_(section) { EnterCriticalSection(&section_); }
    ~CriticalSectionGuard() { LeaveCriticalSection(&section_); }
    CriticalSectionGuard(const CriticalSectionGuard&) = delete;
    CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

private:
    CRITICAL_SECTION& section_;
};

}  // namespace fnd::com
