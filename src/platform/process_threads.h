// The process's own id and the worker threads the component starts, with their waits
// (kernel32).
#pragma once

#include <cstdint>

#include "platform/processes.h"  // the wait results and kStillActive
#include "platform/types.h"

namespace fnd::platform {

// The body of a worker thread; its result is the thread's exit code.
using ThreadRoutine = std::uint32_t (*)(void* parameter);

constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

class ProcessThreads {
public:
    virtual ~ProcessThreads() = default;

    // GetCurrentProcessId().
    virtual std::uint32_t GetCurrentProcessId() = 0;
    // CreateThread(no attributes, default stack, routine, parameter, 0, &id): the thread's
    // handle, 0 when it could not be started.
    virtual Handle CreateThread(ThreadRoutine routine, void* parameter) = 0;
    // WaitForSingleObject(handle, ms): kWaitObject0, kWaitTimeout or kWaitFailed.
    virtual std::uint32_t WaitForSingleObject(Handle handle, std::uint32_t ms) = 0;
    // GetExitCodeThread(thread, &code).
    virtual bool GetExitCodeThread(Handle thread, std::uint32_t* code) = 0;
    // CloseHandle(handle).
    virtual bool CloseHandle(Handle handle) = 0;
};

}  // namespace fnd::platform
