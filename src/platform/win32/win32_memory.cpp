// GlobalMemoryStatus, GlobalMemoryStatusEx through the address found in kernel32, and fixed
// global blocks.
#include <windows.h>

#include "platform/win32/win32_memory.h"

namespace fnd::platform {

namespace {

// The entry point's own declaration gives the pointer type, calling convention included, so
// the address found at run time is called exactly as kernel32 exports it. (Only the type is
// taken: the module imports nothing the oldest kernel32 lacks.)
using GlobalMemoryStatusExProc = decltype(&::GlobalMemoryStatusEx);

static_assert(sizeof(MEMORYSTATUS) == kMemoryStatusSize, "MEMORYSTATUS layout");
static_assert(sizeof(MEMORYSTATUSEX) == kMemoryStatusExSize, "MEMORYSTATUSEX is 64 bytes");

// A size of the process's own MEMORYSTATUS in the seam's 32-bit field: as it is in a 32-bit
// process (where Windows has capped it already), at most 4 GB - 1 in a 64-bit one.
std::uint32_t Capped(SIZE_T bytes) {
    return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(bytes);
}

class Win32MemoryArea final : public Memory {
public:
    void GlobalMemoryStatus(MemoryStatus* status) override {
        MEMORYSTATUS s{};
        s.dwLength = status->dwLength;
        ::GlobalMemoryStatus(&s);
        status->dwLength = s.dwLength;
        status->dwMemoryLoad = s.dwMemoryLoad;
        status->dwTotalPhys = Capped(s.dwTotalPhys);
        status->dwAvailPhys = Capped(s.dwAvailPhys);
        status->dwTotalPageFile = Capped(s.dwTotalPageFile);
        status->dwAvailPageFile = Capped(s.dwAvailPageFile);
        status->dwTotalVirtual = Capped(s.dwTotalVirtual);
        status->dwAvailVirtual = Capped(s.dwAvailVirtual);
    }

    bool GlobalMemoryStatusEx(ProcAddress proc, MemoryStatusEx* status) override {
        if (proc == 0) return false;  // not exported here: nothing to call, nothing written
        MEMORYSTATUSEX s{};
        s.dwLength = status->dwLength;
        const BOOL ok = reinterpret_cast<GlobalMemoryStatusExProc>(proc)(&s);
        status->dwLength = s.dwLength;
        status->dwMemoryLoad = s.dwMemoryLoad;
        status->ullTotalPhys = s.ullTotalPhys;
        status->ullAvailPhys = s.ullAvailPhys;
        status->ullTotalPageFile = s.ullTotalPageFile;
        status->ullAvailPageFile = s.ullAvailPageFile;
        status->ullTotalVirtual = s.ullTotalVirtual;
        status->ullAvailVirtual = s.ullAvailVirtual;
        status->ullAvailExtendedVirtual = s.ullAvailExtendedVirtual;
        return ok != FALSE;
    }

    Handle GlobalAlloc(std::uint32_t flags, std::uint32_t bytes) override {
        return reinterpret_cast<Handle>(::GlobalAlloc(flags, bytes));
    }

    Handle GlobalFree(Handle block) override {
        return reinterpret_cast<Handle>(::GlobalFree(reinterpret_cast<HGLOBAL>(block)));
    }
};

}  // namespace

Memory& Win32Memory() {
    static Win32MemoryArea area;
    return area;
}

}  // namespace fnd::platform
