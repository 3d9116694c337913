// The precision counter, the C runtime clock, the tick count, Sleep and file-time conversion.
#include <windows.h>

#include <ctime>

#include "platform/timing.h"
#include "platform/win32/win32_machine.h"

namespace fnd::platform {

namespace {

// Wraps the Windows clocks, Sleep and file-time conversions, with native structures kept inside
// the methods. The counter is only meaningful together with the frequency, and a UTC file time
// goes through the local conversion before being split into calendar fields if local time is
// wanted.
FILETIME ToWin32(const FileTime& t) {
    FILETIME f;
    f.dwLowDateTime = t.dwLowDateTime;
    f.dwHighDateTime = t.dwHighDateTime;
    return f;
}

class Win32TimingArea final : public Timing {
public:
    bool QueryPerformanceFrequency(std::uint64_t* frequency) override {
        LARGE_INTEGER f;
        // Zero is what the caller receives if the query fails, so the result must be checked
        // before dividing by the frequency.
        f.QuadPart = 0;
        const bool ok = ::QueryPerformanceFrequency(&f) != 0;
        *frequency = static_cast<std::uint64_t>(f.QuadPart);
        return ok;
    }

    bool QueryPerformanceCounter(std::uint64_t* count) override {
        LARGE_INTEGER c;
        c.QuadPart = 0;
        const bool ok = ::QueryPerformanceCounter(&c) != 0;
        *count = static_cast<std::uint64_t>(c.QuadPart);
        return ok;
    }

    long Clock() override { return static_cast<long>(std::clock()); }

    // The count wraps to 0 after about 49.7 days. Unsigned subtraction still gives the right
    // interval: from 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms.
    std::uint32_t GetTickCount() override { return ::GetTickCount(); }

    void Sleep(std::uint32_t ms) override { ::Sleep(ms); }

    bool FileTimeToLocalFileTime(const FileTime& utc, FileTime* local) override {
        const FILETIME in = ToWin32(utc);
        FILETIME out{};
        // On failure the caller's structure keeps its old contents.
        if (!::FileTimeToLocalFileTime(&in, &out)) return false;
        local->dwLowDateTime = out.dwLowDateTime;
        local->dwHighDateTime = out.dwHighDateTime;
        return true;
    }

    bool FileTimeToSystemTime(const FileTime& time, SystemTime* out) override {
        const FILETIME in = ToWin32(time);
        SYSTEMTIME st{};
        if (!::FileTimeToSystemTime(&in, &st)) return false;
        out->wYear = st.wYear;
        out->wMonth = st.wMonth;
        out->wDayOfWeek = st.wDayOfWeek;
        out->wDay = st.wDay;
        out->wHour = st.wHour;
        out->wMinute = st.wMinute;
        out->wSecond = st.wSecond;
        out->wMilliseconds = st.wMilliseconds;
        return true;
    }
};

}  // namespace

Timing& Win32Timing() {
    static Win32TimingArea area;
    return area;
}

}  // namespace fnd::platform
