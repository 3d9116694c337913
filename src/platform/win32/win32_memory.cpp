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

static_assert(sizeof(MEMORYSTATUS) == kMemoryStatusSize, "MEMORYSTATUS is 32 bytes");
static_assert(sizeof(MEMORYSTATUSEX) == kMemoryStatusExSize, "MEMORYSTATUSEX is 64 bytes");

class Win32MemoryArea final : public Memory {
public:
    void GlobalMemoryStatus(MemoryStatus* status) override {
        MEMORYSTATUS s{};
        s.dwLength = status->dwLength;
        ::GlobalMemoryStatus(&s);
        status->dwLength = s.dwLength;
        status->dwMemoryLoad = s.dwMemoryLoad;
        status->dwTotalPhys = static_cast<std::uint32_t>(s.dwTotalPhys);
        status->dwAvailPhys = static_cast<std::uint32_t>(s.dwAvailPhys);
        status->dwTotalPageFile = static_cast<std::uint32_t>(s.dwTotalPageFile);
        status->dwAvailPageFile = static_cast<std::uint32_t>(s.dwAvailPageFile);
        status->dwTotalVirtual = static_cast<std::uint32_t>(s.dwTotalVirtual);
        status->dwAvailVirtual = static_cast<std::uint32_t>(s.dwAvailVirtual);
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
