// The SMBIOS structure catalogue: 35 structure types with their fields in order (with the
// fields SMBIOS 2.4 to 3.7 added to them), the name tables and the formatters that turn field
// bytes into text.
//
// Everything here is constant data plus pure functions: bytes in, text out. A field's offset
// is not stored; the first field starts at offset 4 and each further one where the previous
// one ends. Formatters read their bytes little-endian and return the empty text when they
// have nothing to say.
#pragma once

#include <cstdint>
#include <string>

namespace fnd::smbios {

// Names indexed by value (enumerations) or by bit number (bit lists). An entry may be null.
struct NameTable {
    const char* const* names;
    std::uint16_t count;

    // The name of entry i, or null when i is outside the table or the entry has no name.
    constexpr const char* At(std::uint32_t i) const { return i < count ? names[i] : nullptr; }
};

// The strings of the structure being formatted: at most 63 recorded, entry 63 always null.
struct StringTable {
    static constexpr int kEntries = 64;
    const char* entries[kEntries] = {};
};

enum class FieldKind : std::uint8_t {
    kString,            // string number, looked up in the string table
    kNumber,            // unsigned number of 1, 2 or 4 bytes with a printf format
    kHexWords,          // elements of `second` bytes, each formatted, no separators
    kEnumeration,       // value named by `table`
    kBitList,           // set bits named by `table`, joined with "|"
    kRomSize,
    kChassisType,
    kProcessorFamily,
    kVoltage,
    kProcessorStatus,
    kMaxModuleSize,
    kBankConnections,
    kModuleSize,
    kCacheConfiguration,
    kCacheSize,
    kOnBoardDeviceType,
    kDeviceSize,
    kPointingInterface,
    kProbeLocationStatus,
    kCoolingTypeStatus,
    kCountAndStrings,   // width 0: the count byte, then every string, each line-fed
    // Fields of SMBIOS 2.4 and later, rendered as the independent decoder dmidecode prints them.
    kRevision,          // major and minor byte: "%u.%u"; empty when the major is 0xFF
    kTransferSpeed,     // word of MT/s: "%u MT/s", 0 "Unknown"
    kMillivolts,        // word of mV: "1.2 V", "1.35 V", 0 "Unknown"
    kRank,              // bits 0-3: "%u", 0 "Unknown"
    kMegabytes,         // 31 bits of MB: "%u MB"
    kByteSize,          // 64-bit byte count: "16 GB" in the largest whole unit, 0 "None", all ones "Unknown"
    kJedecId,           // word: "Bank %u, Hex 0x%02X", 0 "Unknown"
    kProductId,         // word: "0x%04X", 0 "Unknown"
};

struct FieldDescriptor {
    FieldKind kind;
    std::uint16_t width;           // bytes the field occupies; 0 for count-and-strings
    const char* format;            // number and hex-word formats
    const NameTable* table;        // enumeration and bit-list names
    std::uint16_t second;          // hex-word element size, or the table's entry count
    const char* name;              // matched by queries, ASCII case ignored
    // A field that newer SMBIOS versions added: present only when the formatted area holds
    // every one of its bytes.
    bool whole = false;
};

struct StructureDescriptor {
    std::uint8_t type;
    const FieldDescriptor* fields;
    std::uint16_t fieldCount;
    const char* name;
};

constexpr int kCatalogueSize = 35;
// Types 0 to 34, in that order.
extern const StructureDescriptor kSmbiosCatalogue[kCatalogueSize];

// The descriptor whose name equals `name` (ASCII case ignored), or null (also for null).
const StructureDescriptor* FindStructure(const char* name);
// The field of `structure` named `name` (ASCII case ignored) and its offset, or null.
const FieldDescriptor* FindField(const StructureDescriptor& structure, const char* name, std::uint32_t* offset);

// Renders one field of a structure whose string table is `strings`.
std::string FormatField(const FieldDescriptor& field, const std::uint8_t* bytes, const StringTable& strings);

// Generic formatters. `width` is the field's width in bytes.
std::string FormatString(std::uint8_t number, const StringTable& strings);
std::string FormatNumber(const std::uint8_t* field, std::uint16_t width, const char* format);
std::string FormatHexWords(const std::uint8_t* field, std::uint16_t width, std::uint16_t elementSize,
                           const char* format);
std::string FormatEnumeration(const std::uint8_t* field, std::uint16_t width, const NameTable& table);
std::string FormatBitList(const std::uint8_t* field, std::uint16_t width, const NameTable& table);
// The count byte, a line feed, then every recorded string each followed by a line feed.
std::string FormatCountAndStrings(std::uint8_t count, const StringTable& strings);

// Special formatters, one- or two-byte fields as the catalogue gives them.
std::string FormatRomSize(const std::uint8_t* field, std::uint16_t width);
std::string FormatChassisType(const std::uint8_t* field, std::uint16_t width);
std::string FormatProcessorFamily(const std::uint8_t* field, std::uint16_t width);
std::string FormatVoltage(const std::uint8_t* field, std::uint16_t width);
std::string FormatProcessorStatus(const std::uint8_t* field, std::uint16_t width);
std::string FormatMaxModuleSize(const std::uint8_t* field, std::uint16_t width);
std::string FormatBankConnections(const std::uint8_t* field, std::uint16_t width);
std::string FormatModuleSize(const std::uint8_t* field, std::uint16_t width);
std::string FormatCacheConfiguration(const std::uint8_t* field, std::uint16_t width);
std::string FormatCacheSize(const std::uint8_t* field, std::uint16_t width);
std::string FormatOnBoardDeviceType(const std::uint8_t* field, std::uint16_t width);
std::string FormatDeviceSize(const std::uint8_t* field, std::uint16_t width);
std::string FormatPointingInterface(const std::uint8_t* field, std::uint16_t width);
std::string FormatProbeLocationStatus(const std::uint8_t* field, std::uint16_t width);
std::string FormatCoolingTypeStatus(const std::uint8_t* field, std::uint16_t width);
std::string FormatRevision(const std::uint8_t* field);
std::string FormatTransferSpeed(const std::uint8_t* field);
std::string FormatMillivolts(const std::uint8_t* field);
std::string FormatRank(const std::uint8_t* field);
std::string FormatMegabytes(const std::uint8_t* field);
std::string FormatByteSize(const std::uint8_t* field);
std::string FormatJedecId(const std::uint8_t* field);
std::string FormatProductId(const std::uint8_t* field);

// The name tables.
namespace names {
extern const NameTable kBiosCharacteristics;
extern const NameTable kBiosExtension1;
extern const NameTable kBiosExtension2;
extern const NameTable kWakeUpTypes;
extern const NameTable kChassisStates;
extern const NameTable kChassisSecurityStates;
extern const NameTable kProcessorTypes;
extern const NameTable kProcessorUpgrades;
extern const NameTable kErrorDetectingMethods;
extern const NameTable kErrorCorrectingCapabilities;
extern const NameTable kInterleaves;
extern const NameTable kMemorySpeeds;
extern const NameTable kModuleMemoryTypes;
extern const NameTable kSramTypes;
extern const NameTable kCacheErrorCorrectionTypes;
extern const NameTable kCacheTypes;
extern const NameTable kCacheAssociativities;
extern const NameTable kConnectorTypes;
extern const NameTable kPortTypes;
extern const NameTable kSlotTypes;
extern const NameTable kSlotDataBusWidths;
extern const NameTable kSlotUsages;
extern const NameTable kSlotLengths;
extern const NameTable kSlotCharacteristics1;
extern const NameTable kSlotCharacteristics2;
extern const NameTable kArrayLocations;
extern const NameTable kArrayUses;
extern const NameTable kArrayErrorCorrections;
extern const NameTable kFormFactors;
extern const NameTable kDeviceTypes;
extern const NameTable kTypeDetails;
extern const NameTable kMemoryErrorTypes;
extern const NameTable kErrorGranularities;
extern const NameTable kErrorOperations;
extern const NameTable kPointingDeviceTypes;
extern const NameTable kBatteryChemistries;
extern const NameTable kBootStatuses;
extern const NameTable kChassisTypes;
extern const NameTable kProcessorFamilies;
extern const NameTable kProcessorStates;
extern const NameTable kOnBoardDeviceTypes;
extern const NameTable kPointingDeviceInterfaces;
extern const NameTable kProbeLocations;
extern const NameTable kProbeStatuses;
extern const NameTable kCoolingDeviceTypes;
extern const NameTable kProcessorCharacteristics;
extern const NameTable kMemoryTechnologies;
extern const NameTable kMemoryOperatingModes;
}  // namespace names

}  // namespace fnd::smbios
