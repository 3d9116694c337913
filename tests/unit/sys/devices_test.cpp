// The device and monitor inventory on its three paths: the dynamic Config Manager keys of
// Windows 95/98/Me, the Enum registry tree of NT 4.0 and the setup API of Windows 2000 and
// later, each over a small simulated machine; the monitor table; the "load problem" boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/fake_machine.h"
#include "frame/probe_kit.h"
#include "platform/setup_api.h"
#include "sys/devices.h"

namespace fnd::sys {
namespace {

using fake::OsProfile;
using Device = fake::FakeSetupApi::Device;

// Stands for "not known" in the three numeric fields of a record. Zero cannot play that part,
// because it is a real reading: the first monitor of the 98 fixture has problem 0.
constexpr std::uint32_t kAllBits = 0xFFFFFFFFu;
// Class GUIDs of monitors and network cards. Followed by a number such as \0000 they form the
// Driver property of a simulated device.
constexpr const char* kMonitorGuid = "{4D36E96E-E325-11CE-BFC1-08002BE10318}";
constexpr const char* kNetGuid = "{4D36E972-E325-11CE-BFC1-08002BE10318}";

// One simulated machine with its probe kit and one device inventory. The inventory keeps its state
// between calls, so a test that needs a fresh device table makes a new rig.
struct DeviceRig {
    // `setupapi`, `cfgmgr`: which of "setupapi.dll" and "cfgmgr32.dll" can be loaded.
    explicit DeviceRig(OsProfile profile, bool setupapi = true, bool cfgmgr = true) : kit(machine) {
        machine.fakeVersion.Use(profile);
        if (setupapi) machine.fakeLibraries.AddModule("setupapi.dll", fake::SetupApiExports());
        if (cfgmgr) machine.fakeLibraries.AddModule("cfgmgr32.dll", fake::CfgMgrExports());
    }
    // A failed ASSERT leaves just this helper; the calling test goes on and its later checks fail
    // as well.
    void Import(const std::string& file) {
        std::string error;
        ASSERT_TRUE(machine.fakeRegistry.ImportFile(std::string(FND_FIXTURE_DIR) + "/registry/" + file, &error))
            << error;
    }
    // Returns 1 with the device in devices.current, or 0 with that record cleared.
    int Select(int index) { return DeviceInfo(kit, devices, index); }
    // A reference into the inventory, not a copy: the next Select overwrites what it shows.
    const DeviceRecord& current() const { return devices.current; }
    // Returns the box texts in the order shown and checks caption and style on the way. The checks
    // are EXPECT because ASSERT cannot be used in a function that returns a value.
    std::vector<std::string> Boxes() const {
        std::vector<std::string> texts;
        for (const auto& box : machine.fakeUi.boxes) {
            EXPECT_EQ(box.caption, "load problem");
            EXPECT_EQ(box.style, 0u) << "an OK button and nothing else";
            texts.push_back(box.text);
        }
        return texts;
    }
    // The classes of every device the object lists.
    std::vector<std::string> Classes() {
        // Walks up from index 0 until a call fails, so the current record is cleared afterwards
        // and must be selected anew. On the path of Windows 95/98/Me such a walk would also add a
        // monitor entry for each monitor visited.
        std::vector<std::string> classes;
        for (int i = 0; Select(i) == 1; ++i) classes.push_back(current().deviceClass);
        return classes;
    }

    // Declared before the kit, which is built from it in the constructor's initializer list.
    fake::FakeMachine machine;
    ProbeKit kit;
    DeviceInventory devices;
};

using Texts = std::vector<std::string>;

// The state of a record after a call that found no device: texts empty, numbers with all bits set
// rather than zero.
void ExpectCleared(const DeviceRecord& r) {
    EXPECT_STREQ(r.deviceClass, "");
    EXPECT_STREQ(r.vendor, "");
    EXPECT_STREQ(r.product, "");
    EXPECT_STREQ(r.driverDate, "");
    EXPECT_STREQ(r.hardwareKey, "");
    EXPECT_EQ(r.configFlags, kAllBits);
    EXPECT_EQ(r.problem, kAllBits);
    EXPECT_EQ(r.status, kAllBits);
}

// --- the monitor table and its members ---------------------------------------------------------

TEST(MonitorMembers, EmptyTableAndIndexesOutside) {
    // The members must go by monitorCount and not by what lies in the array. Slot 1 holds a serial
    // number but the count is 1, so index 1 must read as empty, like -1 and indexes past the four
    // slots.
    DeviceInventory devices;
    EXPECT_EQ(devices.monitorCount, 0);
    devices.monitorCount = 1;
    std::snprintf(devices.monitors[0].name, sizeof devices.monitors[0].name, "M");
    devices.monitors[0].serial = 7;
    devices.monitors[1].serial = 9;  // beyond the count: not a monitor
    for (int i : {-1, 1, 4, 7, 32767}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(MonitorName(devices, i), "");
        EXPECT_EQ(MonitorRanges(devices, i), "");
        EXPECT_EQ(MonitorSerial(devices, i), 0u);
        EXPECT_EQ(MonitorMaxHRes(devices, i), 0);
        EXPECT_EQ(MonitorYear(devices, i), 0);
    }
    EXPECT_EQ(MonitorName(devices, 0), "M");
    EXPECT_EQ(MonitorSerial(devices, 0), 7u);
}

struct ResolutionCase {
    const char* name;
    const char* text;
    // Signed, since the text may carry a sign.
    int hRes, vRes;
};

class MaxResolution : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(MaxResolution, NumbersBeforeAndAfterTheComma) {
    DeviceInventory devices;
    devices.monitorCount = 1;
    // Passed through "%s" so that the text is copied as it stands and cut to the field.
    std::snprintf(devices.monitors[0].maxResolution, sizeof devices.monitors[0].maxResolution, "%s", GetParam().text);
    EXPECT_EQ(MonitorMaxHRes(devices, 0), GetParam().hRes);
    EXPECT_EQ(MonitorMaxVRes(devices, 0), GetParam().vRes);
}

// Each number is read on its own: leading blanks and a sign are accepted, and the first other
// character ends it. In "1024x768,640x480" the width stops at the x with 1024, and the height
// starts after the first comma and stops at the next x with 640. Without a comma the height is 0.
INSTANTIATE_TEST_SUITE_P(Texts, MaxResolution,
                         ::testing::Values(ResolutionCase{"WidthAndHeight", "1280,1024", 1280, 1024},
                                           ResolutionCase{"WidthOnly", "1280", 1280, 0},
                                           ResolutionCase{"Empty", "", 0, 0},
                                           ResolutionCase{"BlanksAndSigns", "  +800, -600", 800, -600},
                                           ResolutionCase{"StopsAtNonDigit", "1024x768,640x480", 1024, 640},
                                           ResolutionCase{"NoDigits", "wide,high", 0, 0},
                                           ResolutionCase{"SecondCommaIgnored", "1,2,3", 1, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Values beyond the range stop at its ends instead of wrapping, and a null text reads as 0. The
// lower limit is written as a subtraction because 2147483648 does not fit an int literal.
TEST(DecimalPrefix, StaysWithin32Bits) {
    EXPECT_EQ(DecimalPrefix("99999999999"), 2147483647);
    EXPECT_EQ(DecimalPrefix("-99999999999"), -2147483647 - 1);
    EXPECT_EQ(DecimalPrefix(nullptr), 0);
}

// --- Windows 95/98/Me ---------------------------------------------------------------------

TEST(DynamicRegistryPath, EachCallReadsOneDevice) {
    DeviceRig rig(OsProfile::Win98);
    rig.Import("devices_98.reg");

    ASSERT_EQ(rig.Select(0), 1);
    // Refers to the live record, so everything read through it has to be checked before the next
    // Select.
    const DeviceRecord& r = rig.current();
    EXPECT_STREQ(r.deviceClass, "Monitor");
    EXPECT_STREQ(r.vendor, "(Standard monitor types)") << "the vendor is kept on this family";
    EXPECT_STREQ(r.product, "Plug and Play Monitor");
    // The leading blank belongs to the date text; it is neither trimmed nor replaced by a zero.
    EXPECT_STREQ(r.driverDate, " 6-11-1998");
    EXPECT_EQ(r.configFlags, 0u);
    EXPECT_EQ(r.problem, 0u);
    EXPECT_EQ(r.status, 0x0180600Au);
    EXPECT_STREQ(r.hardwareKey, "MONITOR\\DELA01A\\0001166E");
    // Selecting the device has entered it in the monitor table; there is no separate scan for
    // monitors on this path.
    ASSERT_EQ(rig.devices.monitorCount, 1);
    EXPECT_EQ(MonitorName(rig.devices, 0), "DELL P1130");
    // The resolution comes from a registry text, while size, year, week and serial number come
    // from the EDID.
    EXPECT_EQ(MonitorMaxHRes(rig.devices, 0), 1280);
    EXPECT_EQ(MonitorMaxVRes(rig.devices, 0), 1024);
    EXPECT_EQ(MonitorRanges(rig.devices, 0), "30-121,48-160");
    EXPECT_EQ(MonitorMaxHSize(rig.devices, 0), 34);
    EXPECT_EQ(MonitorMaxVSize(rig.devices, 0), 27);
    // An EDID stores the year as an offset from 1990, so 2003 is held as 13.
    EXPECT_EQ(MonitorYear(rig.devices, 0), 2003);
    EXPECT_EQ(MonitorWeek(rig.devices, 0), 12);
    EXPECT_EQ(MonitorSerial(rig.devices, 0), 0x12345678u);

    // A monitor in capitals, named by its product; its 256-byte EDID does not read into 128
    // bytes, so the EDID fields stay 0.
    ASSERT_EQ(rig.Select(1), 1);
    // The class is recognised as a monitor without regard to case, yet the record keeps the
    // spelling of the registry.
    EXPECT_STREQ(rig.current().deviceClass, "MONITOR");
    EXPECT_EQ(rig.current().problem, 0x16u);
    EXPECT_EQ(rig.current().configFlags, kAllBits) << "no ConfigFlags value";
    ASSERT_EQ(rig.devices.monitorCount, 2);
    EXPECT_EQ(MonitorName(rig.devices, 1), "Default Monitor");
    EXPECT_EQ(MonitorMaxHRes(rig.devices, 1), 1280);
    EXPECT_EQ(MonitorMaxVRes(rig.devices, 1), 0);
    EXPECT_EQ(MonitorYear(rig.devices, 1), 0);
    EXPECT_EQ(MonitorSerial(rig.devices, 1), 0u);

    ASSERT_EQ(rig.Select(2), 1);
    EXPECT_STREQ(rig.current().deviceClass, "Net");
    EXPECT_STREQ(rig.current().vendor, "Intel") << "from Mfg";
    EXPECT_STREQ(rig.current().product, "Intel 8255x-based PCI Ethernet Adapter (10/100)") << "from FriendlyName";
    EXPECT_STREQ(rig.current().driverDate, " 9-23-1999");
    EXPECT_EQ(rig.current().configFlags, 0x20u);
    // Problem and status stay unknown although the config flags were read: a missing value affects
    // its own field and does not fail the device.
    EXPECT_EQ(rig.current().problem, kAllBits);
    EXPECT_EQ(rig.current().status, kAllBits);
    // Still 2, because a network card adds no entry to the monitor table.
    EXPECT_EQ(rig.devices.monitorCount, 2);

    EXPECT_EQ(rig.machine.fakeRegistry.OpenKeys(), 0);
}

TEST(DynamicRegistryPath, DevicesThatCannotBeRead) {
    DeviceRig rig(OsProfile::Win95);
    rig.Import("devices_98.reg");
    // Fills the record with a real device first, so the empty texts below show that a failed call
    // clears it and not that it was blank from the start.
    ASSERT_EQ(rig.Select(2), 1);
    for (int index : {3, 4, 5, 1000, -1}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(rig.Select(index), 0);
        EXPECT_STREQ(rig.current().deviceClass, "");
        EXPECT_EQ(rig.current().problem, kAllBits);
        EXPECT_EQ(rig.current().status, kAllBits);
    }
    // Nothing is cached: a device added meanwhile is seen by the next call.
    rig.machine.fakeRegistry.SetString("HKEY_DYN_DATA\\Config Manager\\Enum\\C1000003", "HardWareKey",
                                       "PCI\\VEN_8086&DEV_1229&SUBSYS_00000000&REV_08\\BUS_00&DEV_0D&FUNC_00");
    // Index 3 failed in the loop above. The text just stored is a path below the Enum key, and the
    // class "Net" is read from there.
    EXPECT_EQ(rig.Select(3), 1);
    EXPECT_STREQ(rig.current().deviceClass, "Net");
    EXPECT_EQ(rig.machine.fakeRegistry.OpenKeys(), 0);

    // Nothing was imported into this machine, so index 0 already fails.
    DeviceRig empty(OsProfile::WinMe);
    EXPECT_EQ(empty.Select(0), 0) << "no Config Manager key";
}

TEST(DynamicRegistryPath, EveryVisitOfAMonitorAddsAnEntryUpToFour) {
    DeviceRig rig(OsProfile::Win98SE);
    rig.Import("devices_98.reg");
    // Five visits of the same device: each returns 1, but the table has room for four, so the
    // fifth adds nothing. The table counts visits, not different monitors.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(rig.Select(0), 1);
    EXPECT_EQ(rig.devices.monitorCount, 4);
    EXPECT_EQ(MonitorName(rig.devices, 3), "DELL P1130");
    EXPECT_EQ(MonitorName(rig.devices, 4), "");
}

TEST(DynamicRegistryPath, LongTextsAreCutToTheirFields) {
    DeviceRig rig(OsProfile::Win98);
    rig.Import("devices_98.reg");
    // The key that the first device's hardware key leads to; its values are replaced before the
    // device is read.
    const std::string key = "HKEY_LOCAL_MACHINE\\Enum\\MONITOR\\DELA01A\\0001166E";
    rig.machine.fakeRegistry.SetString(key, "Class", "Monitor" + std::string(40, 'x'));
    rig.machine.fakeRegistry.SetString(key, "DeviceDesc", std::string(300, 'p'));
    rig.machine.fakeRegistry.SetString(key, "MaxResolution", "1600,1200" + std::string(30, ' '));
    ASSERT_EQ(rig.Select(0), 1);
    // The 47 characters are cut to 31, "Monitor" and 24 of the 40 x.
    EXPECT_EQ(std::string(rig.current().deviceClass), "Monitor" + std::string(24, 'x'));
    // 254 of the 300 characters remain.
    EXPECT_EQ(std::string(rig.current().product), std::string(254, 'p'));
    EXPECT_EQ(rig.devices.monitorCount, 0) << "the cut class is no monitor";
}

// --- NT 4.0 ---------------------------------------------------------------------------------

TEST(EnumTreePath, InstancesWithARunningServiceBecomeDevices) {
    DeviceRig rig(OsProfile::Nt4);
    rig.Import("devices_nt4.reg");
    // This first walk builds the table. It is an ASSERT because the checks below rely on these
    // positions.
    ASSERT_EQ(rig.Classes(), (Texts{"Monitor", "Mouse", "legacydriver"}));

    ASSERT_EQ(rig.Select(0), 1);
    EXPECT_STREQ(rig.current().product, "Plug and Play Monitor") << "FriendlyName first";
    EXPECT_STREQ(rig.current().vendor, "") << "\"(Standard\" vendors are emptied";
    EXPECT_EQ(rig.current().configFlags, 0x20u) << "the status flags";
    // On this path the status is 0 and the hardware key empty, where an absent status on Windows
    // 95/98/Me reads as all bits set.
    EXPECT_EQ(rig.current().status, 0u);
    EXPECT_STREQ(rig.current().hardwareKey, "");

    ASSERT_EQ(rig.Select(1), 1);
    EXPECT_STREQ(rig.current().deviceClass, "Mouse") << "the class key's name replaces the instance's";
    EXPECT_STREQ(rig.current().product, "PS/2 Compatible Mouse Port");
    EXPECT_STREQ(rig.current().driverDate, "7-1-1996");
    EXPECT_EQ(rig.current().problem, 3u);

    ASSERT_EQ(rig.Select(2), 1);
    // The product falls back to the description when FriendlyName is missing, not when it is
    // present but empty.
    EXPECT_STREQ(rig.current().product, "") << "an empty FriendlyName is still read";
    // The vendor is emptied only if "(Standard" stands at its start; here it comes later, so the
    // text is kept.
    EXPECT_STREQ(rig.current().vendor, "Maker (Standard");

    // Still 1 although the monitor was visited twice: monitors are entered when the table is built
    // and not, as on Windows 95/98/Me, at each visit.
    ASSERT_EQ(rig.devices.monitorCount, 1);
    EXPECT_EQ(MonitorName(rig.devices, 0), "Plug and Play Monitor");
    EXPECT_EQ(MonitorYear(rig.devices, 0), 1997);
    EXPECT_EQ(MonitorWeek(rig.devices, 0), 5);
    EXPECT_EQ(MonitorMaxHSize(rig.devices, 0), 32);
    EXPECT_EQ(MonitorSerial(rig.devices, 0), 0x00A1B2C3u);
    EXPECT_EQ(rig.machine.fakeRegistry.OpenKeys(), 0);
}

TEST(EnumTreePath, TheTableIsBuiltOnceAndAKeyThatWillNotOpenEndsTheWalk) {
    DeviceRig rig(OsProfile::Nt4Sp5);
    rig.Import("devices_nt4.reg");
    // The walk stops at this key and keeps what it found before, so the monitor and the mouse
    // remain and the legacy driver is missing from the list below.
    rig.machine.fakeRegistry.Deny("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\Root\\LEGACY_BEEP");
    EXPECT_EQ(rig.Select(5), 0) << "the first call builds the table, whatever its index";
    ExpectCleared(rig.current());
    // Taken after the build; an equal number after a full walk shows that the registry was not
    // opened again.
    const int opens = rig.machine.fakeRegistry.opens;
    EXPECT_EQ(rig.Classes(), (Texts{"Monitor", "Mouse"}));
    EXPECT_EQ(rig.machine.fakeRegistry.opens, opens) << "later calls copy from the table";
    EXPECT_EQ(rig.devices.monitorCount, 1);

    // Without any registry content the table is built empty and the call fails in the ordinary
    // way.
    DeviceRig none(OsProfile::Nt4);
    EXPECT_EQ(none.Select(0), 0);
}

// --- Windows 2000 and later ---------------------------------------------------------------------

// A monitor, a network card with a problem, a legacy driver under both spellings and a second
// monitor whose EDID is longer than its base block.
void AddXpDevices(fake::FakeSetupApi& api) {
    // The reference returned by the chain is used before the next AddDevice and not after it, so
    // it does not matter whether the simulated list moves its elements when it grows.
    Device& monitor = api.AddDevice()
                          .Text(platform::kSpdrpDeviceDesc, "Plug and Play Monitor")
                          .Text(platform::kSpdrpClass, "monitor")
                          .Text(platform::kSpdrpMfg, "(Standard monitor types)")
                          .Text(platform::kSpdrpClassGuid, kMonitorGuid)
                          .Text(platform::kSpdrpDriver, std::string(kMonitorGuid) + "\\0000")
                          .Text(platform::kSpdrpEnumeratorName, "DISPLAY")
                          .Texts(platform::kSpdrpHardwareId, {"Monitor\\DELA01A", "*PNP09FF"})
                          .Number(platform::kSpdrpConfigFlags, 0);
    monitor.status = 0x0180200A;
    Device& net = api.AddDevice()
                      .Text(platform::kSpdrpDeviceDesc, "Intel(R) PRO/100 VE Network Connection")
                      .Text(platform::kSpdrpFriendlyName, "Intel(R) PRO/100 VE Network Connection #2")
                      .Text(platform::kSpdrpClass, "Net")
                      .Text(platform::kSpdrpMfg, "Intel")
                      .Text(platform::kSpdrpClassGuid, kNetGuid)
                      .Text(platform::kSpdrpDriver, std::string(kNetGuid) + "\\0007")
                      .Text(platform::kSpdrpEnumeratorName, "PCI")
                      .Texts(platform::kSpdrpHardwareId, {"PCI\\VEN_8086&DEV_1229&SUBSYS_00000000&REV_08"})
                      .Number(platform::kSpdrpConfigFlags, 0x400);
    net.status = 0x01802400;
    net.problem = 28;
    // The comparison is exact: a device of class "LegacyDriver" is left out of the table, while
    // "legacydriver" on the next line is listed. Five devices thus give four entries.
    api.AddDevice().Text(platform::kSpdrpClass, "LegacyDriver").Text(platform::kSpdrpDeviceDesc, "Beep");
    api.AddDevice().Text(platform::kSpdrpClass, "legacydriver").Text(platform::kSpdrpDeviceDesc, "Lower");
    // Has no config flags, vendor or friendly name, so it also exercises absent properties.
    api.AddDevice()
        .Text(platform::kSpdrpDeviceDesc, "SyncMaster")
        .Text(platform::kSpdrpClass, "MONITOR")
        .Text(platform::kSpdrpDriver, std::string(kMonitorGuid) + "\\0001")
        .Text(platform::kSpdrpEnumeratorName, "DISPLAY")
        .Texts(platform::kSpdrpHardwareId, {"Monitor\\SAM0215"});
}

TEST(SetupApiPath, DevicesFromTheSetupApiAndTheClassKeys) {
    DeviceRig rig(OsProfile::WinXP);
    rig.Import("devices_xp.reg");
    AddXpDevices(rig.machine.fakeSetupApi);
    // The first class was added as "monitor" and appears as "Monitor", the name found in the class
    // key.
    EXPECT_EQ(rig.Classes(), (Texts{"Monitor", "Net", "legacydriver", "MONITOR"}));

    ASSERT_EQ(rig.Select(0), 1);
    EXPECT_STREQ(rig.current().deviceClass, "Monitor") << "the class key's name";
    // The device was given "(Standard monitor types)"; a vendor that starts so is emptied here, as
    // on NT 4.0, but kept on Windows 95/98/Me.
    EXPECT_STREQ(rig.current().vendor, "");
    EXPECT_STREQ(rig.current().product, "Plug and Play Monitor");
    EXPECT_STREQ(rig.current().driverDate, "6-6-2001");
    EXPECT_EQ(rig.current().status, 0x0180200Au);
    EXPECT_EQ(rig.current().problem, 0u);
    EXPECT_EQ(rig.current().configFlags, 0u);
    EXPECT_STREQ(rig.current().hardwareKey, "Monitor\\DELA01A") << "the first hardware ID";

    ASSERT_EQ(rig.Select(1), 1);
    // The friendly name, with its "#2", wins over the device description.
    EXPECT_STREQ(rig.current().product, "Intel(R) PRO/100 VE Network Connection #2");
    EXPECT_STREQ(rig.current().vendor, "Intel");
    EXPECT_STREQ(rig.current().driverDate, "3-18-2003");
    EXPECT_EQ(rig.current().configFlags, 0x400u);
    EXPECT_EQ(rig.current().problem, 28u);
    EXPECT_EQ(rig.current().status, 0x01802400u);

    ASSERT_EQ(rig.Select(2), 1);
    EXPECT_STREQ(rig.current().product, "Lower");
    // An absent property gives 0 on this path, whereas a missing registry value on Windows
    // 95/98/Me leaves all bits set.
    EXPECT_EQ(rig.current().configFlags, 0u) << "no config flags property";

    // DeviceInfo(count): no device, the record cleared.
    EXPECT_EQ(rig.Select(4), 0);
    ExpectCleared(rig.current());

    // Two monitors after several selections of the first: they were counted once, during the scan.
    ASSERT_EQ(rig.devices.monitorCount, 2);
    EXPECT_EQ(MonitorName(rig.devices, 0), "Plug and Play Monitor");
    EXPECT_EQ(MonitorWeek(rig.devices, 0), 12);
    EXPECT_EQ(MonitorYear(rig.devices, 0), 2003);
    EXPECT_EQ(MonitorMaxHSize(rig.devices, 0), 34);
    EXPECT_EQ(MonitorMaxVSize(rig.devices, 0), 27);
    EXPECT_EQ(MonitorSerial(rig.devices, 0), 0x12345678u);
    EXPECT_EQ(MonitorMaxHRes(rig.devices, 0), 0) << "no resolution text on this family";
    // A 256-byte EDID reports ERROR_MORE_DATA for 128 bytes: its base block still counts.
    EXPECT_EQ(MonitorName(rig.devices, 1), "SyncMaster");
    // 1990 plus the 18 stored in the base block.
    EXPECT_EQ(MonitorYear(rig.devices, 1), 2008);
    EXPECT_EQ(MonitorWeek(rig.devices, 1), 44);
    EXPECT_EQ(MonitorMaxHSize(rig.devices, 1), 47);
    EXPECT_EQ(MonitorSerial(rig.devices, 1), 0x4D325A31u);

    const auto& api = rig.machine.fakeSetupApi;
    // Comparing with a one-element list checks two things: a single request was made, and it asked
    // for present devices of all classes.
    EXPECT_EQ(api.classDevsFlags, std::vector<std::uint32_t>{platform::kDigcfPresent | platform::kDigcfAllClasses});
    EXPECT_TRUE(api.classDevsArgumentsNull);
    EXPECT_EQ(api.listsMade, 1) << "one scan per object";
    EXPECT_EQ(api.OpenLists(), 0);
    EXPECT_FALSE(api.wrongAddress);
    EXPECT_EQ(rig.machine.fakeLibraries.OpenLoads(), 0);
    EXPECT_EQ(rig.machine.fakeRegistry.OpenKeys(), 0);
    EXPECT_TRUE(rig.machine.fakeUi.boxes.empty());
}

TEST(SetupApiPath, AMonitorWithoutItsEdidIsStillCounted) {
    DeviceRig rig(OsProfile::Win2003);
    // The device has no Driver property and no registry is imported, so no EDID can be found; the
    // name comes from the description.
    rig.machine.fakeSetupApi.AddDevice().Text(platform::kSpdrpClass, "Monitor").Text(platform::kSpdrpDeviceDesc, "M");
    EXPECT_EQ(rig.Select(0), 1);
    ASSERT_EQ(rig.devices.monitorCount, 1);
    EXPECT_EQ(MonitorName(rig.devices, 0), "M");
    EXPECT_EQ(MonitorYear(rig.devices, 0), 0);
}

// The growing read ends when the system keeps asking for a buffer no larger than the one it
// was given (or for none); the property is then absent.
TEST(SetupApiPath, APropertyThatNeverFitsIsAbsent) {
    DeviceRig rig(OsProfile::Win2000);
    Device& d = rig.machine.fakeSetupApi.AddDevice()
                    .Text(platform::kSpdrpClass, "Ports")
                    .Text(platform::kSpdrpDeviceDesc, "Communications Port")
                    .Text(platform::kSpdrpFriendlyName, "never read");
    // The size of 8 is reported again after the buffer has grown to it, so the read gives up. A
    // reported 0, as for the next two properties, ends it as well.
    d.stuck[platform::kSpdrpFriendlyName] = 8;
    d.stuck[platform::kSpdrpEnumeratorName] = 0;
    d.stuck[platform::kSpdrpMfg] = 0;
    ASSERT_EQ(rig.Select(0), 1);
    // The absent friendly name is treated like a missing one, so the description is used.
    EXPECT_STREQ(rig.current().product, "Communications Port");
    EXPECT_STREQ(rig.current().vendor, "");
    // The exact number of calls is left open; the bound shows that the growing read ends for each
    // property.
    EXPECT_LT(rig.machine.fakeSetupApi.propertyCalls, 30);
}

// The table of devices holds 100 entries, so D0 to D99 fill it and the five monitors behind them
// are not kept. The scan still runs on and enters monitors until their own table of four is full.
TEST(SetupApiPath, TheHundredAndFirstDeviceIsNotKeptButMonitorsStillCount) {
    DeviceRig rig(OsProfile::WinXP);
    for (int i = 0; i < 100; ++i)
        rig.machine.fakeSetupApi.AddDevice().Text(platform::kSpdrpClass, "System").Text(platform::kSpdrpDeviceDesc,
                                                                                        "D" + std::to_string(i));
    for (int i = 0; i < 5; ++i)
        rig.machine.fakeSetupApi.AddDevice().Text(platform::kSpdrpClass, "Monitor").Text(platform::kSpdrpDeviceDesc,
                                                                                         "M" + std::to_string(i));
    ASSERT_EQ(rig.Select(99), 1);
    EXPECT_STREQ(rig.current().product, "D99");
    EXPECT_EQ(rig.Select(100), 0);
    EXPECT_EQ(rig.devices.monitorCount, 4) << "a fifth monitor is ignored";
    EXPECT_EQ(MonitorName(rig.devices, 3), "M3");
}

TEST(EnumTreePath, TheHundredAndFirstDeviceIsNotKept) {
    DeviceRig rig(OsProfile::Nt4);
    for (int i = 0; i < 101; ++i) {
        char key[128];
        // The zero-padded number makes the order by name equal to the order by number, so D99 is
        // the hundredth device if the keys are walked by name.
        std::snprintf(key, sizeof key, "HKLM\\SYSTEM\\CurrentControlSet\\Enum\\Root\\DEV%03d\\0000", i);
        rig.machine.fakeRegistry.SetString(key, "Class", "System");
        rig.machine.fakeRegistry.SetString(key, "DeviceDesc", "D" + std::to_string(i));
        // A running service under Control is what turns an instance into a device on this path;
        // without this value the keys would not be listed.
        rig.machine.fakeRegistry.SetString(std::string(key) + "\\Control", "ActiveService", "svc");
    }
    ASSERT_EQ(rig.Select(99), 1);
    EXPECT_STREQ(rig.current().product, "D99");
    EXPECT_EQ(rig.Select(100), 0);
}

TEST(SetupApiPath, AnInvalidDeviceListLeavesTheTableEmpty) {
    DeviceRig rig(OsProfile::WinXP);
    AddXpDevices(rig.machine.fakeSetupApi);
    rig.machine.fakeSetupApi.listFails = true;
    EXPECT_EQ(rig.Select(0), 0);
    rig.machine.fakeSetupApi.listFails = false;
    // The simulated list works again by now, so a second attempt would have found devices.
    EXPECT_EQ(rig.Select(0), 0) << "a failed build is not retried";
    EXPECT_EQ(rig.machine.fakeLibraries.OpenLoads(), 0);
    // Boxes report libraries and entry points that cannot be loaded; a failed device list stays
    // silent.
    EXPECT_TRUE(rig.machine.fakeUi.boxes.empty());
}

// --- missing libraries and entry points ---------------------------------------------------------

struct MissingCase {
    const char* name;
    const char* module;  // removed whole when `entry` is null
    const char* entry;
    // Compared in order as well as in content, so the sequence of the loads is part of the
    // expectation.
    Texts boxes;
    Texts classes;       // what the object lists afterwards
    // Status of the network card, the second device listed; not checked when the list of classes
    // is empty.
    std::uint32_t netStatus;
};

class MissingSetupLibrary : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingSetupLibrary, ReportedByBoxesInOrder) {
    const MissingCase& c = GetParam();
    const bool libraryGone = c.entry == nullptr;
    // A whole library is taken away by not adding it in the constructor; a single entry point is
    // removed further down from a library that does load.
    DeviceRig rig(OsProfile::WinXP, !(libraryGone && std::string(c.module) == "setupapi.dll"),
                  !(libraryGone && std::string(c.module) == "cfgmgr32.dll"));
    rig.Import("devices_xp.reg");
    AddXpDevices(rig.machine.fakeSetupApi);
    if (c.entry) rig.machine.fakeLibraries.RemoveExport(c.module, c.entry);
    EXPECT_TRUE(rig.machine.fakeUi.boxes.empty()) << "nothing is shown before the member runs";
    // The first Select inside this walk builds the table, and that is when the boxes appear.
    EXPECT_EQ(rig.Classes(), c.classes);
    EXPECT_EQ(rig.Boxes(), c.boxes);
    if (!c.classes.empty()) {
        ASSERT_EQ(rig.Select(1), 1);
        EXPECT_EQ(rig.current().status, c.netStatus);
    }
    // One more call after the build; the number of boxes must stay the same.
    rig.Select(0);
    EXPECT_EQ(rig.Boxes().size(), c.boxes.size()) << "shown once, at the build";
    EXPECT_EQ(rig.machine.fakeLibraries.OpenLoads(), 0);
    EXPECT_EQ(rig.machine.fakeRegistry.OpenKeys(), 0);
}

const Texts kXpClasses{"Monitor", "Net", "legacydriver", "MONITOR"};

// A missing library gives a box for itself and one for each of its entry points: two for
// cfgmgr32.dll, six for setupapi.dll. Without the status entry the devices are still listed with
// status 0. Without the property entry the classes are blank, and as "LegacyDriver" can then not
// be recognised, all five devices appear instead of four. Without the list or enumeration entry
// nothing is listed.
INSTANTIATE_TEST_SUITE_P(
    Libraries, MissingSetupLibrary,
    ::testing::Values(
        MissingCase{"NoCfgMgr",
                    "cfgmgr32.dll",
                    nullptr,
                    {"couldn't load cfgmgr32.dll", "couldn't load CM_Get_DevNode_Status"},
                    kXpClasses,
                    0},
        MissingCase{"NoDevNodeStatus", "cfgmgr32.dll", "CM_Get_DevNode_Status",
                    {"couldn't load CM_Get_DevNode_Status"}, kXpClasses, 0},
        MissingCase{"NoSetupApi",
                    "setupapi.dll",
                    nullptr,
                    {"couldn't load setupapi.dll", "couldn't load SetupDiGetClassDevsA",
                     "couldn't load SetupDiGetDeviceRegistryPropertyA", "couldn't load SetupDiEnumDeviceInfo",
                     "couldn't load SetupDiDestroyDeviceInfoList", "couldn't load SetupDiOpenDevRegKey"},
                    {},
                    0},
        MissingCase{"NoGetClassDevs", "setupapi.dll", "SetupDiGetClassDevsA",
                    {"couldn't load SetupDiGetClassDevsA"}, {}, 0},
        MissingCase{"NoEnumDeviceInfo", "setupapi.dll", "SetupDiEnumDeviceInfo",
                    {"couldn't load SetupDiEnumDeviceInfo"}, {}, 0},
        MissingCase{"NoRegistryProperty", "setupapi.dll", "SetupDiGetDeviceRegistryPropertyA",
                    {"couldn't load SetupDiGetDeviceRegistryPropertyA"}, {"", "", "", "", ""}, 0x01802400},
        MissingCase{"NoOpenDevRegKey", "setupapi.dll", "SetupDiOpenDevRegKey",
                    {"couldn't load SetupDiOpenDevRegKey"}, kXpClasses, 0x01802400}),
    [](const auto& info) { return std::string(info.param.name); });

// The two boxes for cfgmgr32.dll come before the six for setupapi.dll, which fixes the order in
// which the libraries are loaded.
TEST(MissingSetupLibrary, BothLibrariesMissingGiveEightBoxes) {
    DeviceRig rig(OsProfile::Win2000, false, false);
    AddXpDevices(rig.machine.fakeSetupApi);
    EXPECT_EQ(rig.Select(0), 0);
    EXPECT_EQ(rig.Boxes(),
              (Texts{"couldn't load cfgmgr32.dll", "couldn't load CM_Get_DevNode_Status", "couldn't load setupapi.dll",
                     "couldn't load SetupDiGetClassDevsA", "couldn't load SetupDiGetDeviceRegistryPropertyA",
                     "couldn't load SetupDiEnumDeviceInfo", "couldn't load SetupDiDestroyDeviceInfoList",
                     "couldn't load SetupDiOpenDevRegKey"}));
}

TEST(MissingSetupLibrary, WithoutTheDestroyEntryTheDevicesAreStillListed) {
    DeviceRig rig(OsProfile::WinXP);
    AddXpDevices(rig.machine.fakeSetupApi);
    rig.machine.fakeLibraries.RemoveExport("setupapi.dll", "SetupDiDestroyDeviceInfoList");
    // No registry is imported in this test, so there is no class key to supply the name and the
    // first class keeps the spelling "monitor" from its property.
    EXPECT_EQ(rig.Classes(), (Texts{"monitor", "Net", "legacydriver", "MONITOR"}));
    EXPECT_EQ(rig.Boxes(), (Texts{"couldn't load SetupDiDestroyDeviceInfoList"}));
}

}  // namespace
}  // namespace fnd::sys
