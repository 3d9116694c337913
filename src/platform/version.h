// Operating system version (kernel32).
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace fnd::platform {

class Version {
public:
    virtual ~Version() = default;

    // GetVersion(): low byte major, next byte minor, bits 16-30 the build (NT) and the top bit
    // set on Windows 95/98/Me.
    virtual std::uint32_t GetVersion() = 0;

    // GetVersionExA. `extended` asks for OSVERSIONINFOEXA; Windows 95/98/Me and NT 4 before
    // SP6 reject that form (false), and callers retry with the plain one.
    virtual bool GetVersionExA(OsVersionInfo* info, bool extended) = 0;
};

}  // namespace fnd::platform
