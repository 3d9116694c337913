// Machine identity (BIOS, maker, model, serial, computer name, buses) with and without SMBIOS
// tables, on the 95/98/Me family and the NT family, with their registry and file fallbacks.
#include <gtest/gtest.h>

#include "sim/fake_firmware.h"
#include "sim/fake_machine.h"
#include "frame/probe_kit.h"
#include "smbios_support.h"
#include "sys/identity.h"

namespace fnd::test {
namespace {

using fake::OsProfile;

// Drives the machine identity functions against a simulated computer and checks the exact text
// they return. Each test builds a machine for one OS profile, plants firmware tables, registry
// text, OEM file entries or a computer name in its fakes, then calls the functions through a kit
// built on that same machine. A source that is not planted counts as absent, which is how the
// fallbacks are reached. The Identity suite runs the same bodies on both Windows families, while
// registry cases carry their own profile because the keys differ by family.
struct IdentityMachine {
    explicit IdentityMachine(OsProfile profile) {
        machine.fakeVersion.Use(profile);
    }
    // The Win32 version number has its top bit set on the 95/98/Me family and clear on NT, so the
    // family follows from the profile given to the constructor.
    bool Is9x() { return (machine.fakeVersion.version & 0x80000000u) != 0; }
    // Puts the table where the chosen family's code looks for it, so a test body need not know the
    // family: low memory on 9x, the BIOS reader's RAW output on NT.
    void Firmware(const Bytes& table) {
        if (Is9x()) {
            lowMemory.PlaceTable(table);
        } else {
            reader.outcomes["RAW"].output.assign(table.begin(), table.end());
        }
    }
    // A failed import leaves only this function, not the calling test, which then runs on with the
    // registry as it is. Callers pass bare keys because the REGEDIT4 header is added here.
    void Registry(const std::string& text) { ASSERT_TRUE(machine.fakeRegistry.Import("REGEDIT4\n\n" + text)); }

    fake::FakeMachine machine;
    fake::FakeLowMemory& lowMemory = machine.fakeLowMemory;
    fake::FakeBiosReader& reader = machine.fakeBiosReader;
    fake::FakeProfile& profile_ = machine.fakeProfile;
    fake::FakeComputerName& computerName = machine.fakeComputerName;
    // Must stay below machine, since members are initialised in declaration order and the kit is
    // built from it.
    ProbeKit kit{machine};
};

// An empty serial argument gives a structure without a serial, not one with an empty string:
// SMBIOS text fields hold a 1-based string number, and 0 means no string.
Bytes IdentityTable(const std::string& systemSerial, const std::string& chassisSerial, const std::string& boardSerial) {
    // Offset 7 holds the serial's string number in both the chassis and the baseboard structure,
    // so one helper serves both. The type doubles as the handle, which keeps the four handles
    // distinct.
    auto withSerial = [](std::uint8_t type, std::size_t length, const std::string& serial) {
        return serial.empty() ? Structure(type, type, Formatted(length, {}))
                              : Structure(type, type, Formatted(length, {{7, 1}}), {serial});
    };
    // The system structure keeps a third string even without a serial. Offset 7 is then 0 and
    // nothing points at the "-", so code that took string 3 regardless would return "-" instead of
    // moving on to the chassis.
    return Concat({
        Structure(0, 0, Formatted(0x13, {{4, 1}, {5, 2}, {8, 3}}), {"Phoenix", "A05", "07/24/2002"}),
        Structure(1, 1, Formatted(0x19, {{4, 1}, {5, 2}, {7, systemSerial.empty() ? 0 : 3}}),
                  {"Dell Computer Corporation", "OptiPlex GX110", systemSerial.empty() ? "-" : systemSerial}),
        withSerial(3, 0x0D, chassisSerial),
        withSerial(2, 0x08, boardSerial),
        EndOfTable(),
    });
}

class Identity : public ::testing::TestWithParam<OsProfile> {};

TEST_P(Identity, PrefersTheFirmwareTables) {
    IdentityMachine f(GetParam());
    f.Firmware(IdentityTable("SYS-1", "CH-1", "BB-1"));
    // Holds rival BIOS values for both families at once, so the firmware has something to win
    // against under each profile.
    f.Registry("[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\SYSTEM]\n\"SystemBiosVersion\"=\"DELL   - 7\"\n"
               "[HKEY_LOCAL_MACHINE\\Enum\\Root\\*PNP0C01\\0000]\n\"BIOSName\"=\"Award\"\n");
    f.profile_.Set("C:\\WINDOWS\\System32\\oeminfo.ini", "General", "Manufacturer", "OEM Inc");
    EXPECT_EQ(MachineBios(f.kit), "Phoenix A05 07/24/2002");
    EXPECT_EQ(MachineMaker(f.kit), "Dell Computer Corporation");
    EXPECT_EQ(MachineModel(f.kit), "OptiPlex GX110");
    EXPECT_EQ(MachineSerial(f.kit), "SYS-1");
    // Checked after all four calls, so a key left open by one of them fails here even when the
    // texts are right.
    EXPECT_EQ(f.machine.fakeRegistry.OpenKeys(), 0);
}

// The first of system, chassis and baseboard to have a serial wins. Each step uses a fresh
// machine, so a table from the step before cannot answer.
TEST_P(Identity, SerialFallsThroughChassisToBaseboard) {
    IdentityMachine f(GetParam());
    f.Firmware(IdentityTable("", "CH-1", "BB-1"));
    EXPECT_EQ(MachineSerial(f.kit), "CH-1");
    IdentityMachine g(GetParam());
    g.Firmware(IdentityTable("", "", "BB-1"));
    EXPECT_EQ(MachineSerial(g.kit), "BB-1");
    IdentityMachine h(GetParam());
    h.Firmware(IdentityTable("", "", ""));
    EXPECT_EQ(MachineSerial(h.kit), "");
}

TEST_P(Identity, MakerAndModelFallBackOnTheOemFile) {
    IdentityMachine f(GetParam());  // no tables at all
    f.profile_.Set("C:\\WINDOWS\\System32\\oeminfo.ini", "General", "Manufacturer", "OEM Inc");
    f.profile_.Set("C:\\WINDOWS\\System32\\oeminfo.ini", "General", "Model", "Box 3000");
    EXPECT_EQ(MachineMaker(f.kit), "OEM Inc");
    EXPECT_EQ(MachineModel(f.kit), "Box 3000");
    EXPECT_EQ(MachineSerial(f.kit), "");

    IdentityMachine g(GetParam());  // neither tables nor file
    EXPECT_EQ(MachineMaker(g.kit), "");
    EXPECT_EQ(MachineModel(g.kit), "");
}

TEST_P(Identity, ComputerNameFromTheSystem) {
    IdentityMachine f(GetParam());
    f.computerName.name = "WORKSTATION-015";  // 15 characters fit the 16-byte buffer
    EXPECT_EQ(MachineComputerName(f.kit), "WORKSTATION-015");
    // 16 characters and the closing null need 17 bytes, one more than the buffer holds. The
    // expected answer is empty text, not a shortened name.
    f.computerName.name = "WORKSTATION-0016";
    EXPECT_EQ(MachineComputerName(f.kit), "");
    f.computerName.name = "PC";
    // The name itself would fit, so the empty answer can come only from the failing call.
    f.computerName.fails = true;
    EXPECT_EQ(MachineComputerName(f.kit), "");
}

// googletest wants unique test names made of letters, digits and underscores, so the enumerator's
// number is used. Renumbering the enum renames the tests.
INSTANTIATE_TEST_SUITE_P(Families, Identity,
                         ::testing::Values(OsProfile::Win95, OsProfile::Win98SE, OsProfile::Nt4, OsProfile::Win2000,
                                           OsProfile::WinXP),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param)); });

// One registry text and the exact result it must give, used by both the BIOS and the bus suite.
// The name ends up in the test name, so it must be unique within its suite and free of blanks.
struct RegistryCase {
    const char* name;
    OsProfile profile;
    const char* registry;
    const char* expected;
};

class BiosFromRegistry : public ::testing::TestWithParam<RegistryCase> {};

// The separating blank stays even when a side is missing: a name alone gives "Award " and a date
// alone " 04/15/99". A trimmed result would fail.
TEST_P(BiosFromRegistry, HasOneSpaceBetweenNameAndDate) {
    IdentityMachine f(GetParam().profile);
    f.Registry(GetParam().registry);
    EXPECT_EQ(MachineBios(f.kit), GetParam().expected);
    EXPECT_EQ(f.machine.fakeRegistry.OpenKeys(), 0);
}


// On 9x, BIOSVersion stands in for a missing BIOSName. On NT the version may be a multi-string,
// written hex(7), of which only the part before the first blank is kept.
INSTANTIATE_TEST_SUITE_P(
    Families, BiosFromRegistry,
    ::testing::Values(
        RegistryCase{"NameAndDate9x", OsProfile::Win98, "[HKEY_LOCAL_MACHINE\\Enum\\Root\\*PNP0C01\\0000]\n"
                                                        "\"BIOSName\"=\"Award\"\n\"BIOSDate\"=\"04/15/99\"\n",
                     "Award 04/15/99"},
        RegistryCase{"VersionWhenNoName9x", OsProfile::WinMe, "[HKEY_LOCAL_MACHINE\\Enum\\Root\\*PNP0C01\\0000]\n"
                                                              "\"BIOSVersion\"=\"4.51 PG\"\n\"BIOSDate\"=\"04/15/99\"\n",
                     "4.51 PG 04/15/99"},
        RegistryCase{"NameOnly9x", OsProfile::Win95, "[HKEY_LOCAL_MACHINE\\Enum\\Root\\*PNP0C01\\0000]\n"
                                                     "\"BIOSName\"=\"Award\"\n",
                     "Award "},
        RegistryCase{"Nothing9x", OsProfile::Win98, "", " "},
        RegistryCase{"CutAtFirstBlankNt", OsProfile::WinXP, "[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\SYSTEM]\n"
                                                            "\"SystemBiosVersion\"=hex(7):44,45,4c,4c,20,20,20,2d,20,37,00,"
                                                            "50,68,6f,65,6e,69,78,00,00\n"
                                                            "\"SystemBiosDate\"=\"03/12/03\"\n",
                     "DELL 03/12/03"},
        RegistryCase{"DateOnlyNt", OsProfile::Nt4, "[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\SYSTEM]\n"
                                                   "\"SystemBiosDate\"=\"04/15/99\"\n",
                     " 04/15/99"},
        RegistryCase{"NothingNt", OsProfile::Win2000, "", " "}),
    [](const auto& info) { return std::string(info.param.name); });

class Buses : public ::testing::TestWithParam<RegistryCase> {};

// Separators are part of the expected text, so a bus entry that is empty still shows as a leading
// or trailing comma.
TEST_P(Buses, ListTheSystemBuses) {
    IdentityMachine f(GetParam().profile);
    f.Registry(GetParam().registry);
    EXPECT_EQ(MachineBuses(f.kit), GetParam().expected);
    EXPECT_EQ(f.machine.fakeRegistry.OpenKeys(), 0);
}

// On 9x the mere presence of the PCMCIA key yields "PCMCIA,", and BusType is appended if there is
// one. On NT the adapter keys are read from 0 upwards until a number is missing or four have been
// read: keys 0 and 2 give just "PCI", and the fifth adapter E is dropped. An adapter without an
// Identifier does not end the walk; it adds an empty entry, hence ",ISA".
INSTANTIATE_TEST_SUITE_P(
    Families, Buses,
    ::testing::Values(
        RegistryCase{"PcmciaAndPci9x", OsProfile::Win98, "[HKEY_LOCAL_MACHINE\\Enum\\PCMCIA]\n"
                                                         "[HKEY_LOCAL_MACHINE\\Enum\\Root\\*PNP0C01\\0000]\n"
                                                         "\"BusType\"=\"PCI\"\n",
                     "PCMCIA,PCI"},
        RegistryCase{"Isa9x", OsProfile::Win95, "[HKEY_LOCAL_MACHINE\\Enum\\Root\\*PNP0C01\\0000]\n"
                                                "\"BusType\"=\"ISA\"\n",
                     "ISA"},
        RegistryCase{"PcmciaOnly9x", OsProfile::WinMe, "[HKEY_LOCAL_MACHINE\\Enum\\PCMCIA]\n", "PCMCIA,"},
        RegistryCase{"ThreeAdaptersNt", OsProfile::WinXP,
                     "[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\SYSTEM\\MultifunctionAdapter\\0]\n\"Identifier\"=\"PCI\"\n"
                     "[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\SYSTEM\\MultifunctionAdapter\\1]\n\"Identifier\"=\"PNP BIOS\"\n"
                     "[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\SYSTEM\\MultifunctionAdapter\\2]\n\"Identifier\"=\"ISA\"\n",
                     "PCI,PNP BIOS,ISA"},
        RegistryCase{"GapStopsNt", OsProfile::Nt4,
                     "[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\SYSTEM\\MultifunctionAdapter\\0]\n\"Identifier\"=\"PCI\"\n"
                     "[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\SYSTEM\\MultifunctionAdapter\\2]\n\"Identifier\"=\"ISA\"\n",
                     "PCI"},
        RegistryCase{"AtMostFourNt", OsProfile::Win2003,
                     "[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\SYSTEM\\MultifunctionAdapter\\0]\n\"Identifier\"=\"A\"\n"
                     "[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\SYSTEM\\MultifunctionAdapter\\1]\n\"Identifier\"=\"B\"\n"
                     "[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\SYSTEM\\MultifunctionAdapter\\2]\n\"Identifier\"=\"C\"\n"
                     "[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\SYSTEM\\MultifunctionAdapter\\3]\n\"Identifier\"=\"D\"\n"
                     "[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\SYSTEM\\MultifunctionAdapter\\4]\n\"Identifier\"=\"E\"\n",
                     "A,B,C,D"},
        RegistryCase{"AdapterWithoutIdentifierNt", OsProfile::WinXP,
                     "[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\SYSTEM\\MultifunctionAdapter\\0]\n"
                     "[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\SYSTEM\\MultifunctionAdapter\\1]\n\"Identifier\"=\"ISA\"\n",
                     ",ISA"},
        RegistryCase{"NoAdaptersNt", OsProfile::WinXP, "[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\SYSTEM]\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fnd::test
