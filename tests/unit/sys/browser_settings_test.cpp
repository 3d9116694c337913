// The browser and network settings over simulated machines: the Restricted Sites zone bits,
// the proxy flags and texts, the browser helper objects, the advertising component, the TCP
// receive window by family and the host's address through the resolver.
#include "sys/browser_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/fake_file_version.h"
#include "sim/fake_machine.h"
#include "frame/probe_kit.h"

namespace fnd::test {
namespace {

using fake::OsProfile;

// Each test builds its own world, so registry content, files and network settings never carry over
// from one test to another. A test that names no profile runs as Windows XP.
struct SettingsWorld {
    explicit SettingsWorld(OsProfile profile = OsProfile::WinXP) { machine.fakeVersion.Use(profile); }
    // Takes only the keys and values, because the REGEDIT4 header is put in front here; an empty
    // text therefore still imports as a file with no keys. The assertion needs a void function and
    // returns from this helper alone, so a test goes on running after a failed import, though it
    // is marked as failed.
    void Registry(const std::string& text) {
        std::string error;
        ASSERT_TRUE(machine.fakeRegistry.Import("REGEDIT4\n\n" + text, &error)) << error;
    }

    fake::FakeMachine machine;
    // Holds on to the machine above, so it must stay declared after it: members are built in
    // declaration order and destroyed in reverse.
    ProbeKit kit{machine};
};

// --- IERestricted ---------------------------------------------------------------------------

const char* const kZone = "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Zones\\4]\n";

// Pairs the name of a zone value with the bit expected in the result when that action is allowed.
struct Action {
    const char* value;
    std::int32_t bit;
};
// The bits run without gaps from 0x2 to 0x20000 and together make 0x3FFFE. Bit 0x1 is left out
// because it belongs to 1C00, which follows a different rule and is written separately by Zone.
const std::vector<Action> kActions = {
    {"1200", 0x2},    {"1001", 0x4},    {"1201", 0x8},     {"1405", 0x10},    {"1004", 0x20},    {"1A02", 0x40},
    {"1400", 0x80},   {"1402", 0x100},  {"1407", 0x200},   {"1406", 0x400},   {"1802", 0x800},   {"1800", 0x1000},
    {"1804", 0x2000}, {"1E05", 0x4000}, {"1601", 0x8000}, {"1607", 0x10000}, {"1606", 0x20000},
};

// The zone with every action at `others` except the one named, at `value`.
std::string Zone(std::uint32_t others, const char* name = nullptr, std::uint32_t value = 0,
                 std::uint32_t java = 0) {
    std::string text = kZone;
    // The longest line written here is 22 characters, so 64 leaves ample room. Registry text holds
    // a dword as hexadecimal digits, hence %08x: 0x30000 becomes 00030000.
    char line[64];
    std::snprintf(line, sizeof line, "\"1C00\"=dword:%08x\n", java);
    text += line;
    for (const Action& a : kActions) {
        // The null check must come first, since building a std::string from a null pointer is
        // undefined. The conversion to std::string makes this a comparison of text rather than of
        // two pointers.
        std::snprintf(line, sizeof line, "\"%s\"=dword:%08x\n", a.value,
                      name && std::string(name) == a.value ? value : others);
        text += line;
    }
    return text;
}

struct ZoneCase {
    // Becomes part of the test's name, so it has to be unique within the suite and made of letters
    // and digits only.
    std::string name;
    std::string registry;
    std::int32_t expected;
};

class Restricted : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(Restricted, OneBitPerAllowedAction) {
    SettingsWorld world;
    world.Registry(GetParam().registry);
    EXPECT_EQ(IeRestricted(world.kit), GetParam().expected);
    // Every key opened during the call must be closed again, including on the paths where the zone
    // key or its values are missing.
    EXPECT_EQ(world.machine.fakeRegistry.OpenKeys(), 0);
}

std::vector<ZoneCase> ZoneCases() {
    // An action counts as allowed only when its value is present and 0: 1 (prompt) and 3
    // (disallow) give no bit, and neither does a missing value, as the empty zone key shows. 1C00
    // works the other way round, where 0 gives nothing and 0x10000 or 0x30000 gives bit 0x1. With
    // everything allowed the result is 0x3FFFE plus 0x1, or 0x3FFFF.
    std::vector<ZoneCase> cases = {
        {"NoZoneKey", "", 0},
        {"EmptyZoneKey", kZone, 0},
        {"LockedDown", Zone(3), 0},
        {"OnlyScriptingAllowed", Zone(3, "1400", 0), 0x80},
        {"JavaPermissionsAlone", std::string(kZone) + "\"1C00\"=dword:00010000\n", 0x1},
        {"JavaPermissionsInLockedZone", Zone(3, nullptr, 0, 0x30000), 0x1},
        {"PromptIsNotAllow", Zone(1), 0},
        {"EverythingAllowed", Zone(0, nullptr, 0, 0x30000), 0x3FFFF},
        {"OtherZoneIgnored",
         "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Zones\\3]\n"
         "\"1400\"=dword:00000000\n\"1C00\"=dword:00010000\n",
         0},
    };
    // Allows one action at a time with the rest at 3, so a value name tied to the wrong bit fails
    // under its own name. For 1A02 the case is Action1A02Alone and expects 0x40.
    for (const Action& a : kActions) cases.push_back({std::string("Action") + a.value + "Alone", Zone(3, a.value, 0), a.bit});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Zones, Restricted, ::testing::ValuesIn(ZoneCases()),
                         [](const auto& info) { return info.param.name; });

// --- IEFlags, proxy texts -------------------------------------------------------------------

const char* const kSettings = "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings]\n";

struct FlagsCase {
    const char* name;
    // Null means that the settings key itself is absent, while an empty text means that the key
    // exists without values.
    const char* values;
    std::int16_t expected;
};

class IeFlagBits : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(IeFlagBits, ProxyAndHttp11Settings) {
    SettingsWorld world;
    // Null must be caught before the concatenation, which would otherwise read through a null
    // pointer.
    if (GetParam().values) world.Registry(std::string(kSettings) + GetParam().values);
    EXPECT_EQ(IeFlags(world.kit), GetParam().expected);
    EXPECT_EQ(world.machine.fakeRegistry.OpenKeys(), 0);
}

// Each setting adds its own bit: 5 is 1 + 4 for the two proxy settings, 2 is EnableHttp1_1 alone
// and 7 is all three. AllThree stores 2 in EnableHttp1_1 to show that a nonzero value other than 1
// also counts as set and does not shift the bit.
INSTANTIATE_TEST_SUITE_P(
    Settings, IeFlagBits,
    ::testing::Values(FlagsCase{"NoKey", nullptr, 0}, FlagsCase{"NoValues", "", 0},
                      FlagsCase{"ProxyAndProxyHttp11", "\"ProxyEnable\"=dword:00000001\n\"ProxyHttp1.1\"=dword:00000001\n", 5},
                      FlagsCase{"Http11Only", "\"EnableHttp1_1\"=dword:00000001\n", 2},
                      FlagsCase{"AllThree",
                                "\"ProxyEnable\"=dword:00000001\n\"EnableHttp1_1\"=dword:00000002\n"
                                "\"ProxyHttp1.1\"=dword:00000001\n",
                                7},
                      FlagsCase{"AllZero",
                                "\"ProxyEnable\"=dword:00000000\n\"EnableHttp1_1\"=dword:00000000\n"
                                "\"ProxyHttp1.1\"=dword:00000000\n",
                                0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProxyTexts, ReadFromTheBrowserSettings) {
    SettingsWorld world;
    world.Registry(std::string(kSettings) + "\"ProxyServer\"=\"proxy.example:8080\"\n"
                                            "\"AutoConfigURL\"=\"http://wpad.example/proxy.pac\"\n");
    EXPECT_EQ(IeProxyServer(world.kit), "proxy.example:8080");
    EXPECT_EQ(IeAutoConfigUrl(world.kit), "http://wpad.example/proxy.pac");
    EXPECT_EQ(world.machine.fakeRegistry.OpenKeys(), 0);
}

// Covers two different absences: the first call finds no settings key at all, the later ones find
// the key but not the value.
TEST(ProxyTexts, EmptyWhenMissing) {
    SettingsWorld world;
    EXPECT_EQ(IeProxyServer(world.kit), "");
    world.Registry(kSettings);
    EXPECT_EQ(IeProxyServer(world.kit), "");
    EXPECT_EQ(IeAutoConfigUrl(world.kit), "");
}

// --- BHOs -----------------------------------------------------------------------------------

const char* const kHelpers =
    "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\explorer\\Browser Helper Objects";
const char* const kIdA = "{0A1B2C3D-0000-4000-8000-00000000000A}";
const char* const kIdB = "{0A1B2C3D-0000-4000-8000-00000000000B}";

TEST(BrowserHelpers, NamedClassThenMissingClass) {
    SettingsWorld world;
    // The shared prefix has no closing bracket, so each test can append either a subkey or just
    // the bracket. Here two helpers are listed, but only the first has a class entry with a
    // default value.
    world.Registry(std::string(kHelpers) + "\\" + kIdA + "]\n" + kHelpers + "\\" + kIdB + "]\n" +
                   "[HKEY_CLASSES_ROOT\\CLSID\\" + kIdA + "]\n@=\"Helper A\"\n");
    // Entries follow the order of the subkeys and are joined by a semicolon and a space. A helper
    // whose class key is missing is shown by the path that was looked up, not by the bare
    // identifier.
    EXPECT_EQ(BrowserHelperObjects(world.kit), std::string("Helper A; CLSID\\") + kIdB);
    EXPECT_EQ(world.machine.fakeRegistry.OpenKeys(), 0);
}

TEST(BrowserHelpers, ClassWithoutNameShowsItsIdentifier) {
    SettingsWorld world;
    // Importing the InprocServer32 subkey brings the class key into being without a default value.
    // That is a separate case from a missing class, and the result is the identifier without the
    // CLSID prefix.
    world.Registry(std::string(kHelpers) + "\\" + kIdA + "]\n[HKEY_CLASSES_ROOT\\CLSID\\" + kIdA + "\\InprocServer32]\n");
    EXPECT_EQ(BrowserHelperObjects(world.kit), kIdA);
}

TEST(BrowserHelpers, NoKeyOrNoHelpersIsEmpty) {
    SettingsWorld world;
    EXPECT_EQ(BrowserHelperObjects(world.kit), "");
    world.Registry(std::string(kHelpers) + "]\n");
    EXPECT_EQ(BrowserHelperObjects(world.kit), "");
}

// Guards against a list kept between calls, which would make the second result "Helper A; Helper
// A".
TEST(BrowserHelpers, EachCallBuildsItsOwnList) {
    SettingsWorld world;
    world.Registry(std::string(kHelpers) + "\\" + kIdA + "]\n[HKEY_CLASSES_ROOT\\CLSID\\" + kIdA + "]\n@=\"Helper A\"\n");
    const std::string first = BrowserHelperObjects(world.kit);
    EXPECT_EQ(BrowserHelperObjects(world.kit), first);
    EXPECT_EQ(first, "Helper A");
}

TEST(BrowserHelpers, LongIdentifierIsCutInTheClassPath) {
    SettingsWorld world;
    const std::string id(130, 'X');
    world.Registry(std::string(kHelpers) + "\\" + id + "]\n");
    // The class path is limited to 128 characters: 6 for the CLSID prefix with its backslash and
    // 122 of the 130 in the identifier. No class exists under that name, so the cut path itself
    // becomes the visible result.
    EXPECT_EQ(BrowserHelperObjects(world.kit), "CLSID\\" + id.substr(0, 122));
}

// --- AureateVersion -------------------------------------------------------------------------

struct AdvertWorld : SettingsWorld {
    AdvertWorld() {
        // Must agree with the path member below, since the tests place the component there and
        // expect it to be found through the system directory.
        machine.fakePaths.systemDirectory = "C:\\WINDOWS\\SYSTEM";
        machine.fakeStorage.AddVolume('C', 1u << 30, 4u << 30);
    }
    const std::string path = "C:\\WINDOWS\\SYSTEM\\advert.dll";
};

TEST(AdvertisingComponent, AbsentIsZero) {
    AdvertWorld world;
    // The file lies in the Windows directory, one level above the system directory, and so must
    // not count as present.
    world.machine.fakeStorage.AddFile("C:\\WINDOWS\\advert.dll", 4096);
    EXPECT_EQ(AdvertisingComponentVersion(world.kit), 0);
}

TEST(AdvertisingComponent, PresentWithVersionInformationIsOne) {
    AdvertWorld world;
    world.machine.fakeStorage.AddFile(world.path, 4096);
    world.machine.fakeFileVersionInfo.SetBlock(
        world.path, fake::BuildVersionBlock({{"040904B0", {{"FileVersion", "3.0.0.21"}}}}, {{0x0409, 0x04B0}}));
    EXPECT_EQ(AdvertisingComponentVersion(world.kit), 1);
    EXPECT_EQ(world.machine.fakeStorage.OpenHandles(), 0);
}

TEST(AdvertisingComponent, PresentWithoutVersionInformationIsMinusOne) {
    AdvertWorld world;
    world.machine.fakeStorage.AddFile(world.path, 4096);
    EXPECT_EQ(AdvertisingComponentVersion(world.kit), -1);
    // The second half supplies a version block but makes reading it fail, so a failed read must
    // give the same -1 as a file that has no block.
    world.machine.fakeFileVersionInfo.SetBlock(
        world.path, fake::BuildVersionBlock({{"040904B0", {{"FileVersion", "3.0"}}}}, {{0x0409, 0x04B0}}));
    world.machine.fakeFileVersionInfo.infoFails = true;
    EXPECT_EQ(AdvertisingComponentVersion(world.kit), -1);
}

// --- RWin -----------------------------------------------------------------------------------

struct WindowCase {
    const char* name;
    OsProfile profile;
    const char* registry;
    std::int32_t expected;
};

class ReceiveWindowSetting : public ::testing::TestWithParam<WindowCase> {};

TEST_P(ReceiveWindowSetting, ByFamily) {
    SettingsWorld world(GetParam().profile);
    world.Registry(GetParam().registry);
    EXPECT_EQ(ReceiveWindow(world.kit), GetParam().expected);
}

const char* const kMstcp = "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\VxD\\MSTCP]\n";
const char* const kTcpip = "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters]\n";

// The 95 family reads DefaultRcvWindow as text and NT reads TcpWindowSize as a dword, each
// ignoring the other's setting. Text is converted leniently: leading blanks are skipped, a sign is
// accepted and reading stops at the first character that is not a digit, so "  -12abc" gives -12
// and "large" gives 0. The dword 0000ffff gives 65535.
INSTANTIATE_TEST_SUITE_P(
    Families, ReceiveWindowSetting,
    ::testing::Values(
        WindowCase{"Text95family", OsProfile::Win98, "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\VxD\\MSTCP]\n"
                                                     "\"DefaultRcvWindow\"=\"8760\"\n", 8760},
        WindowCase{"BlanksSignAndTrailingText", OsProfile::WinMe,
                   "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\VxD\\MSTCP]\n"
                   "\"DefaultRcvWindow\"=\"  -12abc\"\n", -12},
        WindowCase{"NotANumber", OsProfile::Win95,
                   "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\VxD\\MSTCP]\n"
                   "\"DefaultRcvWindow\"=\"large\"\n", 0},
        WindowCase{"Missing95family", OsProfile::Win98, "", 0},
        WindowCase{"TcpWindowSizeIgnoredOn95family", OsProfile::Win98,
                   "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters]\n"
                   "\"TcpWindowSize\"=dword:0000ffff\n", 0},
        WindowCase{"DwordNt", OsProfile::WinXP,
                   "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters]\n"
                   "\"TcpWindowSize\"=dword:0000ffff\n", 65535},
        WindowCase{"MissingNt", OsProfile::Nt4, "", 0},
        WindowCase{"TextIgnoredOnNt", OsProfile::Win2000,
                   "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\VxD\\MSTCP]\n"
                   "\"DefaultRcvWindow\"=\"8760\"\n", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// --- IPAddress ------------------------------------------------------------------------------

TEST(HostAddress, FirstAddressOfTheHostName) {
    SettingsWorld world;
    fake::FakeNetwork& sockets = world.machine.fakeNetwork;
    sockets.hostName = "Workstation7";
    // The entry is in lower case while the host name has a capital, so the lookup has to match
    // regardless of case. Of the two addresses only the first is reported.
    sockets.hosts["workstation7"] = {fake::Ipv4(10, 1, 2, 3), fake::Ipv4(192, 168, 0, 9)};
    EXPECT_EQ(HostIpAddress(world.kit), "10.1.2.3");
    // Stops the test unless exactly one startup was recorded, because the next line reads element
    // 0. The value 0x0101 asks for Winsock 1.1.
    ASSERT_EQ(sockets.startupVersions.size(), 1u);
    EXPECT_EQ(sockets.startupVersions[0], 0x0101);
    EXPECT_EQ(sockets.lookups, std::vector<std::string>{"Workstation7"});
    EXPECT_EQ(sockets.cleanups, sockets.startups);
}

TEST(HostAddress, UnresolvedNameIsEmpty) {
    SettingsWorld world;
    fake::FakeNetwork& sockets = world.machine.fakeNetwork;
    EXPECT_EQ(HostIpAddress(world.kit), "");
    EXPECT_EQ(sockets.startups, 1);
    EXPECT_EQ(sockets.cleanups, 1);
    // The name is now known but has no addresses, so the code must not read a first one. Each of
    // the two calls needs its own cleanup, which brings the count to 2.
    sockets.hosts["fakepc"] = {};
    EXPECT_EQ(HostIpAddress(world.kit), "");
    EXPECT_EQ(sockets.cleanups, 2);
}

TEST(HostAddress, NoSocketLibraryIsEmptyWithoutCleanup) {
    SettingsWorld world;
    fake::FakeNetwork& sockets = world.machine.fakeNetwork;
    // An address is on offer, so the empty result can only come from the failed startup. Winsock
    // expects a cleanup only after a successful startup, hence the count of 0.
    sockets.hosts["fakepc"] = {fake::Ipv4(10, 0, 0, 1)};
    sockets.startupError = 10091;  // WSASYSNOTREADY
    EXPECT_EQ(HostIpAddress(world.kit), "");
    EXPECT_EQ(sockets.cleanups, 0);
    EXPECT_TRUE(sockets.lookups.empty());
}

TEST(HostAddress, NoHostNameIsEmpty) {
    SettingsWorld world;
    fake::FakeNetwork& sockets = world.machine.fakeNetwork;
    sockets.hosts["fakepc"] = {fake::Ipv4(10, 0, 0, 1)};
    sockets.hostNameFails = true;
    EXPECT_EQ(HostIpAddress(world.kit), "");
    EXPECT_TRUE(sockets.lookups.empty());
    // Startup succeeded before the host name failed, so the cleanup is still owed even though no
    // lookup took place.
    EXPECT_EQ(sockets.cleanups, 1);
}

}  // namespace
}  // namespace fnd::test
