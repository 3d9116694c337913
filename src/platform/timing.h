// Clocks, counters and waits (kernel32, the C runtime's clock()).
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace fnd::platform {

class Timing {
public:
    virtual ~Timing() = default;

    // QueryPerformanceFrequency / QueryPerformanceCounter; false when there is no counter.
    virtual bool QueryPerformanceFrequency(std::uint64_t* frequency) = 0;
    virtual bool QueryPerformanceCounter(std::uint64_t* count) = 0;

    // The C runtime clock(): milliseconds of process time (wall time on Windows).
    virtual long Clock() = 0;

    // GetTickCount(): milliseconds since boot, wrapping at 2^32.
    virtual std::uint32_t GetTickCount() = 0;

    // Sleep(ms). Sleep(0) gives up the rest of the time slice.
    virtual void Sleep(std::uint32_t ms) = 0;

    // FileTimeToLocalFileTime / FileTimeToSystemTime.
    virtual bool FileTimeToLocalFileTime(const FileTime& utc, FileTime* local) = 0;
    virtual bool FileTimeToSystemTime(const FileTime& time, SystemTime* out) = 0;
};

}  // namespace fnd::platform
