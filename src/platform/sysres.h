// The system-resources library of the Windows 95 family ("SYSRES.DLL"), called through the
// entry point found with Libraries::GetProcAddress.
#pragma once

#include <cstdint>

#include "platform/libraries.h"

namespace fnd::platform {

constexpr const char* kSysResLibrary = "SYSRES.DLL";
constexpr const char* kGetFreeSystemResources32 = "GetFreeSystemResources32";

class SysRes {
public:
    virtual ~SysRes() = default;

    // GetFreeSystemResources32(kind, &result) through `proc` (standard calling convention,
    // a 32-bit kind and the address of a 16-bit result).
    virtual void GetFreeSystemResources32(ProcAddress proc, std::int32_t kind, std::uint16_t* result) = 0;
};

}  // namespace fnd::platform
