// GetSystemInfo, and GetNativeSystemInfo through the address found in kernel32.
#include <windows.h>

#include "platform/win32/win32_cpu_areas.h"

namespace fnd::platform {

namespace {

using GetNativeSystemInfoProc = void(WINAPI*)(LPSYSTEM_INFO);

void CopyInfo(const SYSTEM_INFO& info, SystemInfo* out) {
    out->wProcessorArchitecture = info.wProcessorArchitecture;
    out->wReserved = info.wReserved;
    out->dwPageSize = info.dwPageSize;
    out->lpMinimumApplicationAddress = reinterpret_cast<std::uintptr_t>(info.lpMinimumApplicationAddress);
    out->lpMaximumApplicationAddress = reinterpret_cast<std::uintptr_t>(info.lpMaximumApplicationAddress);
    out->dwActiveProcessorMask = static_cast<std::uintptr_t>(info.dwActiveProcessorMask);
    out->dwNumberOfProcessors = info.dwNumberOfProcessors;
    out->dwProcessorType = info.dwProcessorType;
    out->dwAllocationGranularity = info.dwAllocationGranularity;
    out->wProcessorLevel = info.wProcessorLevel;
    out->wProcessorRevision = info.wProcessorRevision;
}

class Win32SystemArea final : public System {
public:
    void GetSystemInfo(SystemInfo* out) override {
        SYSTEM_INFO info{};
        ::GetSystemInfo(&info);
        CopyInfo(info, out);
    }

    bool GetNativeSystemInfo(ProcAddress proc, SystemInfo* out) override {
        if (proc == 0) return false;
        SYSTEM_INFO info{};
        reinterpret_cast<GetNativeSystemInfoProc>(proc)(&info);
        CopyInfo(info, out);
        return true;
    }
};

}  // namespace

System& Win32System() {
    static Win32SystemArea area;
    return area;
}

}  // namespace fnd::platform
