// System information (kernel32 GetSystemInfo, and GetNativeSystemInfo through its address).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/libraries.h"

namespace fnd::platform {

// Processor types reported in SYSTEM_INFO.dwProcessorType.
constexpr const char* kGetNativeSystemInfoName = "GetNativeSystemInfo";
constexpr const char* kGetLogicalProcessorInformationName = "GetLogicalProcessorInformation";

// SYSTEM_LOGICAL_PROCESSOR_INFORMATION, as far as it is used: the logical processors a record
// covers and what it describes (LOGICAL_PROCESSOR_RELATIONSHIP).
constexpr std::uint32_t kRelationProcessorCore = 0;
constexpr std::uint32_t kRelationProcessorPackage = 3;
struct LogicalProcessorRecord {
    std::uintptr_t processorMask = 0;
    std::uint32_t relationship = 0;
};

// SYSTEM_INFO.wProcessorArchitecture values.
constexpr std::uint16_t kProcessorArchitectureIntel = 0;
constexpr std::uint16_t kProcessorArchitectureAmd64 = 9;
constexpr std::uint16_t kProcessorArchitectureArm64 = 12;

constexpr std::uint32_t kProcessorIntel386 = 386;
constexpr std::uint32_t kProcessorIntel486 = 486;
constexpr std::uint32_t kProcessorIntelPentium = 586;

// SYSTEM_INFO, field for field (the address fields as plain numbers).
struct SystemInfo {
    std::uint16_t wProcessorArchitecture = 0;
    std::uint16_t wReserved = 0;
    std::uint32_t dwPageSize = 0;
    std::uintptr_t lpMinimumApplicationAddress = 0;
    std::uintptr_t lpMaximumApplicationAddress = 0;
    std::uintptr_t dwActiveProcessorMask = 0;
    std::uint32_t dwNumberOfProcessors = 0;
    std::uint32_t dwProcessorType = 0;
    std::uint32_t dwAllocationGranularity = 0;
    std::uint16_t wProcessorLevel = 0;
    std::uint16_t wProcessorRevision = 0;
};

class System {
public:
    virtual ~System() = default;

    // GetSystemInfo(&info). Never fails.
    virtual void GetSystemInfo(SystemInfo* info) = 0;

    // GetNativeSystemInfo(&info) through `proc` (kernel32, Windows XP and later): the system
    // information of the machine, not of the WOW64 process. False when `proc` is 0 (not called).
    virtual bool GetNativeSystemInfo(ProcAddress proc, SystemInfo* info) = 0;

    // GetLogicalProcessorInformation through `proc` (kernel32, Windows XP SP3 and later): one
    // record per processor core, cache, NUMA node and package of the processor group. False
    // when `proc` is 0 (not called) or the call fails.
    virtual bool GetLogicalProcessorInformation(ProcAddress proc, std::vector<LogicalProcessorRecord>* records) = 0;
};

}  // namespace fnd::platform
