/*
 * Turns CPUID output into a record of vendor, model name and cache sizes, and formats parts of
 * that record as text. BuildCpuIdRecord matches the vendor string, then the signature against that
 * vendor's model rows, and lets the Intel or AMD steps refine the name and fill in the caches. It
 * can stop at several stages, leaving the defaults for whatever was not found. CpuInfoItem later
 * formats the finished record, except for the raw register item, which it reads from the processor
 * again.
 */
#include "cpu/cpuid_record.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "cpu/identify.h"

namespace fnd::cpu {

namespace {

// These values tie a vendor row to its model rows. Two vendors may share one table, as the
// CyrixInstead and Geode by NSC rows do.
enum ModelTable : int { kIntelModels, kAmdModels, kCyrixModels, kTransmetaModels, kIdtModels, kRiseModels,
                        kUmcModels, kNexGenModels };

// The vendor text is compared over exactly 12 characters, so padding spaces matter. Row 0 is the
// default of a new record; its null short name and table -1 keep it from being handled as a known
// vendor.
constexpr CpuVendorRow kVendors[] = {
    {"Unknown     ", 0, nullptr, -1},
    {"GenuineIntel", 1, "Intel", kIntelModels},
    {"AuthenticAMD", 2, "AMD", kAmdModels},
    {"CyrixInstead", 3, "VIA/Cyrix", kCyrixModels},
    {"GenuineTMx86", 4, "Transmeta", kTransmetaModels},
    {"Geode by NSC", 5, "NSC", kCyrixModels},
    {"CentaurHauls", 6, "IDT", kIdtModels},
    {"RiseRiseRise", 7, "Rise", kRiseModels},
    {"UMC UMC UMC ", 8, "UMC", kUmcModels},
    {"NexGenDriven", 9, "NexGen", kNexGenModels},
};
// These must equal the numbers in kVendors, since they decide which vendor steps run.
constexpr int kVendorIntel = 1;
constexpr int kVendorAmd = 2;

// Because the first match wins, a narrow row must stand before a broader one. AMD signature 0xF51
// matches the 0xF50 row and is "Opteron DP"; 0xF4A fails that row and falls to the wider "Opteron"
// row. With the two swapped, the narrow row would never be reached.
struct ModelRow {
    int table;
    std::uint32_t mask;
    std::uint32_t value;
    const char* name;
};

// Tried in order within a table; the first row with (signature AND mask) = value names the model.
constexpr ModelRow kModels[] = {
    {kIntelModels, 0x0FF00F00, 0x00100F00, "Itanium 2"},
    {kIntelModels, 0x0FF00F00, 0x00000F00, "Pentium 4"},
    {kIntelModels, 0x00000F00, 0x00000700, "Itanium"},
    {kIntelModels, 0x00003FF0, 0x000006B0, "Pentium III"},
    {kIntelModels, 0x00003FF0, 0x000006A0, "Pentium Xeon"},
    {kIntelModels, 0x00003FF0, 0x00000690, "Pentium M"},
    {kIntelModels, 0x00003FF0, 0x00000680, "Pentium III"},
    {kIntelModels, 0x00003FF0, 0x00000670, "Pentium III"},
    {kIntelModels, 0x00003FF0, 0x00000660, "Celeron"},
    {kIntelModels, 0x00003FF0, 0x00000650, "Pentium II"},
    {kIntelModels, 0x00000FF0, 0x00000640, "Pentium OD"},
    {kIntelModels, 0x00003FF0, 0x00001630, "Pentium II OD"},
    {kIntelModels, 0x00003FF0, 0x00000630, "Pentium"},
    {kIntelModels, 0x00003FE0, 0x00000600, "Pentium Pro"},
    {kIntelModels, 0x00003F00, 0x00001500, "Pentium OD"},
    {kIntelModels, 0x00003F00, 0x00000500, "Pentium"},
    {kIntelModels, 0x00000F00, 0x00000400, "486"},
    {kAmdModels, 0x0FFF0FF0, 0x00000F50, "Opteron DP"},
    {kAmdModels, 0x0FFF0F00, 0x00000F00, "Opteron"},
    {kAmdModels, 0x00000FF0, 0x000006A0, "Athlon XP"},
    {kAmdModels, 0x00000FF0, 0x00000680, "Athlon XP"},
    {kAmdModels, 0x00000FF0, 0x00000670, "Duron"},
    {kAmdModels, 0x00000FF0, 0x00000660, "Athlon"},
    {kAmdModels, 0x00000FF0, 0x00000630, "Duron"},
    {kAmdModels, 0x00000FF0, 0x00000620, "Athlon"},
    {kAmdModels, 0x00000FF0, 0x00000610, "K7"},
    {kAmdModels, 0x00000FF0, 0x000005B0, "K6-III+"},
    {kAmdModels, 0x00000FF0, 0x00000590, "K6-III"},
    {kAmdModels, 0x00000FF0, 0x00000580, "K6-2"},
    {kAmdModels, 0x00000FE0, 0x00000560, "K6"},
    {kAmdModels, 0x00000FC0, 0x00000500, "K5"},
    {kAmdModels, 0x00000FE0, 0x000004E0, "586"},
    {kAmdModels, 0x00000F00, 0x00000400, "486"},
    {kCyrixModels, 0x00000FF0, 0x00000600, "6x86"},
    {kCyrixModels, 0x00000FF0, 0x00000650, "M2"},
    {kCyrixModels, 0x00000FF0, 0x00000660, "WinChip C5A"},
    {kCyrixModels, 0x00000FF0, 0x00000670, "WinChip C5B"},
    {kCyrixModels, 0x00000FF0, 0x00000680, "WinChip C5N"},
    {kCyrixModels, 0x00000FF0, 0x00000690, "WinChip C5XL"},
    {kCyrixModels, 0x00000F00, 0x00000500, "6x86"},
    {kCyrixModels, 0x00000FF0, 0x00000490, "5x86"},
    {kCyrixModels, 0x00000FF0, 0x00000440, "MediaGX"},
    {kTransmetaModels, 0x00000FFF, 0x00000542, "Crusoe TM3x00"},
    {kTransmetaModels, 0x00000FFF, 0x00000543, "Crusoe TM5x00"},
    {kIdtModels, 0x00000FF0, 0x00000540, "C6 WinChip"},
    {kIdtModels, 0x00000FF0, 0x00000580, "C2"},
    {kIdtModels, 0x00000FF0, 0x00000590, "C3"},
    {kIdtModels, 0x00000F00, 0x00000600, "Cyrix III Samuel"},
    {kRiseModels, 0x00000F00, 0x00000500, "mP6"},
    {kUmcModels, 0x00000FF0, 0x00000410, "U5D"},
    {kUmcModels, 0x00000FF0, 0x00000420, "U5S"},
    {kNexGenModels, 0x00000F00, 0x00000500, "Nx586"},
};

// Brand numbers without a row, such as 5 or 13, leave the name from the model table in place.
struct BrandRow {
    std::uint32_t brand;
    const char* name;
};
constexpr BrandRow kIntelBrands[] = {
    {1, "Celeron"},      {2, "Pentium III"}, {3, "Pentium III Xeon"}, {4, "Pentium III"}, {6, "Pentium III-M"},
    {7, "Celeron M"},    {8, "Pentium 4"},   {9, "Pentium 4"},        {10, "Celeron"},    {11, "Xeon"},
    {12, "Xeon MP"},     {14, "Pentium 4-M"}, {15, "Celeron M"},      {22, "Pentium-M"},
};

// Maps one descriptor byte of leaf 2 to the cache field it fills and the size in KB.
struct DescriptorRow {
    std::uint8_t descriptor;
    CacheField field;
    std::uint16_t sizeKb;
};
constexpr DescriptorRow kDescriptors[] = {
    {0x06, kL1Code, 8},      {0x08, kL1Code, 16},     {0x0A, kL1Data, 8},      {0x0C, kL1Data, 16},
    {0x10, kL1Data, 16},     {0x15, kL1Code, 16},     {0x1A, kL2Unified, 96},  {0x22, kL3Unified, 512},
    {0x23, kL3Unified, 1024}, {0x25, kL3Unified, 2048}, {0x29, kL3Unified, 4096}, {0x39, kL2Unified, 128},
    {0x3B, kL2Unified, 128}, {0x3C, kL2Unified, 256}, {0x41, kL2Unified, 128}, {0x42, kL2Unified, 256},
    {0x43, kL2Unified, 512}, {0x44, kL2Unified, 1024}, {0x45, kL2Unified, 2048}, {0x66, kL1Data, 8},
    {0x67, kL1Data, 16},     {0x68, kL1Data, 32},     {0x79, kL2Unified, 128}, {0x7A, kL2Unified, 256},
    {0x7B, kL2Unified, 512}, {0x7C, kL2Unified, 1024}, {0x7E, kL2Unified, 256}, {0x81, kL2Unified, 128},
    {0x82, kL2Unified, 256}, {0x83, kL2Unified, 512}, {0x84, kL2Unified, 1024}, {0x85, kL2Unified, 2048},
    {0x86, kL2Unified, 512}, {0x87, kL2Unified, 1024}, {0x88, kL3Unified, 2048}, {0x89, kL3Unified, 4096},
    {0x8A, kL3Unified, 8192}, {0x8D, kL3Unified, 3072},
};
// This byte has no row in the table because its meaning depends on the other descriptors;
// IntelSteps resolves it after reading them all.
constexpr std::uint8_t kNoSecondLevelCache = 0x40;

constexpr std::size_t kItemBuffer = 256;
// Two parts of at most 31 characters and a space make 63, well within the item buffer.
constexpr std::size_t kNamePart = 31;

void CopyText(char* out, std::size_t size, const char* text) {
    // snprintf truncates long text and terminates it, so size must be the full size of the
    // destination.
    std::snprintf(out, size, "%s", text);
}

// Returns null for a descriptor that is not listed, which the caller skips.
const DescriptorRow* FindDescriptor(std::uint8_t descriptor) {
    for (const DescriptorRow& row : kDescriptors)
        if (row.descriptor == descriptor) return &row;
    return nullptr;
}

const char* FindIntelBrand(std::uint32_t brand) {
    for (const BrandRow& row : kIntelBrands)
        if (row.brand == brand) return row.name;
    return nullptr;
}

// Fills the cache sizes from the leaf 2 descriptors, then refines the model name by brand number
// or, failing that, by cache size. The caller has already set a name from the model table, so
// returning early keeps that name.
void IntelSteps(CpuIdRecord& record, platform::Processor& processor, std::uint32_t signature, std::uint32_t brand) {
    if (record.maxLeaf < 2) return;
    const platform::CpuidRegisters leaf2 = processor.Cpuid(2);
    // The low byte of EAX is a repeat count; with zero there is nothing to decode.
    if ((leaf2.eax & 0xFF) == 0) return;
    const std::uint32_t regs[4] = {leaf2.eax, leaf2.ebx, leaf2.ecx, leaf2.edx};
    bool noCache = false;
    // Byte 15 (high byte of EDX) down to byte 1; byte 0 is the repeat count.
    for (int index = 15; index >= 1; --index) {
        const std::uint32_t reg = regs[index / 4];
        if (reg & 0x80000000u) continue;  // this register holds no descriptors
        const auto byte = static_cast<std::uint8_t>((reg >> (8 * (index % 4))) & 0xFF);
        if (byte == 0) continue;
        // Only noted here, because a second-level size may still follow in a lower byte.
        if (byte == kNoSecondLevelCache) {
            noCache = true;
            continue;
        }
        if (const DescriptorRow* row = FindDescriptor(byte)) record.cache[row->field] = row->sizeKb;
    }
    // With no second-level size found, the byte means no second-level cache, recorded as 0. If one
    // was found, it means no third level: 0x40 together with 0x43 gives 512 KB at level 2 and 0 at
    // level 3.
    if (noCache) {
        if (record.cache[kL2Unified] == kCacheUnknown && record.cache[kL2Code] == kCacheUnknown &&
            record.cache[kL2Data] == kCacheUnknown)
            record.cache[kL2Unified] = 0;
        else
            record.cache[kL3Unified] = 0;
    }
    if (brand != 0) {
        if (const char* name = FindIntelBrand(brand)) {
            // Two brand numbers are ambiguous and need the signature. Brand 3 is "Celeron" only
            // for exactly 0x6B1, and brand 14 is "Xeon" below 0xF13.
            if (brand == 3 && signature == 0x6B1)
                record.modelName = "Celeron";
            else if (brand == 14 && signature < 0xF13)
                record.modelName = "Xeon";
            else
                record.modelName = name;
            // A known brand settles the name, so the cache rule below applies only when the brand
            // is 0 or unlisted.
            return;
        }
    }
    // The size must be a known 0; an unknown size does not turn a "Pentium II" into a "Celeron".
    if ((signature & 0x3FF0) == 0x650 && record.cache[kL2Unified] == 0) record.modelName = "Celeron";
}

// Reads cache sizes from the extended leaves, then picks a name in order of precedence: an Opteron
// number ends the work, otherwise a small cache can make it "Duron", and a power feature can add "
// M".
void AmdSteps(CpuIdRecord& record, platform::Processor& processor, std::uint32_t signature, std::uint32_t brand) {
    if ((signature & 0xFF0) > 0x590) {
        const platform::CpuidRegisters l1 = processor.Cpuid(0x80000005u);
        // The size in KB is the top byte: ECX 0x40020140 gives 0x40 = 64. The second-level size
        // below takes the top 16 bits instead.
        record.cache[kL1Data] = static_cast<std::uint16_t>(l1.ecx >> 24);
        record.cache[kL1Code] = static_cast<std::uint16_t>(l1.edx >> 24);
        const platform::CpuidRegisters l2 = processor.Cpuid(0x80000006u);
        record.cache[kL2Unified] = static_cast<std::uint16_t>(l2.ecx >> 16);
        // One exact signature reports 1 where 64 KB is meant. The correction comes before the size
        // comparison further down.
        if (signature == 0x630 && record.cache[kL2Unified] == 1) record.cache[kL2Unified] = 64;
    }
    // The 8-bit brand is spread into a series and a number: 0x8C gives 0x400 | 0x0C, so series 4
    // and number 12, which reads "Opteron 212". The extended leaf is asked only when that brand is
    // 0 and the signature fits the 0xF00 pattern.
    std::uint32_t brandNumber = 0;
    if (brand != 0)
        brandNumber = ((brand & 0xE0) << 3) | (brand & 0x1F);
    else if ((signature & 0x0FFF0F00) == 0xF00)
        brandNumber = processor.Cpuid(0x80000001u).ebx & 0xFFFF;
    if (brandNumber != 0) {
        const std::uint32_t series = (brandNumber >> 8) & 0xF;
        const char* prefix = series == 3 ? "Opteron 1" : series == 4 ? "Opteron 2" : series == 5 ? "Opteron 8"
                                                                                                : "Opteron ?";
        std::snprintf(record.modelText, sizeof record.modelText, "%s%u", prefix, brandNumber & 0xFF);
        // The name now lives in modelText, so the pointer to the table's name is cleared.
        record.modelName = nullptr;
        return;
    }
    // Signature 0x662 with 64 KB is renamed from "Athlon" to "Duron". Signatures that pass this
    // test have already had their second-level size read above, so it is not the unknown marker.
    if ((signature & 0xF00) == 0x600 && (signature & 0xF0) >= 0x60 && record.cache[kL2Unified] < 256)
        record.modelName = "Duron";
    // The highest extended leaf is checked first, so the leaf is read only where it exists. Either
    // of bits 1 and 2 is enough.
    if (record.maxExtendedLeaf >= 0x80000007u && (processor.Cpuid(0x80000007u).edx & 0x6) != 0) {
        char name[32];
        // The local copy keeps source and destination apart even if ModelName() points into
        // modelText.
        std::snprintf(name, sizeof name, "%.31s", record.ModelName());
        // At most 27 characters plus " M" and the terminator take 30 of the 32 bytes.
        if (std::strlen(name) < 28) std::strcat(name, " M");
        CopyText(record.modelText, sizeof record.modelText, name);
        record.modelName = nullptr;
    }
}

}  // namespace

// Sizes start as unknown, which is distinct from 0: CacheText prints a zero unified size but omits
// a level with no known sizes.
CpuIdRecord::CpuIdRecord() : vendor(&kVendors[0]) {
    for (std::uint16_t& size : cache) size = kCacheUnknown;
}

CpuIdRecord BuildCpuIdRecord(platform::Processor* processor) {
    CpuIdRecord record;
    // Without CPUID the record keeps its defaults, so callers can still format it.
    if (!processor || !processor->CpuidAvailable()) return record;

    const platform::CpuidRegisters leaf0 = processor->Cpuid(0);
    record.maxLeaf = leaf0.eax;
    char vendorText[13];
    VendorText(leaf0, vendorText);
    const platform::CpuidRegisters leaf1 = processor->Cpuid(1);
    const std::uint32_t signature = leaf1.eax;
    const std::uint32_t brand = leaf1.ebx & 0xFF;
    // A fallback name for signatures no row matches: 0x6B1 is written as "#6b1".
    std::snprintf(record.modelText, sizeof record.modelText, "#%x", signature);

    const CpuVendorRow* row = nullptr;
    for (const CpuVendorRow& candidate : kVendors)
        if (std::memcmp(candidate.vendorText, vendorText, 12) == 0) {
            row = &candidate;
            break;
        }
    // An unrecognised vendor keeps its raw 12-character text, and neither extended leaves nor
    // model rows are tried.
    if (!row || !row->shortName) {
        CopyText(record.rawVendor, sizeof record.rawVendor, vendorText);
        return record;
    }
    record.vendor = row;
    record.vendorName = row->shortName;
    // This limit is stored because AmdSteps and the "Cpuid1" item consult it later.
    record.maxExtendedLeaf = processor->Cpuid(0x80000000u).eax;

    const ModelRow* model = nullptr;
    // Signature 0x6B1 masked with 0x3FF0 is 0x6B0, which names "Pentium III" in the Intel table.
    for (const ModelRow& candidate : kModels)
        if (candidate.table == row->modelTable && (signature & candidate.mask) == candidate.value) {
            model = &candidate;
            break;
        }
    if (!model) return record;
    // Set before the vendor steps, which may replace or extend it.
    record.modelName = model->name;

    if (row->number == kVendorIntel)
        IntelSteps(record, *processor, signature, brand);
    else if (row->number == kVendorAmd)
        AmdSteps(record, *processor, signature, brand);
    return record;
}

// Each level occupies three consecutive entries in the order unified, code, data, so level 2
// starts at index 3. Levels outside 1 to 3 give an empty text.
std::string CacheText(const CpuIdRecord& record, int level) {
    if (level < 1 || level > 3) return std::string();
    const std::uint16_t unified = record.cache[(level - 1) * 3 + 0];
    const std::uint16_t code = record.cache[(level - 1) * 3 + 1];
    const std::uint16_t data = record.cache[(level - 1) * 3 + 2];
    char buffer[kItemBuffer];
    // A known unified size takes precedence over split sizes. With only one split size known, the
    // other prints as 0: "16KB code, 0KB data".
    if (unified != kCacheUnknown)
        std::snprintf(buffer, sizeof buffer, "%dKB unified", unified);
    else if (code == kCacheUnknown && data == kCacheUnknown)
        return std::string();
    else
        std::snprintf(buffer, sizeof buffer, "%dKB code, %dKB data", code == kCacheUnknown ? 0 : code,
                      data == kCacheUnknown ? 0 : data);
    return buffer;
}

// Item names are matched exactly, including case; a null or unknown name gives an empty string.
std::string CpuInfoItem(const CpuIdRecord& record, platform::Processor* processor, const char* item) {
    if (!item) return std::string();
    char buffer[kItemBuffer];
    if (std::strcmp(item, "FullName") == 0) {
        std::snprintf(buffer, sizeof buffer, "%.*s %.*s", static_cast<int>(kNamePart), record.VendorName(),
                      static_cast<int>(kNamePart), record.ModelName());
        return buffer;
    }
    if (std::strcmp(item, "L1Cache") == 0) return CacheText(record, 1);
    if (std::strcmp(item, "L2Cache") == 0) return CacheText(record, 2);
    if (std::strcmp(item, "L3Cache") == 0) return CacheText(record, 3);
    if (std::strcmp(item, "Cpuid1") == 0) {
        // Both a recorded leaf 1 and a processor are needed, because the registers are read afresh
        // rather than taken from the record.
        if (record.maxLeaf < 1 || !processor) return std::string();
        char vendorText[13];
        VendorText(processor->Cpuid(0), vendorText);
        platform::CpuidRegisters leaf1 = processor->Cpuid(1);
        // For AMD, the EDX column shows the extended feature flags in place of those from leaf 1.
        if (record.VendorNumber() == kVendorAmd && record.maxExtendedLeaf > 0)
            leaf1.edx = processor->Cpuid(0x80000001u).edx;
        // The casts match the %lX conversions. The registers follow the vendor text in the order
        // EAX, EBX, ECX, EDX, each as eight hex digits.
        std::snprintf(buffer, sizeof buffer, "%.16s %08lX %08lX %08lX %08lX", vendorText,
                      static_cast<unsigned long>(leaf1.eax), static_cast<unsigned long>(leaf1.ebx),
                      static_cast<unsigned long>(leaf1.ecx), static_cast<unsigned long>(leaf1.edx));
        return buffer;
    }
    return std::string();
}

}  // namespace fnd::cpu
