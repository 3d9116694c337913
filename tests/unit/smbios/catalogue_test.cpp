// The catalogue through queries: every formatter at its boundary values, the fields at their
// offsets, the name tables' ends, and the query rules (names, instances, lengths).
#include <cctype>

#include <gtest/gtest.h>

#include "smbios/catalogue.h"
#include "smbios/smbios.h"
#include "smbios_support.h"

namespace fnd::test {
namespace {

using smbios::NameTable;

// One row of the field table: the value bytes go at the given offset of an otherwise zero
// structure of the given type, and a query by the two names must return the expected text. The
// type must be the number the catalogue ties to the structure name, or the query finds no such
// structure and returns empty text.
struct FieldCase {
    const char* structure;
    const char* field;
    std::uint8_t type;
    std::size_t offset;      // where the field's bytes are put
    // Bytes in memory order, low byte first for numbers: 78 05 is read as 0x0578 and prints as
    // 1400. Bytes after the value stay zero, so a row may give just the leading bytes of a wider
    // field, as the BIOS Language Reserved row does.
    Bytes value;
    // Values without a name keep their number in the text: 9 in a nine-entry enumeration gives ?9,
    // in decimal, while an unnamed bit appears as its mask in hex, so bit 5 past the five
    // supported speeds gives ?0020.
    const char* expected;
    std::vector<std::string> strings = {};
};

// One structure of `type` with a long formatted area holding `value` at `offset`.
Bytes StructureWith(std::uint8_t type, std::size_t offset, const Bytes& value, const std::vector<std::string>& strings,
                    std::size_t length = 0x60) {
    // The length includes the four header bytes (type, length byte, two-byte handle), which
    // Structure puts in front, so the default 0x60 leaves 0x5C bytes here.
    Bytes formatted(length - 4, 0);
    // Offsets count from the start of the structure, so offset 8 lands at index 4. An offset below
    // 4 wraps to a huge index, and a value may run past the length; at() throws in both cases
    // instead of writing outside the vector.
    for (std::size_t i = 0; i < value.size(); ++i) formatted.at(offset - 4 + i) = value[i];
    return Structure(type, 0x10, formatted, strings);
}

// Runs one query on a fresh table and string table, so no result depends on an earlier query. The
// answer is returned as a std::string because the table dies with this function. Structure and
// field may be null; two of the query cases pass null on purpose.
std::string Query(const Bytes& t, const char* structure, int instance, const char* field) {
    SmbiosTable table;
    // Assign has to come before index() is used, and the table must outlive the query, because
    // index entries are pointers into the table's data.
    table.Assign(t.data(), t.size());
    smbios::StringTable strings;
    return QuerySmbiosIndex(table.index(), structure, instance, field, &strings);
}

// googletest finds this through argument-dependent lookup, so it has to stay in the namespace of
// FieldCase. Without it a failing case is reported as a dump of the struct's raw bytes.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.structure << " / " << c.field << " -> " << c.expected; }

class Fields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(Fields, FormatTheFieldAtItsOffset) {
    const FieldCase& c = GetParam();
    // One structure and the end marker are enough: instance 1 is then the structure under test,
    // and no other structure can supply the answer.
    const Bytes t = Concat({StructureWith(c.type, c.offset, c.value, c.strings), EndOfTable()});
    EXPECT_EQ(Query(t, c.structure, 1, c.field), c.expected);
}

const std::vector<FieldCase> kFieldCases = {
    // Strings: 0 is none, a number past the set shows itself, up to 64 looked up.
    {"BIOS", "Vendor", 0, 4, {1}, "Phoenix", {"Phoenix", "A05"}},
    {"BIOS", "Version", 0, 5, {2}, "A05", {"Phoenix", "A05"}},
    {"BIOS", "Vendor", 0, 4, {0}, "", {"Phoenix"}},
    {"BIOS", "Release Date", 0, 8, {3}, "(S#3?)", {"A", "B"}},
    {"BIOS", "Release Date", 0, 8, {64}, "(S#64?)", {"A"}},
    {"BIOS", "Release Date", 0, 8, {200}, "(S#200?)", {"A"}},
    {"System", "Serial Number", 1, 7, {1}, "", {}},  // string 1 of an empty set is the empty text
    // Numbers with their formats.
    {"BIOS", "Segment Address", 0, 6, {0x00, 0xE0}, "E000"},
    {"BIOS", "OEM Characteristics", 0, 14, {0x0D, 0xF0, 0xAD, 0x0B}, "0BADF00D"},
    {"Physical Memory Array", "Max Capacity (KB)", 16, 7, {0xFF, 0xFF, 0xFF, 0xFF}, "4294967295"},
    {"Physical Memory Array", "Number Of Devices", 16, 13, {0x04, 0x00}, "4"},
    {"OOB Remote Access", "Connections", 30, 5, {0xAB}, "ab"},
    {"BIOS Language", "Installable Languages", 13, 4, {0x0A}, "A"},
    {"Processor", "Current Speed (MHz)", 4, 22, {0x78, 0x05}, "1400"},
    {"Processor", "External Clock (MHz)", 4, 18, {0x85, 0x00}, "133"},
    {"System Event Log", "Log Change Token", 15, 12, {0x01, 0x00, 0x00, 0x00}, "00000001"},
    {"Temperature Probe", "Nominal Value", 28, 20, {0x34, 0x12}, "4660"},
    {"Group Association", "Item Handle 8", 14, 27, {0xCD, 0xAB}, "ABCD"},
    {"Memory Device Mapped Address", "Interleaved Data Depth", 20, 18, {7}, "7"},
    // Hex words.
    {"System", "UUID", 1, 8, {0x3D, 0x12, 0x19, 0xC7, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xAA, 0xFF},
     "3d1219c700010203040506070809aaff"},
    {"Processor", "Processor ID", 4, 8, {1, 2, 3, 4, 5, 6, 7, 8}, "0403020108070605"},
    {"System Power Controls", "Next Scheduled Power-on", 25, 4, {1, 2, 3, 0x0A, 0x0B}, "0102030A0B"},
    {"64-bit Memory Error", "Memory Array Error Address", 33, 11, {1, 0, 0, 0, 0xEF, 0xBE, 0xAD, 0xDE},
     "00000001DEADBEEF"},
    {"BIOS Language", "Reserved", 13, 6, {0xFF}, "FF0000000000000000000000000000"},
    // Enumerations: first and last named entries, the value just past the table, unnamed 0.
    {"System", "Wakeup Type", 1, 24, {0}, "Reserved"},
    {"System", "Wakeup Type", 1, 24, {8}, "AC Power Restored"},
    {"System", "Wakeup Type", 1, 24, {9}, "?9"},
    {"Port Connector", "Internal Connector Type", 8, 5, {0}, "None"},
    {"Port Connector", "External Connector Type", 8, 7, {33}, "1394"},
    {"Port Connector", "Port Type", 8, 8, {0xFF}, "?255"},
    {"System Slot", "Slot Type", 9, 5, {0}, "?0"},
    {"System Slot", "Slot Type", 9, 5, {18}, "PCI-X"},
    {"System Boot", "Boot Status", 32, 10, {8}, "Watchdog reboot"},
    {"Memory Device", "Form Factor", 17, 14, {13}, "SODIMM"},
    {"Memory Device", "Memory Type", 17, 18, {18}, "?18"},
    {"Chassis", "Security Status", 3, 12, {5}, "External Interface Enabled"},
    // Bit lists.
    {"BIOS", "Characteristics", 0, 10, {0, 0, 0, 0}, ""},
    {"BIOS", "Characteristics", 0, 10, {0x88, 0, 0, 0}, "Unsupported|PCI"},
    {"BIOS", "Characteristics", 0, 10, {0x90, 0x02, 0, 0}, "ISA|PCI|Plug and Play"},
    {"BIOS", "Characteristics", 0, 10, {0x03, 0, 0, 0x80}, "?0001|?0002|NEC PC-98"},
    {"BIOS", "Extended 2", 0, 19, {0x03}, "BIOS Boot Spec|?0002"},
    {"BIOS", "Extended 1", 0, 18, {0x81}, "ACPI|Smart Battery"},
    {"Memory Device", "Type Detail", 17, 19, {0x80, 0x30}, "Synchronous|Non-volatile|?2000"},
    {"Memory Controller", "Supported Speeds", 5, 9, {0x30, 0x00}, "50ns|?0020"},
    {"Memory Module", "Current Memory Type", 6, 7, {0x01, 0x0C}, "Other|SDRAM|?0800"},
    {"System Slot", "Slot Characteristics 2", 9, 12, {0x03}, "PME#|Hot-plug"},
    // ROM size.
    {"BIOS", "ROM Size", 0, 9, {0}, "64 KB"},
    {"BIOS", "ROM Size", 0, 9, {0xFF}, "16384 KB"},
    // Chassis type.
    {"Chassis", "Chassis Type", 3, 5, {0x03}, "Desktop"},
    {"Chassis", "Chassis Type", 3, 5, {0x83}, "Desktop, Lockable"},
    {"Chassis", "Chassis Type", 3, 5, {0x18}, "Sealed-case PC"},
    {"Chassis", "Chassis Type", 3, 5, {0x19}, "?25"},
    {"Chassis", "Chassis Type", 3, 5, {0x80}, "?0, Lockable"},
    // Processor family.
    {"Processor", "Processor Family", 4, 6, {0x00}, "?0"},
    {"Processor", "Processor Family", 4, 6, {0x01}, "Other"},
    {"Processor", "Processor Family", 4, 6, {0x14}, "#20"},
    {"Processor", "Processor Family", 4, 6, {0x1F}, "AMD K6-2+"},
    {"Processor", "Processor Family", 4, 6, {0x20}, "#32"},
    {"Processor", "Processor Family", 4, 6, {0x50}, "#80"},
    {"Processor", "Processor Family", 4, 6, {120}, "Transmeta Crusoe TM5000"},
    {"Processor", "Processor Family", 4, 6, {176}, "Pentium III Xeon"},
    {"Processor", "Processor Family", 4, 6, {177}, "Pentium III SpeedStep"},
    {"Processor", "Processor Family", 4, 6, {0xB2}, "Pentium 4"},
    {"Processor", "Processor Family", 4, 6, {179}, "Intel Xeon"},
    {"Processor", "Processor Family", 4, 6, {0xFF}, "#255"},
    // Voltage.
    {"Processor", "Voltage", 4, 17, {0x8C}, "Currently 1.2V"},
    {"Processor", "Voltage", 4, 17, {0x80}, "Currently 0.0V"},
    {"Processor", "Voltage", 4, 17, {0xFF}, "Currently 12.7V"},
    {"Processor", "Voltage", 4, 17, {0x00}, "Unknown"},
    {"Processor", "Voltage", 4, 17, {0x03}, "Supports 5V 3.3V"},
    {"Processor", "Voltage", 4, 17, {0x07}, "Supports 5V 3.3V 2.9V"},
    {"Processor", "Voltage", 4, 17, {0x08}, "Supports"},
    {"Memory Controller", "Memory Module Voltage", 5, 13, {0x04}, "Supports 2.9V"},
    // Processor status.
    {"Processor", "Status", 4, 24, {0x41}, "Populated, Enabled"},
    {"Processor", "Status", 4, 24, {0x00}, "Unpopulated, Unknown"},
    {"Processor", "Status", 4, 24, {0x47}, "Populated, Other"},
    {"Processor", "Status", 4, 24, {0x88}, "Unpopulated, ?8"},
    // Maximum module size.
    {"Memory Controller", "Max Memory Module Size", 5, 8, {0}, "UNDEF#0"},
    {"Memory Controller", "Max Memory Module Size", 5, 8, {1}, "2 MB"},
    {"Memory Controller", "Max Memory Module Size", 5, 8, {31}, "2147483648 MB"},
    {"Memory Controller", "Max Memory Module Size", 5, 8, {32}, "UNDEF#32"},
    // Bank connections.
    {"Memory Module", "Bank Connections", 6, 5, {0xFF}, "None"},
    {"Memory Module", "Bank Connections", 6, 5, {0x0F}, "RAS 0"},
    {"Memory Module", "Bank Connections", 6, 5, {0xF2}, "RAS 2"},
    {"Memory Module", "Bank Connections", 6, 5, {0xFE}, "RAS 14"},
    {"Memory Module", "Bank Connections", 6, 5, {0x12}, "RAS 1, RAS 2"},
    // Module size.
    {"Memory Module", "Installed Size", 6, 9, {0x87}, "128 MB, Double Bank"},
    {"Memory Module", "Installed Size", 6, 9, {0x07}, "128 MB, Single Bank"},
    {"Memory Module", "Installed Size", 6, 9, {0x00}, "1 MB, Single Bank"},
    {"Memory Module", "Installed Size", 6, 9, {0x13}, "524288 MB, Single Bank"},
    {"Memory Module", "Installed Size", 6, 9, {0x14}, "UNDEF#20"},
    {"Memory Module", "Installed Size", 6, 9, {0x15}, "UNDEF#21"},
    {"Memory Module", "Installed Size", 6, 9, {0x94}, "UNDEF#148"},
    {"Memory Module", "Installed Size", 6, 9, {0x7D}, "Not determinable"},
    {"Memory Module", "Installed Size", 6, 9, {0xFE}, "Installed but not enabled"},
    {"Memory Module", "Enabled Size", 6, 10, {0x7F}, "Not installed"},
    // Cache configuration and sizes.
    {"Cache", "Cache Configuration", 7, 5, {0x80, 0x01}, "|Level 1|Write-Back|Not Socketed|Internal|Enabled|"},
    {"Cache", "Cache Configuration", 7, 5, {0x7F, 0x03}, "|Level 8|Mode Unknown|Socketed|Location Unknown|Disabled|"},
    {"Cache", "Cache Configuration", 7, 5, {0x21, 0x02}, "|Level 2|Mode Varies|Not Socketed|External|Disabled|"},
    {"Cache", "Installed Size", 7, 9, {0x04, 0x80}, "256 KB"},
    {"Cache", "Installed Size", 7, 9, {0x00, 0x00}, "None Installed"},
    {"Cache", "Installed Size", 7, 9, {0x00, 0x80}, "0 KB"},
    {"Cache", "Max Cache Size", 7, 7, {0xFF, 0x7F}, "32767 KB"},
    {"Cache", "Max Cache Size", 7, 7, {0xFF, 0xFF}, "2097088 KB"},
    {"Cache", "Associativity", 7, 18, {6}, "Fully Associative"},
    // On-board devices.
    {"On Board Device", "Device Type 1", 10, 4, {0x83}, "Video, Enabled"},
    {"On Board Device", "Device Type 1", 10, 4, {0x07}, "Sound, Disabled"},
    {"On Board Device", "Device Type 8", 10, 18, {0x88}, "?8, Enabled"},
    {"On Board Device", "Device Description 8", 10, 19, {1}, "LAN", {"LAN"}},
    // Memory device size.
    {"Memory Device", "Size", 17, 12, {0x00, 0x82}, "512 KB"},
    {"Memory Device", "Size", 17, 12, {0x00, 0x02}, "512 MB"},
    {"Memory Device", "Size", 17, 12, {0xFF, 0xFF}, "Unknown"},
    {"Memory Device", "Size", 17, 12, {0x00, 0x00}, "Not Installed"},
    {"Memory Device", "Size", 17, 12, {0xFF, 0x7F}, "32767 MB"},
    {"Memory Device", "Size", 17, 12, {0x00, 0x80}, "0 KB"},
    {"Memory Device", "Part Number", 17, 26, {2}, "M378", {"A", "M378"}},
    // Pointing device interface.
    {"Built-In Pointing Device", "Interface", 21, 5, {0xA0}, "Bus DB-9"},
    {"Built-In Pointing Device", "Interface", 21, 5, {0xA1}, "Bus Micro-DIN"},
    {"Built-In Pointing Device", "Interface", 21, 5, {0xA2}, "USB"},
    {"Built-In Pointing Device", "Interface", 21, 5, {0xA3}, "?163"},
    {"Built-In Pointing Device", "Interface", 21, 5, {8}, "ADB"},
    {"Built-In Pointing Device", "Interface", 21, 5, {9}, "?9"},
    // Probes and cooling devices.
    {"Temperature Probe", "Location and Status", 28, 5, {0x67}, "Motherboard, OK"},
    {"Voltage Probe", "Location and Status", 26, 5, {0xFF}, "?31, ?7"},
    {"Current Probe", "Location and Status", 29, 5, {0xCB}, "Add-in card, Non-recoverable"},
    {"Cooling Device", "Device Type and Status", 27, 6, {0x63}, "Fan, OK"},
    {"Cooling Device", "Device Type and Status", 27, 6, {0x0B}, "Passive cooling, ?0"},
    {"Cooling Device", "Nominal Speed", 27, 12, {0x10, 0x27}, "10000"},
    // Count and strings.
    {"OEM String", "Count/Strings", 11, 4, {2}, "2\nA\nB\n", {"A", "B"}},
    {"System Configuration", "Count/Strings", 12, 4, {0}, "0\n\n"},
    {"Management Device", "Address", 34, 6, {0x78, 0x56, 0x34, 0x12}, "12345678"},
    {"Portable Battery", "OEM Specific Data", 22, 22, {1, 0, 0, 0}, "00000001"},
    {"Portable Battery", "SBDS Device Chemistry", 22, 20, {1}, "LiP", {"LiP"}},
    {"System Reset", "Timeout", 23, 11, {0xFF, 0xFF}, "65535"},
    {"Hardware Security", "Hardware Security Settings", 24, 4, {0x5A}, "5A"},
    {"BIS Entry Point", "BIS Data", 31, 4, {0x0C}, "0C"},
    {"32-bit Memory Error", "Error Resolution", 18, 19, {0, 0, 0, 0x80}, "80000000"},
    {"Memory Array Mapped Address", "Partition Width", 19, 14, {2}, "2"},
    // Fields of SMBIOS 2.4 and later, as the independent decoder prints them.
    {"BIOS", "BIOS Revision", 0, 0x14, {5, 17}, "5.17"},
    {"BIOS", "Firmware Revision", 0, 0x16, {0xFF, 0xFF}, ""},
    {"System", "SKU Number", 1, 0x19, {1}, "SKU1", {"SKU1"}},
    {"System", "Family", 1, 0x1A, {2}, "Laptop", {"SKU1", "Laptop"}},
    {"Processor", "Part Number", 4, 0x22, {1}, "PN-7", {"PN-7"}},
    {"Processor", "Core Count", 4, 0x23, {12}, "12"},
    {"Processor", "Thread Count", 4, 0x25, {24}, "24"},
    {"Processor", "Characteristics", 4, 0x26, {0xFC, 0x00},
     "64-bit capable|Multi-Core|Hardware Thread|Execute Protection|Enhanced Virtualization|Power/Performance Control"},
    {"Processor", "Processor Family 2", 4, 0x28, {0x00, 0x01}, "256"},
    {"Processor", "Core Count 2", 4, 0x2A, {0x00, 0x01}, "256"},
    {"Processor", "Thread Enabled", 4, 0x30, {0x00, 0x02}, "512"},
    {"Memory Device", "Rank", 17, 0x1B, {0xF2}, "2"},
    {"Memory Device", "Rank", 17, 0x1B, {0x00}, "Unknown"},
    {"Memory Device", "Extended Size", 17, 0x1C, {0x00, 0x00, 0x01, 0x80}, "65536 MB"},
    {"Memory Device", "Configured Memory Speed", 17, 0x20, {0x80, 0x0C}, "3200 MT/s"},
    {"Memory Device", "Configured Memory Speed", 17, 0x20, {0, 0}, "Unknown"},
    {"Memory Device", "Minimum Voltage", 17, 0x22, {0x46, 0x05}, "1.35 V"},
    {"Memory Device", "Maximum Voltage", 17, 0x24, {0, 0}, "Unknown"},
    {"Memory Device", "Configured Voltage", 17, 0x26, {0xB0, 0x04}, "1.2 V"},
    {"Memory Device", "Memory Technology", 17, 0x28, {3}, "DRAM"},
    {"Memory Device", "Memory Operating Mode Capability", 17, 0x29, {0x08, 0x00}, "Volatile memory"},
    {"Memory Device", "Firmware Version", 17, 0x2B, {1}, "FW1", {"FW1"}},
    {"Memory Device", "Module Manufacturer ID", 17, 0x2C, {0x01, 0x98}, "Bank 2, Hex 0x98"},
    {"Memory Device", "Module Product ID", 17, 0x2E, {0, 0}, "Unknown"},
    {"Memory Device", "Memory Subsystem Controller Product ID", 17, 0x32, {0x34, 0x12}, "0x1234"},
    {"Memory Device", "Non-Volatile Size", 17, 0x34, {0, 0, 0x18, 0, 0, 0, 0, 0}, "1536 kB"},
    {"Memory Device", "Volatile Size", 17, 0x3C, {0, 0, 0, 0, 4, 0, 0, 0}, "16 GB"},
    {"Memory Device", "Cache Size", 17, 0x44, {0, 0, 0, 0, 0, 0, 0, 0}, "None"},
    {"Memory Device", "Logical Size", 17, 0x4C, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "Unknown"},
    {"Memory Device", "Extended Speed", 17, 0x54, {0x40, 0x1F, 0, 0}, "8000"},
};

// Named by structure and field, with the case's place in the table (a field has several cases).
INSTANTIATE_TEST_SUITE_P(Catalogue, Fields, ::testing::ValuesIn(kFieldCases), [](const auto& info) {
    std::string name = std::string(info.param.structure) + "_" + info.param.field;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name + "_" + std::to_string(info.index);
});

// The count-and-strings text is as long as its content needs.
TEST(SmbiosCountAndStrings, LongStringSetsAreNotCut) {
    std::vector<std::string> strings;
    // Forty strings of 60 characters make the expected text 3 + 40 * 61 = 2443 characters long,
    // which a small fixed buffer would cut. Neighbouring strings use different letters, so a
    // dropped or swapped neighbour shows up.
    for (int i = 0; i < 40; ++i) strings.push_back(std::string(60, static_cast<char>('a' + i % 26)));
    // Length 5 is the header plus the count byte at offset 4, the shortest structure that still
    // holds the field. The count byte must match the number of strings made above.
    const Bytes t = Concat({StructureWith(11, 4, {40}, strings, 5), EndOfTable()});
    std::string expected = "40\n";
    for (const std::string& s : strings) expected += s + "\n";
    EXPECT_EQ(Query(t, "OEM String", 1, "Count/Strings"), expected);
}

// One query against the shared processor table. An empty expected text covers a missing structure,
// a missing field and a null name alike, since the query gives the same answer for them.
struct QueryCase {
    const char* name;
    const char* structure;
    int instance;
    const char* field;
    const char* expected;
};

class Queries : public ::testing::TestWithParam<QueryCase> {};

// Two processors (speeds 1400 and 2000), the first with formatted length 0x1A, and a BIOS.
const Bytes kTwoProcessors = Concat({
    Structure(0, 0, Formatted(0x13, {{4, 1}}), {"Phoenix"}),
    Structure(4, 4, Formatted(0x1A, {{22, 0x78}, {23, 0x05}, {24, 0x41}})),
    Structure(4, 5, Formatted(0x23, {{22, 0xD0}, {23, 0x07}, {32, 1}}), {"SN-2"}),
    EndOfTable(),
});

// The instance counts structures of the named type, not positions in the table: processor 1 is the
// second structure, behind the BIOS. The different speeds, 78 05 for 1400 and D0 07 for 2000, show
// which processor answered.
TEST_P(Queries, Answer) {
    const QueryCase& c = GetParam();
    EXPECT_EQ(Query(kTwoProcessors, c.structure, c.instance, c.field), c.expected);
}

// The first processor is 0x1A bytes long, so its last byte is at offset 25. Processor Upgrade
// still fits there and its zero byte prints as ?0, while L1 Cache Handle, the next field, lies
// outside and gives empty text although its name is known. The second processor is 0x23 long and
// holds string number 1 at offset 32, so its serial number is found.
INSTANTIATE_TEST_SUITE_P(
    Rules, Queries,
    ::testing::Values(QueryCase{"ExactNames", "Processor", 1, "Current Speed (MHz)", "1400"},
                      QueryCase{"CaseIgnored", "processor", 1, "current speed (mhz)", "1400"},
                      QueryCase{"UpperCase", "PROCESSOR", 2, "CURRENT SPEED (MHZ)", "2000"},
                      QueryCase{"InstanceZeroIsTheFirst", "Processor", 0, "Current Speed (MHz)", "1400"},
                      QueryCase{"NegativeInstanceIsTheFirst", "Processor", -5, "Current Speed (MHz)", "1400"},
                      QueryCase{"SecondInstance", "Processor", 2, "Serial Number", "SN-2"},
                      QueryCase{"PastTheLastInstance", "Processor", 3, "Current Speed (MHz)", ""},
                      QueryCase{"FieldBeyondFormattedLength", "Processor", 1, "Serial Number", ""},
                      QueryCase{"LaterFieldsToo", "Processor", 1, "Asset Tag", ""},
                      QueryCase{"LastFieldInside", "Processor", 1, "Processor Upgrade", "?0"},
                      QueryCase{"FirstFieldOutside", "Processor", 1, "L1 Cache Handle", ""},
                      QueryCase{"UnknownStructure", "Processors", 1, "Status", ""},
                      QueryCase{"UnknownField", "Processor", 1, "Speed", ""},
                      QueryCase{"PrefixIsNotAName", "Processor", 1, "Current Speed", ""},
                      QueryCase{"TypeNotInTable", "Cache", 1, "Installed Size", ""},
                      QueryCase{"NullStructure", nullptr, 1, "Status", ""},
                      QueryCase{"NullField", "Processor", 1, nullptr, ""},
                      QueryCase{"EmptyNames", "", 1, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Each type's original fields come first; the fields newer versions added follow them.
TEST(SmbiosCatalogue, NamesTypes0To34WithTheirFieldCounts) {
    static constexpr int kFieldCounts[] = {9, 6, 4, 10, 17, 9, 7, 10, 5, 8, 16, 1, 1, 4, 17, 6, 6, 16,
                                           7, 4, 7, 3,  15, 5, 1, 1, 9, 5, 9, 9,  2, 1, 3, 7, 4};
    static constexpr int kNewerCounts[] = {3, 2, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 19,
                                           0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < smbios::kCatalogueSize; ++i) {
        const smbios::StructureDescriptor& s = smbios::kSmbiosCatalogue[i];
        EXPECT_EQ(s.type, i);
        EXPECT_EQ(s.fieldCount, kFieldCounts[i] + kNewerCounts[i]) << s.name;
        for (int f = 0; f < s.fieldCount; ++f) EXPECT_EQ(s.fields[f].whole, f >= kFieldCounts[i]) << s.fields[f].name;
        EXPECT_EQ(smbios::FindStructure(smbios::kSmbiosCatalogue[i].name), &smbios::kSmbiosCatalogue[i]);
    }
}

// Sizes whose code says "see the extended field" follow that field where the structure holds
// it; a newer field the formatted area cuts short is not there.
TEST(SmbiosCatalogue, ExtendedSizesAndCutFields) {
    auto with = [](std::uint8_t type, std::size_t length, std::initializer_list<std::pair<std::size_t, Bytes>> puts) {
        Bytes formatted(length - 4, 0);
        for (const auto& [offset, value] : puts)
            for (std::size_t i = 0; i < value.size(); ++i) formatted.at(offset - 4 + i) = value[i];
        return Concat({Structure(type, 0x10, formatted, {}), EndOfTable()});
    };
    const struct {
        const char* name;
        Bytes table;
        const char* structure;
        const char* field;
        const char* expected;
    } cases[] = {
        {"64 GB module", with(17, 0x22, {{12, {0xFF, 0x7F}}, {0x1C, {0x00, 0x00, 0x01, 0x00}}}), "Memory Device", "Size",
         "65536 MB"},
        {"module without the extended size", with(17, 0x1C, {{12, {0xFF, 0x7F}}}), "Memory Device", "Size", "32767 MB"},
        {"module below 32 GB", with(17, 0x22, {{12, {0x00, 0x40}}, {0x1C, {0x00, 0x40, 0, 0}}}), "Memory Device",
         "Size", "16384 MB"},
        {"32 MB firmware", with(0, 0x1A, {{9, {0xFF}}, {0x18, {0x20, 0x00}}}), "BIOS", "ROM Size", "32768 KB"},
        {"1 GB firmware", with(0, 0x1A, {{9, {0xFF}}, {0x18, {0x01, 0x40}}}), "BIOS", "ROM Size", "1048576 KB"},
        {"firmware without the extended size", with(0, 0x18, {{9, {0xFF}}}), "BIOS", "ROM Size", "16384 KB"},
        {"4 TB array", with(16, 0x17, {{7, {0, 0, 0, 0x80}}, {0x0F, {0, 0, 0, 0, 0, 0x04, 0, 0}}}),
         "Physical Memory Array", "Max Capacity (KB)", "4294967296"},
        {"cut two-byte core count", with(4, 0x2B, {{0x2A, {0x01}}}), "Processor", "Core Count 2", ""},
        {"cut voltage", with(17, 0x23, {{0x22, {0xB0}}}), "Memory Device", "Minimum Voltage", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Query(c.table, c.structure, 1, c.field), c.expected) << c.name;
}

// What one name table must hold. The count and the last name together catch a name lost or added
// in the middle, which would change the one or shift the other.
struct TableCase {
    const char* name;
    const NameTable& table;
    // Includes an unnamed entry 0, so the highest valid index is count - 1. It must stay below
    // 256, because the test stores it in one byte.
    int count;
    const char* first;  // null: entry 0 has no name
    const char* last;
};

class NameTables : public ::testing::TestWithParam<TableCase> {};

TEST_P(NameTables, FirstLastAndMissingEntries) {
    const TableCase& c = GetParam();
    // Ends the test on a wrong count, since the checks below use the expected count as an index
    // and would then report misleading failures.
    ASSERT_EQ(c.table.count, c.count);
    // Tables numbered from 1 keep a null entry 0, so a value serves as the index without
    // subtracting. The null is also what makes value 0 print as ?0 in an enumeration and bit 0 as
    // ?0001 in a bit list.
    if (c.first) {
        EXPECT_STREQ(c.table.At(0), c.first);
    } else {
        EXPECT_EQ(c.table.At(0), nullptr);
    }
    EXPECT_STREQ(c.table.At(static_cast<std::uint32_t>(c.count - 1)), c.last);
    EXPECT_EQ(c.table.At(static_cast<std::uint32_t>(c.count)), nullptr);
    // The formatter takes a pointer and a width in bytes, so the count is copied into a one-byte
    // variable whose address can be passed.
    const std::uint8_t past = static_cast<std::uint8_t>(c.count);
    // The first value past the table falls back to its decimal number: the 25-entry chassis table
    // gives ?25. Tables that serve bit lists take the same path here, since it is the end of the
    // table that is tested.
    EXPECT_EQ(smbios::FormatEnumeration(&past, 1, c.table), "?" + std::to_string(c.count));
}

namespace n = smbios::names;
// A count is the highest named value plus one: the last chassis type is 0x18, so that table has 25
// entries. For bit lists the index is a bit number, so SDRAM, last of 11 module memory types, is
// bit 10. The processor family table ends at 31; higher families with a name, such as 120, do not
// come from it and are covered by rows in kFieldCases.
INSTANTIATE_TEST_SUITE_P(
    All, NameTables,
    ::testing::Values(
        TableCase{"BiosCharacteristics", n::kBiosCharacteristics, 32, nullptr, "NEC PC-98"},
        TableCase{"BiosExtension1", n::kBiosExtension1, 8, "ACPI", "Smart Battery"},
        TableCase{"BiosExtension2", n::kBiosExtension2, 1, "BIOS Boot Spec", "BIOS Boot Spec"},
        TableCase{"WakeUpTypes", n::kWakeUpTypes, 9, "Reserved", "AC Power Restored"},
        TableCase{"ChassisStates", n::kChassisStates, 7, nullptr, "Non-recoverable"},
        TableCase{"ChassisSecurityStates", n::kChassisSecurityStates, 6, nullptr, "External Interface Enabled"},
        TableCase{"ProcessorTypes", n::kProcessorTypes, 7, nullptr, "Video"},
        TableCase{"ProcessorUpgrades", n::kProcessorUpgrades, 16, nullptr, "Socket 478"},
        TableCase{"ErrorDetectingMethods", n::kErrorDetectingMethods, 8, nullptr, "128-bit ECC"},
        TableCase{"ErrorCorrectingCapabilities", n::kErrorCorrectingCapabilities, 7, nullptr, "Error Scrubbing"},
        TableCase{"Interleaves", n::kInterleaves, 8, nullptr, "16-Way"},
        TableCase{"MemorySpeeds", n::kMemorySpeeds, 5, "Other", "50ns"},
        TableCase{"ModuleMemoryTypes", n::kModuleMemoryTypes, 11, "Other", "SDRAM"},
        TableCase{"SramTypes", n::kSramTypes, 7, "Other", "Asynchronous"},
        TableCase{"CacheErrorCorrectionTypes", n::kCacheErrorCorrectionTypes, 7, nullptr, "Multi-bit ECC"},
        TableCase{"CacheTypes", n::kCacheTypes, 6, nullptr, "Unified"},
        TableCase{"CacheAssociativities", n::kCacheAssociativities, 7, nullptr, "Fully Associative"},
        TableCase{"ConnectorTypes", n::kConnectorTypes, 34, "None", "1394"},
        TableCase{"PortTypes", n::kPortTypes, 32, "None", "Network"},
        TableCase{"SlotTypes", n::kSlotTypes, 19, nullptr, "PCI-X"},
        TableCase{"SlotDataBusWidths", n::kSlotDataBusWidths, 8, nullptr, "128 bit"},
        TableCase{"SlotUsages", n::kSlotUsages, 5, nullptr, "In Use"},
        TableCase{"SlotLengths", n::kSlotLengths, 5, nullptr, "Long Length"},
        TableCase{"SlotCharacteristics1", n::kSlotCharacteristics1, 8, "Unknown", "PC Card with Modem Ring Resume"},
        TableCase{"SlotCharacteristics2", n::kSlotCharacteristics2, 2, "PME#", "Hot-plug"},
        TableCase{"ArrayLocations", n::kArrayLocations, 11, nullptr, "NuBus"},
        TableCase{"ArrayUses", n::kArrayUses, 8, nullptr, "Cache"},
        TableCase{"ArrayErrorCorrections", n::kArrayErrorCorrections, 8, nullptr, "CRC"},
        TableCase{"FormFactors", n::kFormFactors, 15, nullptr, "SRIMM"},
        TableCase{"DeviceTypes", n::kDeviceTypes, 18, nullptr, "RDRAM"},
        TableCase{"TypeDetails", n::kTypeDetails, 13, nullptr, "Non-volatile"},
        TableCase{"MemoryErrorTypes", n::kMemoryErrorTypes, 15, nullptr, "Uncorrectable"},
        TableCase{"ErrorGranularities", n::kErrorGranularities, 5, nullptr, "Memory partition level"},
        TableCase{"ErrorOperations", n::kErrorOperations, 6, nullptr, "Partial write"},
        TableCase{"PointingDeviceTypes", n::kPointingDeviceTypes, 8, nullptr, "Touchpad"},
        TableCase{"BatteryChemistries", n::kBatteryChemistries, 9, nullptr, "Li Polymer"},
        TableCase{"BootStatuses", n::kBootStatuses, 9, "No errors", "Watchdog reboot"},
        TableCase{"ChassisTypes", n::kChassisTypes, 25, nullptr, "Sealed-case PC"},
        TableCase{"ProcessorFamilies", n::kProcessorFamilies, 32, nullptr, "AMD K6-2+"},
        TableCase{"ProcessorStates", n::kProcessorStates, 8, "Unknown", "Other"},
        TableCase{"OnBoardDeviceTypes", n::kOnBoardDeviceTypes, 8, nullptr, "Sound"},
        TableCase{"PointingDeviceInterfaces", n::kPointingDeviceInterfaces, 9, nullptr, "ADB"},
        TableCase{"ProbeLocations", n::kProbeLocations, 12, nullptr, "Add-in card"},
        TableCase{"ProbeStatuses", n::kProbeStatuses, 7, nullptr, "Non-recoverable"},
        TableCase{"CoolingDeviceTypes", n::kCoolingDeviceTypes, 12, nullptr, "Passive cooling"}),
    [](const auto& info) { return std::string(info.param.name); });

// The direct formatters the memory inventory uses take the field's width.
TEST(SmbiosFormatters, DirectCallsReadTheGivenWidth) {
    const std::uint8_t twoBytes[] = {0x00, 0x04};  // bit 10
    EXPECT_EQ(smbios::FormatBitList(twoBytes, 2, n::kModuleMemoryTypes), "SDRAM");
    // With width 1 just the first byte is read. It is zero, so there is no bit to list; a
    // formatter that ignored the width would still answer SDRAM.
    EXPECT_EQ(smbios::FormatBitList(twoBytes, 1, n::kModuleMemoryTypes), "");
    const std::uint8_t wide[] = {0x05, 0x00, 0x00, 0x01};
    // Read low byte first, the four bytes are 0x01000005, which is 16777216 + 5. The whole value
    // has to be checked against the table size, because its lowest byte alone would match entry 5,
    // as the next call shows.
    EXPECT_EQ(smbios::FormatEnumeration(wide, 4, n::kFormFactors), "?16777221");
    EXPECT_EQ(smbios::FormatEnumeration(wide, 1, n::kFormFactors), "Chip");
    const std::uint8_t size = 0x86;
    // The top bit selects the double bank text and the low seven bits are an exponent: 0x86 leaves
    // 6, and 2 to the power 6 is 64 MB.
    EXPECT_EQ(smbios::FormatModuleSize(&size, 1), "64 MB, Double Bank");
}

}  // namespace
}  // namespace fnd::test
