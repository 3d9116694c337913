// Listing the running processes: the process-status library ("PSAPI.DLL") on the NT family,
// the Toolhelp snapshot entry points of kernel32 on the Windows 95 family, each called through
// an entry point found with Libraries::GetProcAddress; and OpenProcess / CloseHandle of
// kernel32 for the processes listed.
#pragma once

#include <cstdint>

#include "platform/libraries.h"
#include "platform/types.h"

namespace fnd::platform {

constexpr const char* kPsapiLibrary = "PSAPI.DLL";
constexpr const char* kVdmdbgLibrary = "VDMDBG.DLL";
constexpr const char* kToolhelpLibrary = "Kernel32.DLL";

// OpenProcess rights: PROCESS_QUERY_INFORMATION | PROCESS_VM_READ.
constexpr std::uint32_t kProcessQueryInformation = 0x0400;
constexpr std::uint32_t kProcessVmRead = 0x0010;
// CreateToolhelp32Snapshot flags.
constexpr std::uint32_t kTh32csSnapProcess = 0x2;

// PROCESSENTRY32 (ANSI, 296 bytes in a 32-bit process, 304 in a 64-bit one), the fields the
// component reads.
constexpr std::uint32_t kProcessEntrySize = kProcess64 ? 304 : 296;
struct ProcessEntry {
    std::uint32_t dwSize = kProcessEntrySize;
    std::uint32_t th32ProcessID = 0;
    char szExeFile[260] = {};
};

class ProcessList {
public:
    virtual ~ProcessList() = default;

    // EnumProcesses(ids, bytes, &returned) through `proc`: `*returned` is the bytes written.
    virtual bool EnumProcesses(ProcAddress proc, std::uint32_t* ids, std::uint32_t bytes,
                               std::uint32_t* returned) = 0;
    // EnumProcessModules(process, modules, bytes, &needed) through `proc`; the first module
    // is the program's own.
    virtual bool EnumProcessModules(ProcAddress proc, Handle process, Handle* modules, std::uint32_t bytes,
                                    std::uint32_t* needed) = 0;
    // GetModuleFileNameExA(process, module, name, size) through `proc`: the length written.
    virtual std::uint32_t GetModuleFileNameExA(ProcAddress proc, Handle process, Handle module, char* name,
                                               std::uint32_t size) = 0;

    // CreateToolhelp32Snapshot(flags, processId) through `proc`: 0 on failure
    // (INVALID_HANDLE_VALUE). Process32First / Process32Next(snapshot, &entry) through theirs;
    // the entry's dwSize is set by the caller.
    virtual Handle CreateToolhelp32Snapshot(ProcAddress proc, std::uint32_t flags, std::uint32_t processId) = 0;
    virtual bool Process32First(ProcAddress proc, Handle snapshot, ProcessEntry* entry) = 0;
    virtual bool Process32Next(ProcAddress proc, Handle snapshot, ProcessEntry* entry) = 0;

    // OpenProcess(access, FALSE, processId): 0 on failure.
    virtual Handle OpenProcess(std::uint32_t access, std::uint32_t processId) = 0;
    // CloseHandle of a process or snapshot handle.
    virtual bool CloseHandle(Handle handle) = 0;
};

}  // namespace fnd::platform
