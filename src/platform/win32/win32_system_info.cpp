// GetSystemInfo, and GetNativeSystemInfo and GetLogicalProcessorInformation through the
// addresses found in kernel32.
#include <windows.h>

#include <vector>

#include "platform/win32/win32_cpu_areas.h"

namespace fnd::platform {

namespace {

using GetNativeSystemInfoProc = void(WINAPI*)(LPSYSTEM_INFO);
using GetLogicalProcessorInformationProc = BOOL(WINAPI*)(PSYSTEM_LOGICAL_PROCESSOR_INFORMATION, PDWORD);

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

    bool GetLogicalProcessorInformation(ProcAddress proc, std::vector<LogicalProcessorRecord>* records) override {
        if (proc == 0) return false;
        const auto call = reinterpret_cast<GetLogicalProcessorInformationProc>(proc);
        DWORD length = 0;
        if (call(nullptr, &length) || ::GetLastError() != ERROR_INSUFFICIENT_BUFFER || length == 0) return false;
        std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> buffer(length / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION) + 1);
        length = static_cast<DWORD>(buffer.size() * sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
        if (!call(buffer.data(), &length)) return false;
        records->clear();
        for (DWORD i = 0; i < length / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION); ++i) {
            LogicalProcessorRecord record;
            record.processorMask = static_cast<std::uintptr_t>(buffer[i].ProcessorMask);
            record.relationship = static_cast<std::uint32_t>(buffer[i].Relationship);
            records->push_back(record);
        }
        return true;
    }
};

}  // namespace

System& Win32System() {
    static Win32SystemArea area;
    return area;
}

}  // namespace fnd::platform
