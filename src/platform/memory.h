// Memory status and fixed global blocks (kernel32 GlobalMemoryStatus, GlobalMemoryStatusEx,
// GlobalAlloc, GlobalFree).
//
// GlobalMemoryStatusEx is not exported by the kernel32 of Windows 95/98/Me and NT 4: callers
// find it with Libraries::GetProcAddress(LoadLibraryA("kernel32.dll"), ...) and call it here
// through the address they found.
#pragma once

#include <cstdint>

#include "platform/libraries.h"
#include "platform/types.h"

namespace fnd::platform {

constexpr const char* kKernel32Library = "kernel32.dll";
constexpr const char* kGlobalMemoryStatusExName = "GlobalMemoryStatusEx";

// GlobalAlloc flags: GMEM_FIXED gives a block whose handle is its address.
constexpr std::uint32_t kGmemFixed = 0;

// MEMORYSTATUS, field for field as a 32-bit process has it (32 bytes). Windows caps the sizes
// at 4 GB (2 GB for a program that is not large-address-aware); a 64-bit process's own
// structure (56 bytes) holds them uncapped, and the seam caps them at 4 GB - 1.
struct MemoryStatus {
    std::uint32_t dwLength = 0;
    std::uint32_t dwMemoryLoad = 0;
    std::uint32_t dwTotalPhys = 0;
    std::uint32_t dwAvailPhys = 0;
    std::uint32_t dwTotalPageFile = 0;
    std::uint32_t dwAvailPageFile = 0;
    std::uint32_t dwTotalVirtual = 0;
    std::uint32_t dwAvailVirtual = 0;
};

// MEMORYSTATUSEX, field for field (64 bytes).
struct MemoryStatusEx {
    std::uint32_t dwLength = 0;
    std::uint32_t dwMemoryLoad = 0;
    std::uint64_t ullTotalPhys = 0;
    std::uint64_t ullAvailPhys = 0;
    std::uint64_t ullTotalPageFile = 0;
    std::uint64_t ullAvailPageFile = 0;
    std::uint64_t ullTotalVirtual = 0;
    std::uint64_t ullAvailVirtual = 0;
    std::uint64_t ullAvailExtendedVirtual = 0;
};

// dwLength of MEMORYSTATUS in this process; MEMORYSTATUSEX has one layout.
constexpr std::uint32_t kMemoryStatusSize = kProcess64 ? 56 : 32;
constexpr std::uint32_t kMemoryStatusExSize = 64;

class Memory {
public:
    virtual ~Memory() = default;

    // GlobalMemoryStatus(status). The caller sets dwLength first. Never fails.
    virtual void GlobalMemoryStatus(MemoryStatus* status) = 0;

    // GlobalMemoryStatusEx(status) through the entry point `proc`. The caller sets dwLength.
    // A `proc` of 0 is not called: false, `status` untouched.
    virtual bool GlobalMemoryStatusEx(ProcAddress proc, MemoryStatusEx* status) = 0;

    // GlobalAlloc(flags, bytes): the block's handle, 0 when there is not enough memory. With
    // kGmemFixed the handle is the address of `bytes` bytes of readable, writable memory.
    virtual Handle GlobalAlloc(std::uint32_t flags, std::uint32_t bytes) = 0;

    // GlobalFree(block): 0 on success, the handle again on failure.
    virtual Handle GlobalFree(Handle block) = 0;
};

}  // namespace fnd::platform
