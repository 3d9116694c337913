// Operating system version (kernel32), and the newer entry points that tell the true version
// and the machine's architecture: ntdll RtlGetVersion (Windows 2000 and later) and kernel32
// IsWow64Process2 (Windows 10 1709 and later). Callers find those with
// Libraries::GetProcAddress and call them here through the address they found.
#pragma once

#include <cstdint>

#include "platform/libraries.h"
#include "platform/types.h"

namespace fnd::platform {

constexpr const char* kNtdllLibrary = "ntdll.dll";
constexpr const char* kRtlGetVersionName = "RtlGetVersion";
constexpr const char* kIsWow64Process2Name = "IsWow64Process2";

// IMAGE_FILE_MACHINE_* values IsWow64Process2 answers.
constexpr std::uint16_t kImageFileMachineUnknown = 0;
constexpr std::uint16_t kImageFileMachineI386 = 0x014C;
constexpr std::uint16_t kImageFileMachineAmd64 = 0x8664;
constexpr std::uint16_t kImageFileMachineArm64 = 0xAA64;

class Version {
public:
    virtual ~Version() = default;

    // GetVersion(): low byte major, next byte minor, bits 16-30 the build (NT) and the top bit
    // set on Windows 95/98/Me.
    virtual std::uint32_t GetVersion() = 0;

    // GetVersionExA. `extended` asks for OSVERSIONINFOEXA; Windows 95/98/Me and NT 4 before
    // SP6 reject that form (false), and callers retry with the plain one.
    virtual bool GetVersionExA(OsVersionInfo* info, bool extended) = 0;

    // RtlGetVersion through `proc` with the extended record: the version as the system is,
    // which no compatibility layer alters (the CSD text converted to ANSI). False when `proc`
    // is 0 (not called) or the call does not answer STATUS_SUCCESS.
    virtual bool RtlGetVersion(ProcAddress proc, OsVersionInfo* info) = 0;

    // IsWow64Process2(GetCurrentProcess(), &process, &native) through `proc`: the process's
    // machine (kImageFileMachineUnknown when it is not a WOW64 process) and the machine's own.
    // False when `proc` is 0 (not called) or the call fails.
    virtual bool IsWow64Process2(ProcAddress proc, std::uint16_t* processMachine, std::uint16_t* nativeMachine) = 0;
};

}  // namespace fnd::platform
