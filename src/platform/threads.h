// The calling thread's scheduling priority (kernel32).
#pragma once

namespace fnd::platform {

constexpr int kThreadPriorityNormal = 0;
constexpr int kThreadPriorityTimeCritical = 15;

class Threads {
public:
    virtual ~Threads() = default;

    // SetThreadPriority(GetCurrentThread(), priority).
    virtual bool SetCurrentThreadPriority(int priority) = 0;
    // GetThreadPriority(GetCurrentThread()).
    virtual int GetCurrentThreadPriority() = 0;
};

}  // namespace fnd::platform
