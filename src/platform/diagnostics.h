// Debugging aids (kernel32): the debugger output of trace lines, and the calling thread's
// last error after a call of another area (CreateFileA, DeviceIoControl, ...).
#pragma once

namespace fnd::platform {

class Diagnostics {
public:
    virtual ~Diagnostics() = default;

    // OutputDebugStringA(text). The real layer writes only in debug builds: in a release build
    // the trace channel is silent.
    virtual void OutputDebugStringA(const char* text) = 0;

    // GetLastError().
    virtual long GetLastError() = 0;
};

}  // namespace fnd::platform
