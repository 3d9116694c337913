// The SMBIOS catalogue: the name tables (entry i names value i of an enumeration or bit i of
// a bit list; null marks an entry without a name) and the 35 structure descriptors.
#include <iterator>

#include "smbios/catalogue.h"

namespace fnd::smbios::names {
namespace {

// Bit positions of the 4-byte BIOS characteristics field, so the text at index 7, PCI, belongs to
// mask 0x80. A value of 0x00000090 has bits 4 and 7 set and reads as ISA and PCI. Bits 0 and 1
// keep their null entries: without them each later name would move down two bits.
constexpr const char* kBiosCharacteristicsNames[] = {
    nullptr, nullptr, "Unknown", "Unsupported", "ISA", "MCA", "EISA", "PCI", "PC Card", "Plug and Play", "APM",
    "Flash BIOS", "BIOS Shadowing", "VL-VESA", "ESCD", "CD Boot", "Selectable Boot", "BIOS ROM Socketed",
    "PC Card Boot", "EDD", "NEC JFDD", "Toshiba JFDD", "360KB FDD", "1.2MB FDD", "720KB FDD", "2.88MB FDD",
    "INT5 PrtScrn", "Int9 8042", "INT14 Serial", "INT17 Printer", "INT10 CGA/Mono", "NEC PC-98"};
// Eight names for the eight bits of one byte. 0x03 stands for ACPI and USB Legacy; unlike the
// tables that start with null, bit 0 already means something here.
constexpr const char* kBiosExtension1Names[] = {"ACPI",           "USB Legacy", "AGP",      "I2O Boot",
                                                "LS-120 boot",    "ATAPI ZIP Boot", "1394 Boot", "Smart Battery"};
// Only bit 0 has a name. The field is still a whole byte, so bits 1 to 7 can be set without an
// entry here, and the table's count of 1 is what tells a reader to stop.
constexpr const char* kBiosExtension2Names[] = {"BIOS Boot Spec"};
// An enumeration that starts at a named 0, so "Reserved" has to stay in front: value 6 is the
// power switch and 8 is restored AC power.
constexpr const char* kWakeUpTypesNames[] = {"Reserved",   "Other",        "Unknown",  "APM Timer",        "Modem Ring",
                                             "LAN Remote", "Power Switch", "PCI PME#", "AC Power Restored"};
// Shared by three chassis fields (boot-up, power supply and thermal state), so a change to one
// text shows in all of them. Value 3 reads as "Safe".
constexpr const char* kChassisStatesNames[] = {nullptr, "Other", "Unknown", "Safe", "Warning", "Critical",
                                               "Non-recoverable"};
constexpr const char* kChassisSecurityStatesNames[] = {nullptr, "Other", "Unknown", "None",
                                                       "External Interface Locked Out",
                                                       "External Interface Enabled"};
constexpr const char* kProcessorTypesNames[] = {nullptr, "Other", "Unknown", "CPU", "FPU", "DSP", "Video"};
// Direct index, 0 to 15. The standard goes on to higher values for later sockets; those lie past
// the end of this table and need the count checked before the array is read.
constexpr const char* kProcessorUpgradesNames[] = {
    nullptr,  "Other",  "Unknown",    "Daughter Board", "ZIF Socket", "Replaceable Piggyback",
    "None",   "LIF Socket", "Slot 1", "Slot 2",         "Socket 370", "Slot A",
    "Slot M", "Socket 423", "Socket 462", "Socket 478"};
constexpr const char* kErrorDetectingMethodsNames[] = {nullptr,        "Other",      "Unknown",    "None",
                                                       "8-bit Parity", "32-bit ECC", "64-bit ECC", "128-bit ECC"};
constexpr const char* kErrorCorrectingCapabilitiesNames[] = {nullptr,          "Other",          "Unknown", "None",
                                                             "Single Bit ECC", "Double Bit ECC", "Error Scrubbing"};
// The text is not the index: value 3 is 1-Way, 4 is 2-Way and 7 is 16-Way. The supported and the
// current interleave both use this table.
constexpr const char* kInterleavesNames[] = {nullptr, "Other", "Unknown", "1-Way", "2-Way", "4-Way", "8-Way", "16-Way"};
// Used as a bit list, which is why it starts at "Other" and not with null: bit 0 is a real flag.
// 0x000C has bits 2 and 3 set, giving 70ns and 60ns. The field is two bytes wide, so bits 5 to 15
// have no entry.
constexpr const char* kMemorySpeedsNames[] = {"Other", "Unknown", "70ns", "60ns", "50ns"};
// Bit names for a two-byte field, used for what a controller supports and for what a module is.
// Several bits describe one module together: 0x0500 sets bits 8 and 10, DIMM and SDRAM.
constexpr const char* kModuleMemoryTypesNames[] = {"Other", "Unknown", "Standard", "FPM",       "EDO",  "Parity",
                                                   "ECC",   "SIMM",    "DIMM",     "Burst EDO", "SDRAM"};
// Bit names, with "Other" at bit 0. A two-byte 0x0020 is bit 5, Synchronous. Supported and current
// SRAM type read the same table.
constexpr const char* kSramTypesNames[] = {"Other",       "Unknown",     "Non-Burst",   "Burst",
                                           "Pipeline Burst", "Synchronous", "Asynchronous"};
constexpr const char* kCacheErrorCorrectionTypesNames[] = {nullptr,  "Other",          "Unknown",      "None",
                                                           "Parity", "Single-bit ECC", "Multi-bit ECC"};
constexpr const char* kCacheTypesNames[] = {nullptr, "Other", "Unknown", "Instruction", "Data", "Unified"};
constexpr const char* kCacheAssociativitiesNames[] = {nullptr,
                                                      "Other",
                                                      "Unknown",
                                                      "Direct Mapped",
                                                      "2-way Set-Associative",
                                                      "4-way Set-Associative",
                                                      "Fully Associative"};
// Index 0 is a real value, "None", and not a gap. The list is dense up to 33, while the standard
// also defines connector values from 0xA0 and 0xFF for other; these are far beyond the array and
// must not be used as an index.
constexpr const char* kConnectorTypesNames[] = {"None",
                                                "Centronics",
                                                "Mini Centronics",
                                                "Proprietary",
                                                "DB-25 male",
                                                "DB-25 female",
                                                "DB-15 male",
                                                "DB-15 female",
                                                "DB-9 male",
                                                "DB-9 female",
                                                "RJ-11",
                                                "RJ-45",
                                                "50 Pin MiniSCSI",
                                                "Mini-DIN",
                                                "Micro-DIN",
                                                "PS/2",
                                                "Infrared",
                                                "HP-HIL",
                                                "Access Bus",
                                                "SSA SCSI",
                                                "DIN-8 male",
                                                "DIN-8 female",
                                                "On Board IDE",
                                                "On Board Floppy",
                                                "9 Pin Dual Inline (pin 10 cut)",
                                                "25 Pin Dual Inline (pin 26 cut)",
                                                "50 Pin Dual Inline",
                                                "68 Pin  Dual Inline",
                                                "On Board Sound Input from CD-ROM",
                                                "Mini-Centronics Type-14",
                                                "Mini-Centronics Type-26",
                                                "Mini-Jack",
                                                "BNC",
                                                "1394"};
// Starts with a named 0 like the connector types. Value 16 is USB and 31, the last, is Network;
// the port types the standard gives higher numbers have no entry.
constexpr const char* kPortTypesNames[] = {"None",          "Parallel XT/AT", "Parallel PS/2",  "Parallel ECP",
                                           "Parallel EPP",  "Parallel ECP/EPP", "Serial XT/AT", "Serial 16450",
                                           "Serial 16550",  "Serial 16550A",  "SCSI",           "MIDI",
                                           "Joystick",      "Keyboard",       "Mouse",          "SSA SCSI",
                                           "USB",           "P1394",          "PCMCIA Type I",  "PCMCIA Type II",
                                           "PCMCIA Type III", "Cardbus",      "Access Bus",     "SCSI II",
                                           "SCSI Wide",     "PC-98",          "PC-98-Hireso",   "PC-H98",
                                           "Video",         "Audio",          "Modem",          "Network"};
// Covers values 0 to 18, from the null at 0 to PCI-X. PCI Express slots have numbers from 0xA5 up
// in the standard, so a slot type outside this table is normal on real machines and no sign of
// damaged data.
constexpr const char* kSlotTypesNames[] = {nullptr,
                                           "Other",
                                           "Unknown",
                                           "ISA",
                                           "MCA",
                                           "EISA",
                                           "PCI",
                                           "PC Card",
                                           "VL-VESA",
                                           "Proprietary",
                                           "Processor Card Slot",
                                           "Proprietary Memory Card Slot",
                                           "I/O Riser Card Slot",
                                           "NuBus",
                                           "PCI-66MHz Capable",
                                           "AGP",
                                           "AGP 2X",
                                           "AGP 4X",
                                           "PCI-X"};
// The index is a code and not a width: value 5 is 32 bit, and value 8, which could be mistaken for
// 8 bit, is already past the end.
constexpr const char* kSlotDataBusWidthsNames[] = {nullptr,  "Other",  "Unknown", "8 bit",
                                                   "16 bit", "32 bit", "64 bit",  "128 bit"};
constexpr const char* kSlotUsagesNames[] = {nullptr, "Other", "Unknown", "Available", "In Use"};
constexpr const char* kSlotLengthsNames[] = {nullptr, "Other", "Unknown", "Short Length", "Long Length"};
// Bit names for one byte, with "Unknown" as bit 0. 0x06 gives both voltages, 5V and 3.3V, since
// the flags are independent.
constexpr const char* kSlotCharacteristics1Names[] = {"Unknown",    "Provides 5V", "Provides 3.3V", "Shared Slot",
                                                      "PC Card-16", "Cardbus",     "Zoom Video",
                                                      "PC Card with Modem Ring Resume"};
constexpr const char* kSlotCharacteristics2Names[] = {"PME#", "Hot-plug"};
constexpr const char* kArrayLocationsNames[] = {nullptr,     "Other",       "Unknown",  "System board",
                                                "ISA card",  "EISA card",   "PCI card", "MCA card",
                                                "PCMCIA card", "Proprietary card", "NuBus"};
constexpr const char* kArrayUsesNames[] = {nullptr, "Other", "Unknown", "System", "Video", "Flash", "NVRAM", "Cache"};
constexpr const char* kArrayErrorCorrectionsNames[] = {nullptr,  "Other",          "Unknown",       "None",
                                                       "Parity", "Single-bit ECC", "Multi-bit ECC", "CRC"};
constexpr const char* kFormFactorsNames[] = {nullptr, "Other", "Unknown", "SIMM",         "SIP",
                                             "Chip",  "DIP",   "ZIP",     "Proprietary Card", "DIMM",
                                             "TSOP",  "Row of Chips", "RIMM", "SODIMM",  "SRIMM"};
// Values 0 to 17. DDR and the later memory generations begin at 18 in the standard, so many
// current modules report a type that has no entry here.
constexpr const char* kDeviceTypesNames[] = {nullptr, "Other", "Unknown", "DRAM",   "EDRAM", "VRAM",
                                             "SRAM",  "RAM",   "ROM",     "FLASH",  "EEPROM", "FEPROM",
                                             "EPROM", "CDRAM", "3DRAM",   "SDRAM",  "SGRAM",  "RDRAM"};
// A bit list whose bit 0 is reserved, hence the null in front. 0x0080 is bit 7, Synchronous. The
// field has 16 bits and the table 13 entries, so bits 13 to 15 stay without a name.
constexpr const char* kTypeDetailsNames[] = {nullptr,         "Other",  "Unknown",     "Fast-paged", "column",
                                             "Pseudo-static", "RAMBUS", "Synchronous", "CMOS",       "EDO",
                                             "Window DRAM",   "Cache DRAM", "Non-volatile"};
// One table for both memory error structures, the 32-bit and the 64-bit one, which differ in how
// wide their addresses are and not in these codes.
constexpr const char* kMemoryErrorTypesNames[] = {nullptr,   "Other",      "Unknown",    "OK",
                                                  "Bad read", "Parity",    "Single-bit", "Double-bit",
                                                  "Multi-bit", "Nibble",   "Checksum",   "CRC",
                                                  "Corrected single-bit", "Corrected", "Uncorrectable"};
constexpr const char* kErrorGranularitiesNames[] = {nullptr, "Other", "Unknown", "Device level",
                                                    "Memory partition level"};
constexpr const char* kErrorOperationsNames[] = {nullptr, "Other", "Unknown", "Read", "Write", "Partial write"};
constexpr const char* kPointingDeviceTypesNames[] = {nullptr,      "Other",      "Unknown",    "Mouse",
                                                     "Trackball",  "Trackpoint", "Glidepoint", "Touchpad"};
constexpr const char* kBatteryChemistriesNames[] = {nullptr, "Other",  "Unknown",  "Lead Acid", "NiCad",
                                                    "NiMH",  "Li Ion", "Zinc Air", "Li Polymer"};
// Value 0 means success and has a text, so a zero byte is a full answer here. The standard keeps
// values from 128 for vendors and products; they are outside the nine entries.
constexpr const char* kBootStatusesNames[] = {"No errors",
                                              "No bootable media",
                                              "Normal OS load failed",
                                              "Firmware-detected HW fail",
                                              "OS-detected HW fail",
                                              "User-requested boot",
                                              "System security violation",
                                              "Previously requested image",
                                              "Watchdog reboot"};
// Index of the chassis type without its flag: in the standard bit 7 of the byte says that a lock
// is present. 0x83 is therefore a Desktop, value 3, with a lock, and indexing with the raw 131
// would run past the 25 entries.
constexpr const char* kChassisTypesNames[] = {nullptr,
                                              "Other",
                                              "Unknown",
                                              "Desktop",
                                              "Low Profile Desktop",
                                              "Pizza Box",
                                              "Mini Tower",
                                              "Tower",
                                              "Portable",
                                              "LapTop",
                                              "Notebook",
                                              "Hand Held",
                                              "Docking Station",
                                              "All in One",
                                              "SubNotebook",
                                              "Space Saving",
                                              "Lunch Box",
                                              "Main Server Chassis",
                                              "Expansion Chassis",
                                              "SubChassis",
                                              "Bus Expansion Chassis",
                                              "Peripheral Chassis",
                                              "RAID Chassis",
                                              "Rack Mount Chassis",
                                              "Sealed-case PC"};
// Values 20 to 23 have the placeholder texts "#20" to "#23" instead of null, so they count as
// named. "Pentium II" stands at both 13 and 16, so a text cannot be turned back into one value.
// Families from 32 up have no entry.
constexpr const char* kProcessorFamiliesNames[] = {
    nullptr,     "Other",    "Unknown",    "8086",        "80286",      "80386",      "80486",     "8087",
    "80287",     "80387",    "80487",      "Pentium",     "Pentium Pro", "Pentium II", "Pentium MMX", "Celeron",
    "Pentium II", "Pentium III", "Cyrix M1", "Cyrix M2",  "#20",        "#21",        "#22",       "#23",
    "AMD Duron", "AMD K5",   "AMD K6",     "AMD K6-2",    "AMD K6-3",   "AMD Athlon", "AMD 2900",  "AMD K6-2+"};
// Eight entries match the eight values of a three-bit number, so any value masked to three bits
// has a text. The processor's Status field is declared with a kind of its own and a null table, so
// its descriptor does not point here.
constexpr const char* kProcessorStatesNames[] = {"Unknown", "Enabled",  "Disabled by User via BIOS",
                                                 "Disabled by BIOS at POST", "Idle", "Reserved", "Reserved",
                                                 "Other"};
// Index of the device type without its flag: the standard uses bit 7 of the byte to say that the
// device is enabled. 0x85 is an enabled device of type 5, Ethernet.
constexpr const char* kOnBoardDeviceTypesNames[] = {nullptr,    "Other",    "Unknown",    "Video",
                                                    "SCSI",     "Ethernet", "Token Ring", "Sound"};
// Dense values 0 to 8. The standard has further interfaces from 0xA0 up, which a plain index into
// this table cannot reach.
constexpr const char* kPointingDeviceInterfacesNames[] = {nullptr, "Other",  "Unknown", "Serial", "PS/2",
                                                          "Infrared", "HP-HIL", "Bus",   "ADB"};
// The location part of a probe's combined byte. In the standard the low five bits are the location
// and the high three the status: 0x67 splits into location 7, Motherboard, and status 3, OK. Five
// bits can reach 31, so the 12 entries do not cover every possible value.
constexpr const char* kProbeLocationsNames[] = {nullptr,
                                                "Other",
                                                "Unknown",
                                                "Processor",
                                                "Disk",
                                                "Peripheral bay",
                                                "System mananagement module",
                                                "Motherboard",
                                                "Memory module",
                                                "Processor module",
                                                "Power unit",
                                                "Add-in card"};
// The status part of the same kind of byte, reached after a shift right by five. Three bits give 0
// to 7 while the table ends at 6, so a status of 7 has no entry.
constexpr const char* kProbeStatusesNames[] = {nullptr, "Other", "Unknown", "OK", "Non-critical", "Critical",
                                               "Non-recoverable"};
constexpr const char* kCoolingDeviceTypesNames[] = {nullptr,
                                                    "Other",
                                                    "Unknown",
                                                    "Fan",
                                                    "Centrifugal blower",
                                                    "Chip fan",
                                                    "Cabinet fan",
                                                    "Power supply fan",
                                                    "Heat pipe",
                                                    "Integrated refrigeration",
                                                    "Active cooling",
                                                    "Passive cooling"};

// N is deduced from the array itself, so the count cannot disagree with the entries. The table
// keeps a pointer and not a copy: the array has to live as long as the table, which the
// namespace-scope arrays here do.
template <std::size_t N>
constexpr NameTable Table(const char* const (&entries)[N]) {
    // The cast narrows the count to 16 bits and would silently cut off a count above 65535. The
    // longest table here has 34 entries.
    return NameTable{entries, static_cast<std::uint16_t>(N)};
}

}  // namespace

// Tables of the fields SMBIOS 2.4 and later added, with the decoder dmidecode's names.
constexpr const char* kProcessorCharacteristicsNames[] = {
    nullptr,           "Unknown",         "64-bit capable",            "Multi-Core",
    "Hardware Thread", "Execute Protection", "Enhanced Virtualization", "Power/Performance Control",
    "128-bit Capable", "Arm64 SoC ID"};
// A plain enumeration: value 3 is DRAM, the usual answer for ordinary modules, and 4 to 7 are the
// non-volatile kinds.
constexpr const char* kMemoryTechnologiesNames[] = {
    nullptr,    "Other",    "Unknown",  "DRAM", "NVDIMM-N",
    "NVDIMM-F", "NVDIMM-P", "Intel Optane DC persistent memory"};
// Read as a bit list although its texts look like an enumeration: a module can offer several modes
// at once. 0x0018 has bits 3 and 4 set, volatile and byte-accessible persistent memory. Bit 0 is
// reserved and has a null entry.
constexpr const char* kMemoryOperatingModesNames[] = {
    nullptr, "Other", "Unknown", "Volatile memory", "Byte-accessible persistent memory",
    "Block-accessible persistent memory"};

// Each table with its number of entries, checked at compile time: an entry left out or added by
// mistake shifts every name after it.
#define FND_NAME_TABLE(name, entries)                                  \
    constexpr NameTable name = Table(name##Names);                       \
    static_assert(std::size(name##Names) == (entries), #name " entry count")

// The number is written by hand on purpose: taken from the array it would check nothing. To add a
// name, extend the array and raise the number here. The check sees the count only, so two swapped
// names still compile.
FND_NAME_TABLE(kBiosCharacteristics, 32);
FND_NAME_TABLE(kBiosExtension1, 8);
FND_NAME_TABLE(kBiosExtension2, 1);
FND_NAME_TABLE(kWakeUpTypes, 9);
FND_NAME_TABLE(kChassisStates, 7);
FND_NAME_TABLE(kChassisSecurityStates, 6);
FND_NAME_TABLE(kProcessorTypes, 7);
FND_NAME_TABLE(kProcessorUpgrades, 16);
FND_NAME_TABLE(kErrorDetectingMethods, 8);
FND_NAME_TABLE(kErrorCorrectingCapabilities, 7);
FND_NAME_TABLE(kInterleaves, 8);
FND_NAME_TABLE(kMemorySpeeds, 5);
FND_NAME_TABLE(kModuleMemoryTypes, 11);
FND_NAME_TABLE(kSramTypes, 7);
FND_NAME_TABLE(kCacheErrorCorrectionTypes, 7);
FND_NAME_TABLE(kCacheTypes, 6);
FND_NAME_TABLE(kCacheAssociativities, 7);
// The longest table. Its two users are the internal and the external connector type of a port.
FND_NAME_TABLE(kConnectorTypes, 34);
FND_NAME_TABLE(kPortTypes, 32);
FND_NAME_TABLE(kSlotTypes, 19);
FND_NAME_TABLE(kSlotDataBusWidths, 8);
FND_NAME_TABLE(kSlotUsages, 5);
FND_NAME_TABLE(kSlotLengths, 5);
FND_NAME_TABLE(kSlotCharacteristics1, 8);
FND_NAME_TABLE(kSlotCharacteristics2, 2);
FND_NAME_TABLE(kArrayLocations, 11);
FND_NAME_TABLE(kArrayUses, 8);
FND_NAME_TABLE(kArrayErrorCorrections, 8);
FND_NAME_TABLE(kFormFactors, 15);
FND_NAME_TABLE(kDeviceTypes, 18);
FND_NAME_TABLE(kTypeDetails, 13);
FND_NAME_TABLE(kMemoryErrorTypes, 15);
FND_NAME_TABLE(kErrorGranularities, 5);
FND_NAME_TABLE(kErrorOperations, 6);
FND_NAME_TABLE(kPointingDeviceTypes, 8);
FND_NAME_TABLE(kBatteryChemistries, 9);
FND_NAME_TABLE(kBootStatuses, 9);
FND_NAME_TABLE(kChassisTypes, 25);
// The processor family field does not name this table in its descriptor; it is declared by kind
// alone, so a search for the table's name among the descriptors finds nothing.
FND_NAME_TABLE(kProcessorFamilies, 32);
FND_NAME_TABLE(kProcessorStates, 8);
FND_NAME_TABLE(kOnBoardDeviceTypes, 8);
FND_NAME_TABLE(kPointingDeviceInterfaces, 9);
FND_NAME_TABLE(kProbeLocations, 12);
FND_NAME_TABLE(kProbeStatuses, 7);
FND_NAME_TABLE(kCoolingDeviceTypes, 12);
// Ten entries for a two-byte bit list. 0x00FC sets bits 2 to 7 and so gives the six names from
// "64-bit capable" to "Power/Performance Control".
FND_NAME_TABLE(kProcessorCharacteristics, 10);
FND_NAME_TABLE(kMemoryTechnologies, 8);
FND_NAME_TABLE(kMemoryOperatingModes, 6);

#undef FND_NAME_TABLE

}  // namespace fnd::smbios::names

namespace fnd::smbios {
namespace {

using K = FieldKind;

// A string field is one byte wide whatever the length of its text: in SMBIOS the byte is a number,
// counted from 1, into the strings that follow the structure, and 0 means no string.
constexpr FieldDescriptor Str(const char* name) { return {K::kString, 1, nullptr, nullptr, 0, name}; }
// The format belongs to the field and not to its width, so two-byte numbers can be shown as
// decimal counts or as hex handles. Width and format must be changed together. The numbers
// declared here are 1, 2 or 4 bytes wide; wider values use another kind.
constexpr FieldDescriptor Num(const char* name, std::uint16_t width, const char* format) {
    return {K::kNumber, width, format, nullptr, 0, name};
}
// Width is the whole field and element the size of one group, both in bytes, so width has to be a
// multiple of element. A width of 8 with an element of 4 makes two groups, each printed with the
// format. The element size takes the place that holds the table's count in Enum and Bits.
constexpr FieldDescriptor Hex(const char* name, std::uint16_t width, std::uint16_t element, const char* format) {
    return {K::kHexWords, width, format, nullptr, element, name};
}
// Stores the address of the table and a copy of its count. The table must therefore be an object
// of static lifetime; the address of a temporary would not be accepted in the constexpr arrays
// below.
constexpr FieldDescriptor Enum(const char* name, const NameTable& table) {
    return {K::kEnumeration, 1, nullptr, &table, table.count, name};
}
// Differs from Enum in that the width is free: it sets how many bits exist, while the count sets
// how many have an entry. The two need not match, as with 5 memory speeds in a 16-bit field.
constexpr FieldDescriptor Bits(const char* name, std::uint16_t width, const NameTable& table) {
    return {K::kBitList, width, nullptr, &table, table.count, name};
}
// For values that need more than a format or a table, such as packed bits or a unit inside the
// number. The descriptor has only the kind and the width, so the whole meaning hangs on the kind.
// One byte is the default.
constexpr FieldDescriptor Special(const char* name, FieldKind kind, std::uint16_t width = 1) {
    return {kind, width, nullptr, nullptr, 0, name};
}
// A field of SMBIOS 2.4 or later: present only when all its bytes are.
constexpr FieldDescriptor Newer(FieldDescriptor field) {
    // The argument is a copy, so the flag is set on the new descriptor alone, and Newer can wrap
    // the result of any of the builders above without changing them.
    field.whole = true;
    return field;
}

using namespace names;

// No field stores an offset; its place follows from the order and the widths before it. After the
// 4-byte header the fields up to Firmware Revision take 20 bytes, which puts Extended ROM Size at
// 0x18. A structure 0x19 bytes long has just one of its two bytes, so that field counts as absent.
// Leaving out or widening a line moves everything after it.
constexpr FieldDescriptor kBios[] = {
    Str("Vendor"),
    Str("Version"),
    Num("Segment Address", 2, "%04X"),
    Str("Release Date"),
    Special("ROM Size", K::kRomSize),
    Bits("Characteristics", 4, kBiosCharacteristics),
    Num("OEM Characteristics", 4, "%08lX"),
    Bits("Extended 1", 1, kBiosExtension1),
    Bits("Extended 2", 1, kBiosExtension2),
    Newer(Special("BIOS Revision", K::kRevision, 2)),
    Newer(Special("Firmware Revision", K::kRevision, 2)),
    Newer(Num("Extended ROM Size", 2, "%04X")),
};
// The UUID is 16 groups of one byte, so it is described in stored order, without dashes and
// without swapping the first groups. With the strings before it, it covers offsets 8 to 0x17, and
// Wakeup Type follows at 0x18.
constexpr FieldDescriptor kSystem[] = {
    Str("Manufacturer"), Str("Product Name"), Str("Version"), Str("Serial Number"),
    Hex("UUID", 16, 1, "%02x"), Enum("Wakeup Type", kWakeUpTypes),
    Newer(Str("SKU Number")),   Newer(Str("Family")),
};
constexpr FieldDescriptor kBaseboard[] = {
    Str("Manufacturer"), Str("Product Name"), Str("Version"), Str("Serial Number"),
};
// The type has its own kind because its byte also holds the lock flag; Enum would take the flag
// for part of the value. The descriptor ends after the OEM value, so what the standard places
// behind it is not described.
constexpr FieldDescriptor kChassis[] = {
    Str("Manufacturer"),
    Special("Chassis Type", K::kChassisType),
    Str("Version"),
    Str("Serial Number"),
    Str("Asset Tag Number"),
    Enum("Bootup State", kChassisStates),
    Enum("Power Supply State", kChassisStates),
    Enum("Thermal State", kChassisStates),
    Enum("Security Status", kChassisSecurityStates),
    Num("OEM-defined", 4, "%08lX"),
};
// The standard gives the one-byte counts two-byte successors further on, for processors with more
// than 255 cores or threads. Both are listed as separate fields, so the old count and its
// successor can appear side by side. The 8-byte ID is two groups of four bytes, and the cache
// handles are hex because they are references to other structures and not amounts.
constexpr FieldDescriptor kProcessor[] = {
    Str("Socket Designation"),
    Enum("Processor Type", kProcessorTypes),
    Special("Processor Family", K::kProcessorFamily),
    Str("Processor Manufacturer"),
    Hex("Processor ID", 8, 4, "%08lx"),
    Str("Processor Version"),
    Special("Voltage", K::kVoltage),
    Num("External Clock (MHz)", 2, "%u"),
    Num("Max Speed (MHz)", 2, "%u"),
    Num("Current Speed (MHz)", 2, "%u"),
    Special("Status", K::kProcessorStatus),
    Enum("Processor Upgrade", kProcessorUpgrades),
    Num("L1 Cache Handle", 2, "%04X"),
    Num("L2 Cache Handle", 2, "%04X"),
    Num("L3 Cache Handle", 2, "%04X"),
    Str("Serial Number"),
    Str("Asset Tag"),
    Newer(Str("Part Number")),
    Newer(Num("Core Count", 1, "%u")),
    Newer(Num("Core Enabled", 1, "%u")),
    Newer(Num("Thread Count", 1, "%u")),
    Newer(Bits("Characteristics", 2, kProcessorCharacteristics)),
    Newer(Num("Processor Family 2", 2, "%u")),
    Newer(Num("Core Count 2", 2, "%u")),
    Newer(Num("Core Enabled 2", 2, "%u")),
    Newer(Num("Thread Count 2", 2, "%u")),
    Newer(Num("Thread Enabled", 2, "%u")),
};
// The last field is the number of slots. In the standard that many two-byte handles follow, but a
// list of fixed fields cannot express a variable tail, so the descriptor stops at the number.
constexpr FieldDescriptor kMemoryController[] = {
    Enum("Error Detecting Method", kErrorDetectingMethods),
    Bits("Error Correcting Capability", 1, kErrorCorrectingCapabilities),
    Enum("Supported Interleave", kInterleaves),
    Enum("Current Interleave", kInterleaves),
    Special("Max Memory Module Size", K::kMaxModuleSize),
    Bits("Supported Speeds", 2, kMemorySpeeds),
    Bits("Supported Memory Types", 2, kModuleMemoryTypes),
    Special("Memory Module Voltage", K::kVoltage),
    Num("Associated Memory Slots", 1, "%u"),
};
// Installed and enabled size share one kind, since both bytes have the same packing: in the
// standard the low seven bits are a power of two in megabytes, so 5 stands for 32 MB, and bit 7
// marks a double-bank module.
constexpr FieldDescriptor kMemoryModule[] = {
    Str("Socket Designation"),
    Special("Bank Connections", K::kBankConnections),
    Num("Current Speed (ns)", 1, "%u"),
    Bits("Current Memory Type", 2, kModuleMemoryTypes),
    Special("Installed Size", K::kModuleSize),
    Special("Enabled Size", K::kModuleSize),
    Num("Error Status", 1, "%02X"),
};
// Both sizes carry their unit in bit 15: clear means 1 KB steps, set means 64 KB steps. 0x8010 is
// 16 steps of 64 KB, 1024 KB, which a plain number format would show as 32784.
constexpr FieldDescriptor kCache[] = {
    Str("Socket Designation"),
    Special("Cache Configuration", K::kCacheConfiguration, 2),
    Special("Max Cache Size", K::kCacheSize, 2),
    Special("Installed Size", K::kCacheSize, 2),
    Bits("Supported SRAM Type", 2, kSramTypes),
    Bits("Current SRAM Type", 2, kSramTypes),
    Num("Cache Speed (ns)", 1, "%u"),
    Enum("Error Correction Type", kCacheErrorCorrectionTypes),
    Enum("System Cache Type", kCacheTypes),
    Enum("Associativity", kCacheAssociativities),
};
constexpr FieldDescriptor kPortConnector[] = {
    Str("Internal Reference Designator"), Enum("Internal Connector Type", kConnectorTypes),
    Str("External Reference Designator"), Enum("External Connector Type", kConnectorTypes),
    Enum("Port Type", kPortTypes),
};
// The slot ID is printed as raw hex. The two characteristics are separate one-byte bit lists and
// not one of two bytes, so each has its own table that starts again at bit 0.
constexpr FieldDescriptor kSystemSlot[] = {
    Str("Slot Designation"),
    Enum("Slot Type", kSlotTypes),
    Enum("Slot Data Bus Width", kSlotDataBusWidths),
    Enum("Current Usage", kSlotUsages),
    Enum("Slot Length", kSlotLengths),
    Num("Slot ID", 2, "%04X"),
    Bits("Slot Characteristics 1", 1, kSlotCharacteristics1),
    Bits("Slot Characteristics 2", 1, kSlotCharacteristics2),
};
// In the standard this structure is a run of pairs, a type byte and a string number, as many as
// its length allows. Eight pairs, 16 bytes, are written out here, so a ninth device would not be
// described.
constexpr FieldDescriptor kOnBoardDevice[] = {
    Special("Device Type 1", K::kOnBoardDeviceType), Str("Device Description 1"),
    Special("Device Type 2", K::kOnBoardDeviceType), Str("Device Description 2"),
    Special("Device Type 3", K::kOnBoardDeviceType), Str("Device Description 3"),
    Special("Device Type 4", K::kOnBoardDeviceType), Str("Device Description 4"),
    Special("Device Type 5", K::kOnBoardDeviceType), Str("Device Description 5"),
    Special("Device Type 6", K::kOnBoardDeviceType), Str("Device Description 6"),
    Special("Device Type 7", K::kOnBoardDeviceType), Str("Device Description 7"),
    Special("Device Type 8", K::kOnBoardDeviceType), Str("Device Description 8"),
};
// Width 0 because the field has no fixed size of its own: it stands for the count and the strings
// that go with it. Structure types 11 and 12 both use this descriptor and differ only in their
// title.
constexpr FieldDescriptor kCountStrings[] = {
    Special("Count/Strings", K::kCountAndStrings, 0),
};
// The 15 reserved bytes are listed although they carry no meaning: they take up offsets 6 to 0x14,
// and without them the current language would be read from the wrong place.
constexpr FieldDescriptor kBiosLanguage[] = {
    Num("Installable Languages", 1, "%X"),
    Num("Flags", 1, "%X"),
    Hex("Reserved", 15, 1, "%02X"),
    Str("Current Language"),
};
// Each item is three bytes, a type and a two-byte handle, so eight items after the name come to 25
// bytes. The real number of items follows from the structure's length; groups with more than eight
// are described up to the eighth.
constexpr FieldDescriptor kGroupAssociation[] = {
    Str("Group Name"),
    Num("Item Type 1", 1, "%u"), Num("Item Handle 1", 2, "%04X"),
    Num("Item Type 2", 1, "%u"), Num("Item Handle 2", 2, "%04X"),
    Num("Item Type 3", 1, "%u"), Num("Item Handle 3", 2, "%04X"),
    Num("Item Type 4", 1, "%u"), Num("Item Handle 4", 2, "%04X"),
    Num("Item Type 5", 1, "%u"), Num("Item Handle 5", 2, "%04X"),
    Num("Item Type 6", 1, "%u"), Num("Item Handle 6", 2, "%04X"),
    Num("Item Type 7", 1, "%u"), Num("Item Handle 7", 2, "%04X"),
    Num("Item Type 8", 1, "%u"), Num("Item Handle 8", 2, "%04X"),
};
constexpr FieldDescriptor kSystemEventLog[] = {
    Num("Log Area Length", 2, "%u"),      Num("Log Header Start Offset", 2, "%04X"),
    Num("Log Data Start Offset", 2, "%04X"), Num("Access Method", 1, "%02X"),
    Num("Log Status", 1, "%u"),           Num("Log Change Token", 4, "%08X"),
};
// The capacity is in kilobytes, so a 32-bit number reaches just under 4 TB: 0x00200000 is 2097152
// KB, or 2 GB. The standard uses 0x80000000 to say that the size is held in a later field, which
// is not part of this list.
constexpr FieldDescriptor kPhysicalMemoryArray[] = {
    Enum("Location", kArrayLocations),     Enum("Use", kArrayUses),
    Enum("Error Correction", kArrayErrorCorrections), Num("Max Capacity (KB)", 4, "%lu"),
    Num("Error Info Handle", 2, "%04X"),  Num("Number Of Devices", 2, "%u"),
};
// Size packs its unit into bit 15, and the standard sets it to 0x7FFF when the module is too large
// for it; Extended Size then has the megabytes. The fields up to Part Number are the old layout;
// everything after is wrapped in Newer, because structures from older firmware end somewhere in
// that part. Speeds have a 4-byte successor at the very end in the same way.
constexpr FieldDescriptor kMemoryDevice[] = {
    Num("Array Handle", 2, "%04X"),
    Num("Error Info Handle", 2, "%04X"),
    Num("Total Width (bits)", 2, "%u"),
    Num("Data Width (bits)", 2, "%u"),
    Special("Size", K::kDeviceSize, 2),
    Enum("Form Factor", kFormFactors),
    Num("Device Set", 1, "%u"),
    Str("Device Locator"),
    Str("Bank Locator"),
    Enum("Memory Type", kDeviceTypes),
    Bits("Type Detail", 2, kTypeDetails),
    Num("Speed (MHz)", 2, "%u"),
    Str("Manufacturer"),
    Str("Serial Number"),
    Str("Asset Tag"),
    Str("Part Number"),
    Newer(Special("Rank", K::kRank)),
    Newer(Special("Extended Size", K::kMegabytes, 4)),
    Newer(Special("Configured Memory Speed", K::kTransferSpeed, 2)),
    Newer(Special("Minimum Voltage", K::kMillivolts, 2)),
    Newer(Special("Maximum Voltage", K::kMillivolts, 2)),
    Newer(Special("Configured Voltage", K::kMillivolts, 2)),
    Newer(Enum("Memory Technology", kMemoryTechnologies)),
    Newer(Bits("Memory Operating Mode Capability", 2, kMemoryOperatingModes)),
    Newer(Str("Firmware Version")),
    Newer(Special("Module Manufacturer ID", K::kJedecId, 2)),
    Newer(Special("Module Product ID", K::kProductId, 2)),
    Newer(Special("Memory Subsystem Controller Manufacturer ID", K::kJedecId, 2)),
    Newer(Special("Memory Subsystem Controller Product ID", K::kProductId, 2)),
    Newer(Special("Non-Volatile Size", K::kByteSize, 8)),
    Newer(Special("Volatile Size", K::kByteSize, 8)),
    Newer(Special("Cache Size", K::kByteSize, 8)),
    Newer(Special("Logical Size", K::kByteSize, 8)),
    Newer(Num("Extended Speed", 4, "%u")),
    Newer(Num("Extended Configured Memory Speed", 4, "%u")),
};
// The addresses are 32 bits wide. The standard uses 0x80000000 in them for an unknown address,
// which appears here as that number and not as a text.
constexpr FieldDescriptor kMemoryError32[] = {
    Enum("Error Type", kMemoryErrorTypes),
    Enum("Error Granularity", kErrorGranularities),
    Enum("Error Operation", kErrorOperations),
    Num("Vendor Syndrome", 4, "%08lX"),
    Num("Memory Array Error Address", 4, "%08lX"),
    Num("Device Error Address", 4, "%08lX"),
    Num("Error Resolution", 4, "%08lX"),
};
// Starting and ending address count kilobytes in the standard and not bytes: an ending address of
// 0x000FFFFF with a start of 0 covers 1 GB.
constexpr FieldDescriptor kMemoryArrayMappedAddress[] = {
    Num("Starting Address", 4, "%08lX"),
    Num("Ending Address", 4, "%08lX"),
    Num("Array Handle", 2, "%04X"),
    Num("Partition Width", 1, "%u"),
};
constexpr FieldDescriptor kMemoryDeviceMappedAddress[] = {
    Num("Starting Address", 4, "%08lX"),
    Num("Ending Address", 4, "%08lX"),
    Num("Device Handle", 2, "%04X"),
    Num("Array Mapped Address Handle", 2, "%04X"),
    Num("Row Position", 1, "%u"),
    Num("Interleave Position", 1, "%u"),
    Num("Interleaved Data Depth", 1, "%u"),
};
// The type is a plain table lookup, while the interface has its own kind, since its values are not
// one dense range.
constexpr FieldDescriptor kPointingDevice[] = {
    Enum("Type", kPointingDeviceTypes),
    Special("Interface", K::kPointingInterface),
    Num("Buttons", 1, "%u"),
};
// The SBDS fields are the numeric or coded form used by smart batteries, next to the plain
// strings. The manufacture date is a packed 16-bit number and is printed as its four hex digits,
// not as a calendar date. The design capacity has to be multiplied by the multiplier near the end
// to get milliwatt-hours; both are shown as stored.
constexpr FieldDescriptor kPortableBattery[] = {
    Str("Location"),
    Str("Manufacturer"),
    Str("Manufacture Date"),
    Str("Serial Number"),
    Str("Device Name"),
    Enum("Device Chemistry", kBatteryChemistries),
    Num("Design Capacity (mWH)", 2, "%u"),
    Num("Design Voltage (mV)", 2, "%u"),
    Str("SBDS Version"),
    Num("Max Battery Error", 1, "%u"),
    Num("SBDS Serial Number", 2, "%u"),
    Num("SBDS Mfg Date", 2, "%04X"),
    Str("SBDS Device Chemistry"),
    Num("Design Capacity Multiplier", 1, "%u"),
    Num("OEM Specific Data", 4, "%08lX"),
};
constexpr FieldDescriptor kSystemReset[] = {
    Num("Capabilities", 1, "%02X"), Num("Reset Count", 2, "%u"), Num("Reset Limit", 2, "%u"),
    Num("Timer Interval", 2, "%u"), Num("Timeout", 2, "%u"),
};
// One byte that holds four two-bit settings in the standard, printed together as two hex digits.
constexpr FieldDescriptor kHardwareSecurity[] = {
    Num("Hardware Security Settings", 1, "%02X"),
};
// Five bytes in binary-coded decimal: month, day, hour, minute and second. Because each byte is
// printed as two hex digits, the digits read as decimal already: 0x12 appears as 12 and means
// twelve, so no conversion is needed.
constexpr FieldDescriptor kSystemPowerControls[] = {
    Hex("Next Scheduled Power-on", 5, 1, "%02X"),
};
// Voltage, temperature and current probes share one layout.
constexpr FieldDescriptor kProbe[] = {
    Str("Description"),
    Special("Location and Status", K::kProbeLocationStatus),
    Num("Maximum Value", 2, "%u"),
    Num("Minimum Value", 2, "%u"),
    Num("Resolution", 2, "%u"),
    Num("Tolerance", 2, "%u"),
    Num("Accuracy", 2, "%u"),
    Num("OEM-defined", 4, "%08lX"),
    Num("Nominal Value", 2, "%u"),
};
// Type and status share one byte, split like a probe's: 0x63 is type 3, Fan, with status 3, OK.
// The first field is the handle of the temperature probe that watches this device, hence the hex.
constexpr FieldDescriptor kCoolingDevice[] = {
    Num("Temperature Probe Handle", 2, "%04X"),
    Special("Device Type and Status", K::kCoolingTypeStatus),
    Num("Cooling Unit Group", 1, "%u"),
    Num("OEM-defined", 4, "%08lX"),
    Num("Nominal Speed", 2, "%u"),
};
constexpr FieldDescriptor kOobRemoteAccess[] = {
    Str("Manufacturer"),
    Num("Connections", 1, "%02x"),
};
// Describes the first byte after the header and nothing more, as one group of one byte.
constexpr FieldDescriptor kBisEntryPoint[] = {
    Hex("BIS Data", 1, 1, "%02X"),
};
// The six reserved bytes keep the boot status at its place, offset 0x0A; dropping them would make
// the status read a reserved byte.
constexpr FieldDescriptor kSystemBoot[] = {
    Hex("Reserved", 6, 1, "%02X"),
    Enum("Boot Status", kBootStatuses),
    Num("Additional Data", 1, "%02X"),
};
// The same fields as the 32-bit form, with addresses of 8 bytes instead of 4, so the two
// descriptors cannot be merged. Each address is two groups of four bytes in stored order; on the
// little-endian layout of SMBIOS the low half comes first, so 0x0000000123456789 is 23456789
// followed by 00000001.
constexpr FieldDescriptor kMemoryError64[] = {
    Enum("Error Type", kMemoryErrorTypes),
    Enum("Error Granularity", kErrorGranularities),
    Enum("Error Operation", kErrorOperations),
    Hex("Vendor Syndrome", 4, 4, "%08X"),
    Hex("Memory Array Error Address", 8, 4, "%08X"),
    Hex("Device Error Address", 8, 4, "%08X"),
    Num("Error Resolution", 4, "%08lX"),
};
// Type and address type are shown as hex codes and have no name table.
constexpr FieldDescriptor kManagementDevice[] = {
    Str("Description"),
    Num("Type", 1, "%02X"),
    Num("Address", 4, "%08lX"),
    Num("Address Type", 1, "%02X"),
};

// Takes the field array by reference so that the count comes from its type; a pointer would have
// lost it. The descriptor points at the array, which is why each field list is a named constant at
// namespace scope.
template <std::size_t N>
constexpr StructureDescriptor S(std::uint8_t type, const FieldDescriptor (&fields)[N], const char* name) {
    // The number of fields is cut to 16 bits by the cast, far above the longest list here.
    return StructureDescriptor{type, fields, static_cast<std::uint16_t>(N), name};
}

}  // namespace

// Rows are in order of type without gaps, 0 to 34, so row i describes type i; keep it so when
// adding one, and raise kCatalogueSize with it. Too many rows do not compile, but too few would
// leave empty descriptors of type 0 with no fields at the end. Types 26, 28 and 29 point to the
// same probe list, so an edit to it changes all three.
const StructureDescriptor kSmbiosCatalogue[kCatalogueSize] = {
    S(0, kBios, "BIOS"),
    S(1, kSystem, "System"),
    S(2, kBaseboard, "Baseboard"),
    S(3, kChassis, "Chassis"),
    S(4, kProcessor, "Processor"),
    S(5, kMemoryController, "Memory Controller"),
    S(6, kMemoryModule, "Memory Module"),
    S(7, kCache, "Cache"),
    S(8, kPortConnector, "Port Connector"),
    S(9, kSystemSlot, "System Slot"),
    S(10, kOnBoardDevice, "On Board Device"),
    S(11, kCountStrings, "OEM String"),
    S(12, kCountStrings, "System Configuration"),
    S(13, kBiosLanguage, "BIOS Language"),
    S(14, kGroupAssociation, "Group Association"),
    S(15, kSystemEventLog, "System Event Log"),
    S(16, kPhysicalMemoryArray, "Physical Memory Array"),
    S(17, kMemoryDevice, "Memory Device"),
    S(18, kMemoryError32, "32-bit Memory Error"),
    S(19, kMemoryArrayMappedAddress, "Memory Array Mapped Address"),
    S(20, kMemoryDeviceMappedAddress, "Memory Device Mapped Address"),
    S(21, kPointingDevice, "Built-In Pointing Device"),
    S(22, kPortableBattery, "Portable Battery"),
    S(23, kSystemReset, "System Reset"),
    S(24, kHardwareSecurity, "Hardware Security"),
    S(25, kSystemPowerControls, "System Power Controls"),
    S(26, kProbe, "Voltage Probe"),
    S(27, kCoolingDevice, "Cooling Device"),
    S(28, kProbe, "Temperature Probe"),
    S(29, kProbe, "Current Probe"),
    S(30, kOobRemoteAccess, "OOB Remote Access"),
    S(31, kBisEntryPoint, "BIS Entry Point"),
    S(32, kSystemBoot, "System Boot"),
    S(33, kMemoryError64, "64-bit Memory Error"),
    S(34, kManagementDevice, "Management Device"),
};

}  // namespace fnd::smbios
