// The system configuration probes over simulated machines: the flag bits from the profile
// files and the registry, the portable-machine test, the floppy fast-boot setting, the paging
// and cache entries by family, the free system resources with the library present, missing and
// without its entry point, and the font families of the screen.
#include "sys/config_probes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/fake_machine.h"
#include "frame/probe_kit.h"
#include "unit/smbios/smbios_support.h"

namespace fnd::test {
namespace {

using fake::OsProfile;

// One value of a profile file. The fields stand in the order in which ProbeWorld::Ini hands them
// to the simulated profile, and the value stays raw text, so a case can hold blanks, an empty
// string or trailing words.
struct IniEntry {
    const char* file;
    const char* section;
    const char* key;
    const char* value;
};

// A simulated machine of one family with profile entries and registry content.
struct ProbeWorld {
    // The profile is chosen after both members are built, so the kit is already bound to the
    // machine. Entries and registry content may therefore be added at any point before the probe
    // under test is called.
    explicit ProbeWorld(OsProfile profile) { machine.fakeVersion.Use(profile); }
    void Ini(const std::vector<IniEntry>& entries) {
        for (const IniEntry& e : entries) machine.fakeProfile.Set(e.file, e.section, e.key, e.value);
    }
    // The text holds keys and values without the REGEDIT4 header, which is put in front here; an
    // empty text thus imports as a registry file with no keys. A failed ASSERT returns from this
    // helper alone, and the calling test runs on with the failure recorded.
    void Registry(const std::string& text) {
        std::string error;
        ASSERT_TRUE(machine.fakeRegistry.Import("REGEDIT4\n\n" + text, &error)) << error;
    }

    // Must stay above the kit: members are built in order of declaration, and the kit's
    // initializer takes the machine.
    fake::FakeMachine machine;
    ProbeKit kit{machine};
};

// Shared by the flags table, where it must give bit 0x10, and the floppy table, where the same
// content must give 1.
const char* const kFloppyOne =
    "[HKEY_CURRENT_CONFIG\\Enum\\BIOS\\*PNP0700\\0C]\n\"floppyfastboot\"=dword:00000001\n";

// --- flags ----------------------------------------------------------------------------------

struct FlagsCase {
    const char* name;
    std::vector<IniEntry> ini;
    const char* registry;
    // The whole mask, compared for equality, so a bit set by mistake fails a case just as a
    // missing one does.
    std::int32_t flags;
};

// The parameter pairs a case with a system family, which lets one table state that the flags do
// not depend on the family.
class Flags : public ::testing::TestWithParam<std::tuple<FlagsCase, OsProfile>> {};

TEST_P(Flags, BitsFromTheProfileFilesAndTheRegistry) {
    const FlagsCase& c = std::get<0>(GetParam());
    ProbeWorld world(std::get<1>(GetParam()));
    world.Ini(c.ini);
    world.Registry(c.registry);
    EXPECT_EQ(ConfigFlags(world.kit), c.flags);
    // Counts registry keys still open after the probe; a probe that returns early without closing
    // its key fails here even when its flags are right.
    EXPECT_EQ(world.machine.fakeRegistry.OpenKeys(), 0);
}

// Each source has its own bit, and combined cases are sums: Mmio "0" gives 0x02 and paging "OFF"
// gives 0x40, together 0x42. Paging is matched without regard to case but as a whole word, so
// "offline" sets nothing. An empty Mmio counts as unset, not as 0. The last case adds 0x01, 0x02,
// 0x04, 0x10, 0x20, 0x40 and 0x80 to 0xF7, which leaves 0x08 clear.
const FlagsCase kFlagsCases[] = {
    {"NothingSet", {}, "", 0},
    {"MmioOffAndPagingOff", {{"SYSTEM.INI", "display", "Mmio", "0"}, {"SYSTEM.INI", "386enh", "paging", "OFF"}}, "",
     0x42},
    {"SafeMode", {{"WIN.INI", "windows", "SafeMode", "1"}}, "", 0x01},
    {"SafeModeZero", {{"WIN.INI", "windows", "SafeMode", "0"}}, "", 0},
    {"SafeModeInSystemIni", {{"SYSTEM.INI", "windows", "SafeMode", "1"}}, "", 0},
    {"MmioZero", {{"SYSTEM.INI", "display", "Mmio", "0"}}, "", 0x02},
    {"MmioOne", {{"SYSTEM.INI", "display", "Mmio", "1"}}, "", 0},
    {"MmioEmptyKeepsItsDefault", {{"SYSTEM.INI", "display", "Mmio", ""}}, "", 0},
    {"SoftwareCursor", {{"SYSTEM.INI", "display", "SwCursor", "1"}}, "", 0x04},
    {"FloppyFastBoot", {}, kFloppyOne, 0x10},
    {"NoDrives",
     {},
     "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer]\n"
     "\"NoDrives\"=dword:00000004\n",
     0x20},
    {"PagingOff", {{"SYSTEM.INI", "386enh", "paging", "off"}}, "", 0x40},
    {"PagingOn", {{"SYSTEM.INI", "386enh", "paging", "On"}}, "", 0},
    {"PagingOffAndMore", {{"SYSTEM.INI", "386enh", "paging", "offline"}}, "", 0},
    {"NoIde",
     {},
     "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\VXD\\IOS]\n\"NOIDE\"=dword:00000001\n",
     0x80},
    {"EverythingButTheUnusedBit",
     {{"WIN.INI", "windows", "SafeMode", "2"},
      {"SYSTEM.INI", "display", "Mmio", "0"},
      {"SYSTEM.INI", "display", "SwCursor", "1"},
      {"SYSTEM.INI", "386enh", "paging", "Off"}},
     "[HKEY_CURRENT_CONFIG\\Enum\\BIOS\\*PNP0700\\0C]\n\"floppyfastboot\"=dword:00000001\n"
     "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer]\n"
     "\"NoDrives\"=dword:03ffffff\n"
     "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\VXD\\IOS]\n\"NOIDE\"=dword:00000001\n",
     0xF7},
};

// Sixteen cases on two families make 32 tests.
INSTANTIATE_TEST_SUITE_P(Worlds, Flags,
                         ::testing::Combine(::testing::ValuesIn(kFlagsCases),
                                            ::testing::Values(OsProfile::Win98, OsProfile::WinXP)),
                         [](const auto& info) {
                             // The family suffix keeps the two runs of a case apart, as in
                             // SafeMode_95family and SafeMode_NT; the test library needs unique
                             // names made of letters, digits and underscores.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == OsProfile::Win98 ? "_95family" : "_NT");
                         });

// --- FloppyFastBoot -------------------------------------------------------------------------

struct FloppyCase {
    const char* name;
    const char* registry;
    // The answer is 1 for a stored 1 and 0 for the other contents in the table, including a
    // missing key, so a caller cannot tell "off" from "not there".
    std::int32_t expected;
};

class Floppy : public ::testing::TestWithParam<FloppyCase> {};

// One profile is enough here, because the FloppyFastBoot case of the flags table already runs on
// both families.
TEST_P(Floppy, ReadsTheFirstControllerOfTheCurrentConfiguration) {
    ProbeWorld world(OsProfile::Win98);
    world.Registry(GetParam().registry);
    EXPECT_EQ(FloppyFastBoot(world.kit), GetParam().expected);
    EXPECT_EQ(world.machine.fakeRegistry.OpenKeys(), 0);
}

// The value is compared with 1 rather than tested for being non-zero: a stored 2 gives 0. A
// one-byte binary value counts like a dword. With 0A holding no value and 0B holding 1 the answer
// is 0, so the search does not go on to a later controller.
INSTANTIATE_TEST_SUITE_P(
    Settings, Floppy,
    ::testing::Values(
        FloppyCase{"One", kFloppyOne, 1},
        FloppyCase{"Zero", "[HKEY_CURRENT_CONFIG\\Enum\\BIOS\\*PNP0700\\0C]\n\"floppyfastboot\"=dword:00000000\n", 0},
        FloppyCase{"Two", "[HKEY_CURRENT_CONFIG\\Enum\\BIOS\\*PNP0700\\0C]\n\"floppyfastboot\"=dword:00000002\n", 0},
        // The 95 family keeps it as one binary byte.
        FloppyCase{"OneByteBinary", "[HKEY_CURRENT_CONFIG\\Enum\\BIOS\\*PNP0700\\0C]\n\"floppyfastboot\"=hex:01\n", 1},
        FloppyCase{"NoValue", "[HKEY_CURRENT_CONFIG\\Enum\\BIOS\\*PNP0700\\0C]\n", 0},
        FloppyCase{"NoController", "[HKEY_CURRENT_CONFIG\\Enum\\BIOS\\*PNP0700]\n", 0},
        FloppyCase{"NoKey", "", 0},
        FloppyCase{"InTheMachineKeyInstead",
                   "[HKEY_LOCAL_MACHINE\\Enum\\BIOS\\*PNP0700\\0C]\n\"floppyfastboot\"=dword:00000001\n", 0},
        FloppyCase{"OnlyTheFirstControllerCounts",
                   "[HKEY_CURRENT_CONFIG\\Enum\\BIOS\\*PNP0700\\0A]\n"
                   "[HKEY_CURRENT_CONFIG\\Enum\\BIOS\\*PNP0700\\0B]\n\"floppyfastboot\"=dword:00000001\n",
                   0}),
    [](const auto& info) { return std::string(info.param.name); });

// --- isLaptop -------------------------------------------------------------------------------

struct LaptopCase {
    const char* name;
    OsProfile profile;
    int chassisType;  // -1: no chassis structure
    // Registry text for the bus test. Cases with a fixed chassis type fill it too, to show that
    // the chassis decides first.
    const char* busRegistry;
    std::int32_t expected;
};

class Laptop : public ::testing::TestWithParam<LaptopCase> {};

// Builds a small SMBIOS table by hand, places it in the simulated firmware and asks for the
// verdict. The bus entries go into the registry beside it, so both sources are present when the
// probe has to choose between them.
TEST_P(Laptop, ChassisTypeFirstThenTheBuses) {
    const LaptopCase& c = GetParam();
    FirmwareMachine f(fake::ProfileData(c.profile).getVersion);
    // The byte at offset 4 is 1 in both structures: it refers to the first string stored behind
    // the formatted part, here "Phoenix" and "Maker".
    std::vector<Bytes> parts = {
        Structure(0, 0, Formatted(0x13, {{4, 1}}), {"Phoenix"}),
        Structure(1, 1, Formatted(0x19, {{4, 1}}), {"Maker"}),
    };
    // A negative type leaves the chassis structure out altogether, which is different from a
    // structure with an unknown type. Other values go into the one byte at offset 5, so they must
    // lie in 0 to 0xFF.
    if (c.chassisType >= 0)
        parts.push_back(Structure(3, 3, Formatted(0x0D, {{5, static_cast<std::uint8_t>(c.chassisType)}})));
    parts.push_back(EndOfTable());
    Bytes table;
    // The structures must lie back to back with the end marker last, since an SMBIOS table has no
    // directory and a reader finds each structure from the end of the one before.
    for (const Bytes& p : parts) table.insert(table.end(), p.begin(), p.end());
    f.FirmwareHolds(table);
    ASSERT_TRUE(f.machine.fakeRegistry.Import(std::string("REGEDIT4\n\n") + c.busRegistry));
    EXPECT_EQ(IsLaptop(f.kit), c.expected);
}

// On this family PCMCIA shows as a key of its own under Enum, while PCI is named in the BusType
// value of a root device.
const char* const kPcmcia9x =
    "[HKEY_LOCAL_MACHINE\\Enum\\PCMCIA]\n[HKEY_LOCAL_MACHINE\\Enum\\Root\\*PNP0C01\\0000]\n\"BusType\"=\"PCI\"\n";
// On NT the buses are numbered adapter keys, each naming its bus in Identifier; PCMCIA and PCI
// stand in separate keys.
const char* const kPcmciaNt =
    "[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\SYSTEM\\MultifunctionAdapter\\0]\n\"Identifier\"=\"PCMCIA\"\n"
    "[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\SYSTEM\\MultifunctionAdapter\\1]\n\"Identifier\"=\"PCI\"\n";
const char* const kPciIsa9x = "[HKEY_LOCAL_MACHINE\\Enum\\Root\\*PNP0C01\\0000]\n\"BusType\"=\"PCI,ISA\"\n";
// Holds the bus name in small letters and no other bus; the expected answer is 0.
const char* const kLowerPcmcia9x = "[HKEY_LOCAL_MACHINE\\Enum\\Root\\*PNP0C01\\0000]\n\"BusType\"=\"pcmcia\"\n";

// With a chassis structure the type alone decides: 0x08, 0x09, 0x0A, 0x0B and 0x0E give 1 with no
// bus entries, while 0x03, 0x07 and 0x0C give 0, two of them despite PCMCIA. The top bit is the
// chassis lock and is masked off, so 0x8A counts as 0x0A and 0x83 as 0x03. With type -1 the buses
// are consulted.
INSTANTIATE_TEST_SUITE_P(
    Machines, Laptop,
    ::testing::Values(LaptopCase{"LapTop", OsProfile::WinXP, 0x09, "", 1},
                      LaptopCase{"Portable", OsProfile::Win98, 0x08, "", 1},
                      LaptopCase{"Notebook", OsProfile::WinXP, 0x0A, "", 1},
                      LaptopCase{"SubNotebook", OsProfile::Win2000, 0x0E, "", 1},
                      LaptopCase{"HandHeld", OsProfile::WinXP, 0x0B, "", 1},
                      LaptopCase{"LockableNotebook", OsProfile::WinXP, 0x8A, "", 1},
                      LaptopCase{"LockableDesktopWithPcmcia", OsProfile::WinXP, 0x83, kPcmciaNt, 0},
                      LaptopCase{"DesktopWithPcmcia", OsProfile::Win98, 0x03, kPcmcia9x, 0},
                      LaptopCase{"DockingStationWithPcmcia", OsProfile::WinXP, 0x0C, kPcmciaNt, 0},
                      LaptopCase{"Tower", OsProfile::WinXP, 0x07, "", 0},
                      LaptopCase{"NoChassisPcmciaPci95family", OsProfile::Win98, -1, kPcmcia9x, 1},
                      LaptopCase{"NoChassisPcmciaPciNt", OsProfile::WinXP, -1, kPcmciaNt, 1},
                      LaptopCase{"NoChassisPciIsa", OsProfile::Win98, -1, kPciIsa9x, 0},
                      LaptopCase{"NoChassisLowerCasePcmcia", OsProfile::Win98, -1, kLowerPcmcia9x, 0},
                      LaptopCase{"NoChassisNoBuses", OsProfile::WinXP, -1, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// --- paging and file-cache entries ----------------------------------------------------------

const std::vector<IniEntry> kSystemIni = {
    {"SYSTEM.INI", "386enh", "PagingDrive", "D:\\"},
    {"SYSTEM.INI", "386enh", "MinPagingFileSize", "32768"},
    {"SYSTEM.INI", "386enh", "MaxPagingFileSize", " 262144 kB"},
    {"SYSTEM.INI", "386enh", "MaxPhysPage", "1FFF"},
    {"SYSTEM.INI", "vcache", "MinFileCache", "1024"},
    {"SYSTEM.INI", "vcache", "MaxFileCache", "8192"},
};

TEST(PagingAndCache, ReadFromSystemIniOnThe95Family) {
    for (OsProfile p : {OsProfile::Win95, OsProfile::Win98SE, OsProfile::WinMe}) {
        SCOPED_TRACE(fake::ProfileData(p).name);
        // A new world for each family, so no profile or entry carries over from the round before.
        ProbeWorld world(p);
        world.Ini(kSystemIni);
        EXPECT_EQ(PagingDrive(world.kit), "D:\\");
        EXPECT_EQ(MinPagingFileSize(world.kit), 32768);
        // Stored as " 262144 kB": the leading blank is skipped and reading stops at the first
        // character after the digits.
        EXPECT_EQ(MaxPagingFileSize(world.kit), 262144);
        // This entry is hexadecimal, unlike its neighbours: 1FFF is 4096 + 3840 + 240 + 15 = 8191.
        EXPECT_EQ(MaxPhysPage(world.kit), 8191);
        EXPECT_EQ(MinFileCache(world.kit), 1024);
        EXPECT_EQ(MaxFileCache(world.kit), 8192);
    }
}

// The same entries as on the 95 family are installed on purpose, so the zeros and the empty drive
// come from the family check and not from an empty profile.
TEST(PagingAndCache, NothingOnTheNtFamily) {
    for (OsProfile p : {OsProfile::Nt4, OsProfile::Win2000, OsProfile::WinXP, OsProfile::Win2003}) {
        SCOPED_TRACE(fake::ProfileData(p).name);
        ProbeWorld world(p);
        world.Ini(kSystemIni);
        EXPECT_EQ(PagingDrive(world.kit), "");
        EXPECT_EQ(MinPagingFileSize(world.kit), 0);
        EXPECT_EQ(MaxPagingFileSize(world.kit), 0);
        EXPECT_EQ(MaxPhysPage(world.kit), 0);
        EXPECT_EQ(MinFileCache(world.kit), 0);
        EXPECT_EQ(MaxFileCache(world.kit), 0);
    }
}

// Gives the same results as the NT family, so a caller cannot tell an absent entry from a system
// that does not use it.
TEST(PagingAndCache, MissingEntriesAreZeroAndEmpty) {
    ProbeWorld world(OsProfile::Win98);
    EXPECT_EQ(PagingDrive(world.kit), "");
    EXPECT_EQ(MinPagingFileSize(world.kit), 0);
    EXPECT_EQ(MaxPhysPage(world.kit), 0);
    EXPECT_EQ(MaxFileCache(world.kit), 0);
}

TEST(PagingAndCache, PagingDriveIsCutToNineCharacters) {
    ProbeWorld world(OsProfile::Win98);
    world.Ini({{"SYSTEM.INI", "386enh", "PagingDrive", "C:\\PAGING\\FILES"}});
    // The first nine characters: three for "C:\" and six for "PAGING".
    EXPECT_EQ(PagingDrive(world.kit), "C:\\PAGING");
}

struct HexCase {
    const char* name;
    const char* text;
    // Signed, as the probe returns it; a value with its top bit set is expected as a negative
    // number.
    std::int32_t expected;
};

class MaxPhysPageText : public ::testing::TestWithParam<HexCase> {};

TEST_P(MaxPhysPageText, IsReadAsHexadecimal) {
    ProbeWorld world(OsProfile::Win98);
    world.Ini({{"SYSTEM.INI", "386enh", "MaxPhysPage", GetParam().text}});
    EXPECT_EQ(MaxPhysPage(world.kit), GetParam().expected);
}

// Digits are taken up to the first character that is not hexadecimal, so "2Gq" gives 2 and "zz"
// gives 0; a 0x prefix and a leading blank are skipped. Longer input wraps instead of stopping at
// a limit: "123456789" loses its leading 1 and leaves 0x23456789, and eight F digits give -1.
INSTANTIATE_TEST_SUITE_P(Texts, MaxPhysPageText,
                         ::testing::Values(HexCase{"UpperCase", "1FFF", 8191}, HexCase{"LowerCase", "1fff", 8191},
                                           HexCase{"NoHexDigits", "zz", 0}, HexCase{"Prefixed", "0x400", 1024},
                                           HexCase{"LeadingBlank", " 3FF", 1023}, HexCase{"DigitsThenText", "2Gq", 2},
                                           HexCase{"AllBits", "FFFFFFFF", -1},
                                           HexCase{"NineDigitsKeepThirtyTwoBits", "123456789", 0x23456789}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- FreeSystemResources --------------------------------------------------------------------

enum class Library { Present, Missing, NoEntryPoint };

struct ResourcesCase {
    const char* name;
    OsProfile profile;
    Library library;
    std::int16_t kind;
    // The results -1 and -2 are error codes for a library that does not load and for one without
    // the entry point; the remaining results are resource figures.
    std::int16_t expected;
};

class Resources : public ::testing::TestWithParam<ResourcesCase> {};

TEST_P(Resources, ByFamilyAndLibrary) {
    const ResourcesCase& c = GetParam();
    ProbeWorld world(c.profile);
    fake::FakeLibraries& libraries = world.machine.fakeLibraries;
    if (c.library != Library::Missing) libraries.AddModule("SYSRES.DLL", fake::SysResExports());
    // The module was added just above and stays loadable, so this case gets past the load and
    // fails at the lookup of the function.
    if (c.library == Library::NoEntryPoint) libraries.RemoveExport("SYSRES.DLL", "GetFreeSystemResources32");
    // The last entry checks the sign on the way back: 0xFFF0 as a signed 16-bit number is 65520 -
    // 65536 = -16.
    world.machine.fakeSysRes.freeByKind = {{0, 83}, {1, 77}, {2, 91}, {-3, 0xFFF0}};
    EXPECT_EQ(FreeSystemResources(world.kit, c.kind), c.expected);
    // Must hold on the failure path too: when the entry point is missing, the library has been
    // loaded and still has to be freed.
    EXPECT_EQ(libraries.OpenLoads(), 0);
    EXPECT_FALSE(world.machine.fakeSysRes.wrongAddress);
    // Platform number 2 is the NT family in the Windows version structure.
    const bool nt = fake::ProfileData(c.profile).info.dwPlatformId == 2;
    if (nt) {
        // On NT the library is not even tried, although some of these cases have it present.
        EXPECT_EQ(libraries.loadCalls, 0);
    }
    // Exactly one call with the kind unchanged is expected when the library can be used, and no
    // call otherwise. The size check is an ASSERT because the next line reads element 0.
    if (c.library == Library::Present && !nt) {
        ASSERT_EQ(world.machine.fakeSysRes.kinds.size(), 1u);
        EXPECT_EQ(world.machine.fakeSysRes.kinds[0], c.kind);
    } else {
        EXPECT_TRUE(world.machine.fakeSysRes.kinds.empty());
    }
}

// On the 95 family the figure comes from the library, by kind. On NT it is a fixed 90, whatever
// the kind and whether or not the library exists, so kind 7 is answered as well.
INSTANTIATE_TEST_SUITE_P(
    Families, Resources,
    ::testing::Values(ResourcesCase{"SystemKind95", OsProfile::Win95, Library::Present, 0, 83},
                      ResourcesCase{"GdiKind98", OsProfile::Win98, Library::Present, 1, 77},
                      ResourcesCase{"UserKindMe", OsProfile::WinMe, Library::Present, 2, 91},
                      ResourcesCase{"NegativeKindPassedSigned", OsProfile::Win98, Library::Present, -3, -16},
                      ResourcesCase{"NoLibrary98", OsProfile::Win98, Library::Missing, 0, -1},
                      ResourcesCase{"NoEntryPoint98", OsProfile::Win98SE, Library::NoEntryPoint, 0, -2},
                      ResourcesCase{"NtWithLibrary", OsProfile::WinXP, Library::Present, 0, 90},
                      ResourcesCase{"NtAnyKind", OsProfile::Nt4, Library::Present, 7, 90},
                      ResourcesCase{"NtWithoutLibrary", OsProfile::Win2000, Library::Missing, 2, 90}),
    [](const auto& info) { return std::string(info.param.name); });

// --- NumFonts -------------------------------------------------------------------------------

TEST(NumFonts, CountsEveryFamilyOfTheScreenAndReleasesItsDc) {
    // The families carry the type flags 0x1, 0x4, 0x2 and 0x0 so that a filter on any of these
    // would lower the count. Seven callbacks show that the enumeration ran to its end, and no open
    // device context that the screen's was released.
    ProbeWorld world(OsProfile::WinXP);
    world.machine.fakeFonts.families = {{"System", 0x1}, {"Fixedsys", 0x1}, {"Small Fonts", 0x1},
                                        {"Arial", 0x4},  {"Tahoma", 0x4},   {"Printer Font", 0x2},
                                        {"Vector", 0x0}};
    EXPECT_EQ(NumFonts(world.kit), 7);
    EXPECT_EQ(world.machine.fakeFonts.OpenDcs(), 0);
    EXPECT_EQ(world.machine.fakeFonts.callbacks, 7);
}

TEST(NumFonts, NoFamiliesOrNoDcIsZero) {
    ProbeWorld world(OsProfile::Win98);
    EXPECT_EQ(NumFonts(world.kit), 0);
    // A family is now present, so the second zero can come only from the device context that could
    // not be had.
    world.machine.fakeFonts.families = {{"Arial", 0x4}};
    world.machine.fakeFonts.noDc = true;
    EXPECT_EQ(NumFonts(world.kit), 0);
    EXPECT_EQ(world.machine.fakeFonts.OpenDcs(), 0);
}

}  // namespace
}  // namespace fnd::test
