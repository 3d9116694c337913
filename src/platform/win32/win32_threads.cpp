// The calling thread's priority.
#include <windows.h>

#include "platform/threads.h"
#include "platform/win32/win32_machine.h"

namespace fnd::platform {

namespace {

// Reads and sets the priority of whichever thread makes the call, through the pseudo-handle from
// GetCurrentThread, which needs no closing. No state is kept.
class Win32ThreadsArea final : public Threads {
public:
    bool SetCurrentThreadPriority(int priority) override { return ::SetThreadPriority(::GetCurrentThread(), priority) != 0; }
    int GetCurrentThreadPriority() override { return ::GetThreadPriority(::GetCurrentThread()); }
};

}  // namespace

Threads& Win32Threads() {
    static Win32ThreadsArea area;
    return area;
}

}  // namespace fnd::platform
