// The formatters of the SMBIOS catalogue and the catalogue lookups.
#include <cstdio>
#include <cstring>

#include "smbios/catalogue.h"

namespace fnd::smbios {
namespace {

// Unsigned little-endian value of 1, 2 or (for any larger width) 4 bytes.
std::uint32_t ReadValue(const std::uint8_t* p, std::uint16_t width) {
    // A width of 0 also lands here, so at least one byte must be readable whatever the width.
    if (width <= 1) return p[0];
    if (width == 2) return static_cast<std::uint32_t>(p[0] | (p[1] << 8));
    // Each byte is widened to unsigned before shifting, because a top byte of 0x80 or more moved
    // up by 24 would not fit a signed int. Bytes 78 56 34 12 give 0x12345678.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Only A to Z change, independent of the locale; bytes above 127 pass through as they are.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (AsciiLower(*a) != AsciiLower(*b)) return false;
    }
    // The loop ends when either name runs out, so this is true only if both ended together; a mere
    // prefix does not match.
    return *a == *b;
}

// printf of one unsigned value with a format from the catalogue ("%u", "%lu", "%08lX", ...).
std::string Printf(const char* format, std::uint32_t value) {
    char text[32];
    // Picks the argument type the conversion expects, since unsigned and unsigned long may differ
    // in size. The search covers the whole format, so its literal text must not contain a
    // lowercase "l". Output is cut at 31 characters.
    if (std::strchr(format, 'l') != nullptr) {
        std::snprintf(text, sizeof text, format, static_cast<unsigned long>(value));
    } else {
        std::snprintf(text, sizeof text, format, static_cast<unsigned>(value));
    }
    return text;
}

// The format must hold exactly one long conversion, such as %ld.
std::string Signed(const char* format, long value) {
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string EnumName(std::uint32_t value, const NameTable& table) {
    if (const char* name = table.At(value)) return name;
    // Values without a name stay visible as a signed number: 200 gives "?200", while a four-byte
    // 0xFFFFFFFF gives "?-1".
    return Signed("?%ld", static_cast<long>(static_cast<std::int32_t>(value)));
}

// Splits one byte into a five-bit index for `low` and a three-bit status. For example, 0x63 yields
// entry 3 of `low`, then status entry 3.
std::string ProbeLike(std::uint8_t value, const NameTable& low) {
    return EnumName(value & 0x1Fu, low) + ", " + EnumName(value >> 5, names::kProbeStatuses);
}

}  // namespace

const StructureDescriptor* FindStructure(const char* name) {
    if (name == nullptr) return nullptr;
    for (const StructureDescriptor& s : kSmbiosCatalogue) {
        if (SameName(s.name, name)) return &s;
    }
    return nullptr;
}

const FieldDescriptor* FindField(const StructureDescriptor& structure, const char* name, std::uint32_t* offset) {
    if (name == nullptr) return nullptr;
    // Offsets are rebuilt by summing widths, so changing one width in the catalogue moves every
    // later field of that structure. With widths 1, 1 and 2, the third field is at 6 and a fourth
    // at 8.
    std::uint32_t at = 4;
    for (std::uint16_t i = 0; i < structure.fieldCount; ++i) {
        const FieldDescriptor& f = structure.fields[i];
        if (SameName(f.name, name)) {
            // `offset` may be null, and it is left untouched when no field matches. It tells where
            // the field belongs, not whether a particular structure is long enough to contain it.
            if (offset) *offset = at;
            return &f;
        }
        at += f.width;
    }
    return nullptr;
}

std::string FormatString(std::uint8_t number, const StringTable& strings) {
    if (number == 0) return {};
    // String numbers start at 1, entries at 0. Number 64 still indexes inside the array but meets
    // the null last entry, so it falls through to the "(S#64?)" form, like any number without a
    // recorded string.
    if (number <= StringTable::kEntries && strings.entries[number - 1] != nullptr) return strings.entries[number - 1];
    return Signed("(S#%ld?)", number);
}

std::string FormatNumber(const std::uint8_t* field, std::uint16_t width, const char* format) {
    return Printf(format, ReadValue(field, width));
}

std::string FormatHexWords(const std::uint8_t* field, std::uint16_t width, std::uint16_t elementSize,
                           const char* format) {
    std::string text;
    // An element size of 0 counts as 1, which keeps the loop below advancing.
    const std::uint16_t step = elementSize == 0 ? 1 : elementSize;
    const std::uint16_t read = step >= 3 ? 4 : step;
    // Elements are joined without separators, so the format needs zero padding to keep them
    // distinguishable. With element size 2 and "%04X", bytes 34 12 78 56 give "12345678".
    for (std::uint32_t used = 0; used < width; used += step) text += Printf(format, ReadValue(field + used, read));
    return text;
}

std::string FormatEnumeration(const std::uint8_t* field, std::uint16_t width, const NameTable& table) {
    return EnumName(ReadValue(field, width), table);
}

std::string FormatBitList(const std::uint8_t* field, std::uint16_t width, const NameTable& table) {
    std::uint32_t value = ReadValue(field, width);
    std::string text;
    // Clearing each bit once handled ends the loop after the highest set bit, so the shift never
    // exceeds 31. A value of 0 gives the empty text.
    for (std::uint32_t bit = 0; value != 0; ++bit) {
        const std::uint32_t mask = 1u << bit;
        if ((value & mask) == 0) continue;
        value &= ~mask;
        if (!text.empty()) text += '|';
        if (const char* name = table.At(bit)) {
            text += name;
        } else {
            // An unnamed bit is shown as its mask, not its number: bit 4 becomes "?0010".
            text += Printf("?%04X", mask);
        }
    }
    return text;
}

std::string FormatCountAndStrings(std::uint8_t count, const StringTable& strings) {
    std::string text = Printf("%u", count);
    text += '\n';
    // The count byte does not limit this loop; the first null entry does. The last entry being
    // null means the table always has an end.
    for (const char* s : strings.entries) {
        if (s == nullptr) break;
        text += s;
        text += '\n';
    }
    return text;
}

std::string FormatRomSize(const std::uint8_t* field, std::uint16_t) {
    // The byte counts 64 KB blocks less one: 0 gives "64 KB" and 15 gives "1024 KB".
    return Printf("%u KB", (static_cast<std::uint32_t>(field[0]) + 1) * 64);
}

std::string FormatChassisType(const std::uint8_t* field, std::uint16_t) {
    // Bit 7 is a separate flag and must be masked off before the lookup; 0x83 is entry 3 plus ",
    // Lockable".
    std::string text = EnumName(field[0] & 0x7Fu, names::kChassisTypes);
    if (field[0] & 0x80u) text += ", Lockable";
    return text;
}

std::string FormatProcessorFamily(const std::uint8_t* field, std::uint16_t) {
    const std::uint8_t v = field[0];
    // Values below 32 come from the table; the few named ones above it are handled individually,
    // and the rest print as "#" and the number.
    if (v < 32) return EnumName(v, names::kProcessorFamilies);
    switch (v) {
        case 120: return "Transmeta Crusoe TM5000";
        case 176: return "Pentium III Xeon";
        case 177: return "Pentium III SpeedStep";
        case 178: return "Pentium 4";
        case 179: return "Intel Xeon";
        default: return Signed("#%ld", v);
    }
}

std::string FormatVoltage(const std::uint8_t* field, std::uint16_t) {
    const std::uint8_t v = field[0];
    // Bit 7 selects between two readings of the byte. When set, the low seven bits are tenths of a
    // volt, so 0xA1 is 33 tenths, "Currently 3.3V". When clear, the low bits are flags, so 0x03
    // gives "Supports 5V 3.3V".
    if (v & 0x80u) {
        const int tenths = v & 0x7F;
        char text[32];
        std::snprintf(text, sizeof text, "Currently %d.%dV", tenths / 10, tenths % 10);
        return text;
    }
    if (v == 0) return "Unknown";
    std::string text = "Supports";
    if (v & 0x01u) text += " 5V";
    if (v & 0x02u) text += " 3.3V";
    if (v & 0x04u) text += " 2.9V";
    return text;
}

std::string FormatProcessorStatus(const std::uint8_t* field, std::uint16_t) {
    // Bit 6 is the populated flag and the six bits sharing the rest of the mask index the state
    // table.
    return std::string((field[0] & 0x40u) ? "Populated, " : "Unpopulated, ") +
           EnumName(field[0] & 0x3Fu, names::kProcessorStates);
}

std::string FormatMaxModuleSize(const std::uint8_t* field, std::uint16_t) {
    const std::uint8_t v = field[0];
    // The value is a power of two, so 5 gives "32 MB". The upper bound keeps the shift within 32
    // bits.
    if (v >= 1 && v <= 31) return Printf("%lu MB", 1u << v);
    return Printf("UNDEF#%lu", v);
}

std::string FormatBankConnections(const std::uint8_t* field, std::uint16_t) {
    const std::uint8_t v = field[0];
    // Must precede the nibble tests, which would otherwise print "RAS 15". A nibble of 15 means no
    // connection: 0x1F gives "RAS 1", 0xF2 "RAS 2" and 0x12 "RAS 1, RAS 2".
    if (v == 0xFF) return "None";
    const int high = v >> 4;
    const int low = v & 0x0F;
    char text[32];
    if (low == 15) {
        std::snprintf(text, sizeof text, "RAS %d", high);
    } else if (high == 15) {
        std::snprintf(text, sizeof text, "RAS %d", low);
    } else {
        std::snprintf(text, sizeof text, "RAS %d, RAS %d", high, low);
    }
    return text;
}

std::string FormatModuleSize(const std::uint8_t* field, std::uint16_t) {
    const std::uint8_t v = field[0];
    // The special codes are compared without bit 7, so the bank flag does not affect them. They
    // must be tested before the range check, which would catch them too.
    const int s = v & 0x7F;
    if (s == 0x7D) return "Not determinable";
    if (s == 0x7E) return "Installed but not enabled";
    if (s == 0x7F) return "Not installed";
    // Limits the shift below to 19. The whole byte is printed, bank flag included: 0x94 gives
    // "UNDEF#148".
    if (s >= 20) return Signed("UNDEF#%ld", v);
    char text[48];
    // For 0x83 the exponent is 3 and the flag is set, giving "8 MB, Double Bank".
    std::snprintf(text, sizeof text, "%d MB, %s Bank", 1 << s, (v & 0x80u) ? "Double" : "Single");
    return text;
}

std::string FormatCacheConfiguration(const std::uint8_t* field, std::uint16_t) {
    static constexpr const char* kModes[] = {"Write-Through", "Write-Back", "Mode Varies", "Mode Unknown"};
    static constexpr const char* kLocations[] = {"Internal", "External", "Location Reserved", "Location Unknown"};
    const std::uint32_t v = ReadValue(field, 2);
    char text[96];
    // The two-bit masks keep both indexes within the four-entry arrays. The level is stored less
    // one. For example, 0x0180 gives "|Level 1|Write-Back|Not Socketed|Internal|Enabled|".
    std::snprintf(text, sizeof text, "|Level %d|%s|%sSocketed|%s|%s|", static_cast<int>(v & 7u) + 1,
                  kModes[(v >> 8) & 3u], (v & 0x08u) ? "" : "Not ", kLocations[(v >> 5) & 3u],
                  (v & 0x80u) ? "Enabled" : "Disabled");
    return text;
}

std::string FormatCacheSize(const std::uint8_t* field, std::uint16_t) {
    const std::uint32_t v = ReadValue(field, 2);
    if (v == 0) return "None Installed";
    std::uint32_t size = v & 0x7FFFu;
    // Bit 15 switches the unit from 1 KB to 64 KB: 0x0200 is "512 KB", 0x8010 is 16 units, "1024
    // KB".
    if (v & 0x8000u) size *= 64;
    return Printf("%u KB", size);
}

std::string FormatOnBoardDeviceType(const std::uint8_t* field, std::uint16_t) {
    return EnumName(field[0] & 0x7Fu, names::kOnBoardDeviceTypes) + ((field[0] & 0x80u) ? ", Enabled" : ", Disabled");
}

std::string FormatDeviceSize(const std::uint8_t* field, std::uint16_t) {
    const std::uint32_t v = ReadValue(field, 2);
    if (v == 0) return "Not Installed";
    // Tested before the unit bit, as 0xFFFF would otherwise read as "32767 KB".
    if (v == 0xFFFF) return "Unknown";
    // Here bit 15 selects the smaller unit: 0x0200 is "512 MB" and 0x8200 is "512 KB".
    return Printf((v & 0x8000u) ? "%u KB" : "%u MB", v & 0x7FFFu);
}

std::string FormatPointingInterface(const std::uint8_t* field, std::uint16_t) {
    switch (field[0]) {
        case 0xA0: return "Bus DB-9";
        case 0xA1: return "Bus Micro-DIN";
        case 0xA2: return "USB";
        default: return EnumName(field[0], names::kPointingDeviceInterfaces);
    }
}

std::string FormatProbeLocationStatus(const std::uint8_t* field, std::uint16_t) {
    return ProbeLike(field[0], names::kProbeLocations);
}

std::string FormatCoolingTypeStatus(const std::uint8_t* field, std::uint16_t) {
    return ProbeLike(field[0], names::kCoolingDeviceTypes);
}

std::string FormatField(const FieldDescriptor& f, const std::uint8_t* bytes, const StringTable& strings) {
    switch (f.kind) {
        case FieldKind::kString: return FormatString(bytes[0], strings);
        case FieldKind::kNumber: return FormatNumber(bytes, f.width, f.format);
        case FieldKind::kHexWords: return FormatHexWords(bytes, f.width, f.second, f.format);
        case FieldKind::kEnumeration: return FormatEnumeration(bytes, f.width, *f.table);
        case FieldKind::kBitList: return FormatBitList(bytes, f.width, *f.table);
        case FieldKind::kRomSize: return FormatRomSize(bytes, f.width);
        case FieldKind::kChassisType: return FormatChassisType(bytes, f.width);
        case FieldKind::kProcessorFamily: return FormatProcessorFamily(bytes, f.width);
        case FieldKind::kVoltage: return FormatVoltage(bytes, f.width);
        case FieldKind::kProcessorStatus: return FormatProcessorStatus(bytes, f.width);
        case FieldKind::kMaxModuleSize: return FormatMaxModuleSize(bytes, f.width);
        case FieldKind::kBankConnections: return FormatBankConnections(bytes, f.width);
        case FieldKind::kModuleSize: return FormatModuleSize(bytes, f.width);
        case FieldKind::kCacheConfiguration: return FormatCacheConfiguration(bytes, f.width);
        case FieldKind::kCacheSize: return FormatCacheSize(bytes, f.width);
        case FieldKind::kOnBoardDeviceType: return FormatOnBoardDeviceType(bytes, f.width);
        case FieldKind::kDeviceSize: return FormatDeviceSize(bytes, f.width);
        case FieldKind::kPointingInterface: return FormatPointingInterface(bytes, f.width);
        case FieldKind::kProbeLocationStatus: return FormatProbeLocationStatus(bytes, f.width);
        case FieldKind::kCoolingTypeStatus: return FormatCoolingTypeStatus(bytes, f.width);
        case FieldKind::kCountAndStrings: return FormatCountAndStrings(bytes[0], strings);
        case FieldKind::kRevision: return FormatRevision(bytes);
        case FieldKind::kTransferSpeed: return FormatTransferSpeed(bytes);
        case FieldKind::kMillivolts: return FormatMillivolts(bytes);
        case FieldKind::kRank: return FormatRank(bytes);
        case FieldKind::kMegabytes: return FormatMegabytes(bytes);
        case FieldKind::kByteSize: return FormatByteSize(bytes);
        case FieldKind::kJedecId: return FormatJedecId(bytes);
        case FieldKind::kProductId: return FormatProductId(bytes);
    }
    return {};
}

std::string FormatRevision(const std::uint8_t* field) {
    if (field[0] == 0xFF) return {};
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u", field[0], field[1]);
    return text;
}

std::string FormatTransferSpeed(const std::uint8_t* field) {
    const std::uint32_t v = ReadValue(field, 2);
    return v == 0 ? std::string("Unknown") : Printf("%u MT/s", v);
}

std::string FormatMillivolts(const std::uint8_t* field) {
    const std::uint32_t mv = ReadValue(field, 2);
    if (mv == 0) return "Unknown";
    char text[24];
    // Whole tenths keep one decimal ("1.2 V"); others as many as they need ("1.35 V").
    std::snprintf(text, sizeof text, mv % 100 ? "%g V" : "%.1f V", mv / 1000.0);
    return text;
}

std::string FormatRank(const std::uint8_t* field) {
    const std::uint32_t rank = field[0] & 0x0Fu;
    return rank == 0 ? std::string("Unknown") : Printf("%u", rank);
}

std::string FormatMegabytes(const std::uint8_t* field) { return Printf("%u MB", ReadValue(field, 4) & 0x7FFFFFFFu); }

std::string FormatByteSize(const std::uint8_t* field) {
    const std::uint64_t bytes = static_cast<std::uint64_t>(ReadValue(field, 4)) |
                                (static_cast<std::uint64_t>(ReadValue(field + 4, 4)) << 32);
    if (bytes == 0) return "None";
    if (bytes == ~0ull) return "Unknown";
    static constexpr const char* kUnits[] = {"bytes", "kB", "MB", "GB", "TB", "PB", "EB"};
    // Powers of 1024 from bytes to exabytes: the highest unit that is not zero, or the one
    // below it when that one is not zero either.
    std::uint32_t split[7];
    for (int i = 0; i < 7; ++i) split[i] = static_cast<std::uint32_t>((bytes >> (10 * i)) & 0x3FFu);
    int unit = 6;
    while (unit > 0 && split[unit] == 0) --unit;
    std::uint64_t amount = split[unit];
    if (unit > 0 && split[unit - 1] != 0) {
        --unit;
        amount = split[unit] + (static_cast<std::uint64_t>(split[unit + 1]) << 10);
    }
    char text[40];
    std::snprintf(text, sizeof text, "%llu %s", static_cast<unsigned long long>(amount), kUnits[unit]);
    return text;
}

std::string FormatJedecId(const std::uint8_t* field) {
    if (ReadValue(field, 2) == 0) return "Unknown";
    char text[32];
    std::snprintf(text, sizeof text, "Bank %u, Hex 0x%02X", (field[0] & 0x7Fu) + 1, field[1]);
    return text;
}

std::string FormatProductId(const std::uint8_t* field) {
    const std::uint32_t v = ReadValue(field, 2);
    return v == 0 ? std::string("Unknown") : Printf("0x%04X", v);
}

}  // namespace fnd::smbios
