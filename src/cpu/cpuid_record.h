// The processor information record: a table-driven description of the processor (vendor,
// model, caches) built once per process from CPUID, and the texts of its five items.
#pragma once

#include <cstdint>
#include <string>

#include "platform/processor.h"

namespace fnd::cpu {

// Cache fields of the record, per level 1, 2, 3: unified, code, data.
enum CacheField : int {
    kL1Unified, kL1Code, kL1Data,
    kL2Unified, kL2Code, kL2Data,
    kL3Unified, kL3Code, kL3Data,
    kCacheFieldCount
};
constexpr std::uint16_t kCacheUnknown = 0xFFFF;

struct CpuVendorRow {
    const char* vendorText;  // the 12 characters of CPUID leaf 0
    int number;
    const char* shortName;   // null for the "Unknown" row
    int modelTable;          // index of the model table, -1 for none
};

struct CpuIdRecord {
    const CpuVendorRow* vendor;         // the row matched, the "Unknown" row until then
    const char* vendorName = nullptr;   // a short name of the table; null: rawVendor
    char rawVendor[32] = {};            // filled only for vendors not in the table
    const char* modelName = nullptr;    // a name of the tables; null: modelText
    char modelText[32] = "486";         // "#" and the signature, or a composed name
    std::uint32_t maxLeaf = 0;
    std::uint32_t maxExtendedLeaf = 0;
    std::uint16_t cache[kCacheFieldCount];

    CpuIdRecord();
    const char* VendorName() const { return vendorName ? vendorName : rawVendor; }
    const char* ModelName() const { return modelName ? modelName : modelText; }
    int VendorNumber() const { return vendor->number; }
};

// Builds the record from the processor's CPUID leaves. A null processor has no CPUID.
CpuIdRecord BuildCpuIdRecord(platform::Processor* processor);

// The answer for an item: "FullName", "L1Cache", "L2Cache", "L3Cache" or "Cpuid1" (exact,
// case-sensitive). "Cpuid1" reads leaves 0, 1 (and 0x80000001 for AMD) again. Any other item
// answers the empty text. At most 255 characters.
std::string CpuInfoItem(const CpuIdRecord& record, platform::Processor* processor, const char* item);

// The cache text of level 1 to 3.
std::string CacheText(const CpuIdRecord& record, int level);

// The process-wide record, built on first use.
struct CpuIdRecordState {
    bool built = false;
    CpuIdRecord record;
};

}  // namespace fnd::cpu
