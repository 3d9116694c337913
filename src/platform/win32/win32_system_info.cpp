// GetSystemInfo.
#include <windows.h>

#include "platform/win32/win32_cpu_areas.h"

namespace fnd::platform {

namespace {

// Asks Windows for the machine description and copies it field by field into the program's own
// record, so that callers need no Windows types. The object keeps no state, and a repeated call
// asks Windows again.
class Win32SystemArea final : public System {
public:
    void GetSystemInfo(SystemInfo* out) override {
        SYSTEM_INFO info{};
        ::GetSystemInfo(&info);
        out->wProcessorArchitecture = info.wProcessorArchitecture;
        out->wReserved = info.wReserved;
        out->dwPageSize = info.dwPageSize;
        // The address travels as an integer as wide as a pointer, so the cast cuts nothing off.
        out->lpMinimumApplicationAddress = reinterpret_cast<std::uintptr_t>(info.lpMinimumApplicationAddress);
        out->lpMaximumApplicationAddress = reinterpret_cast<std::uintptr_t>(info.lpMaximumApplicationAddress);
        out->dwActiveProcessorMask = static_cast<std::uintptr_t>(info.dwActiveProcessorMask);
        out->dwNumberOfProcessors = info.dwNumberOfProcessors;
        out->dwProcessorType = info.dwProcessorType;
        out->dwAllocationGranularity = info.dwAllocationGranularity;
        out->wProcessorLevel = info.wProcessorLevel;
        out->wProcessorRevision = info.wProcessorRevision;
    }
};

}  // namespace

System& Win32System() {
    static Win32SystemArea area;
    return area;
}

}  // namespace fnd::platform
