// Performance Data Helper ("pdh.dll"), called through entry points found with
// Libraries::GetProcAddress. Results are PDH status numbers (0 = ERROR_SUCCESS).
#pragma once

#include <cstdint>

#include "platform/libraries.h"
#include "platform/types.h"

namespace fnd::platform {

constexpr const char* kPdhLibrary = "pdh.dll";

constexpr std::uint32_t kPdhFmtLong = 0x00000100;
constexpr std::uint32_t kPdhFmtDouble = 0x00000200;

constexpr long kPdhCstatusNoCounter = static_cast<long>(0xC0000BB9u);
constexpr long kPdhInvalidHandle = static_cast<long>(0xC0000BBCu);
constexpr long kPdhInvalidData = static_cast<long>(0xC0000BC6u);
constexpr long kPdhNoData = static_cast<long>(0x800007D5u);

// PDH_FMT_COUNTERVALUE: the counter status and the value in the format asked for.
struct PdhFmtCounterValue {
    std::uint32_t CStatus = 0;
    std::int32_t longValue = 0;
    double doubleValue = 0.0;
};

class Pdh {
public:
    virtual ~Pdh() = default;

    // PdhOpenQueryA(dataSource, userData, &query) through `proc`.
    virtual long PdhOpenQueryA(ProcAddress proc, const char* dataSource, std::uintptr_t userData,
                               Handle* query) = 0;
    // PdhAddCounterA(query, counterPath, userData, &counter).
    virtual long PdhAddCounterA(ProcAddress proc, Handle query, const char* counterPath, std::uintptr_t userData,
                                Handle* counter) = 0;
    // PdhCollectQueryData(query).
    virtual long PdhCollectQueryData(ProcAddress proc, Handle query) = 0;
    // PdhGetFormattedCounterValue(counter, format, type, &value). `type` may be null.
    virtual long PdhGetFormattedCounterValue(ProcAddress proc, Handle counter, std::uint32_t format,
                                             std::uint32_t* type, PdhFmtCounterValue* value) = 0;
    // PdhCloseQuery(query).
    virtual long PdhCloseQuery(ProcAddress proc, Handle query) = 0;
};

}  // namespace fnd::platform
