// The adapter's description on each Windows family and the screen mode getters.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/setup_api.h"
#include "platform/graphics.h"
#include "video/display.h"
#include "video_machine.h"

namespace fnd::video {
namespace {

using fake::OsProfile;
using testing::CaseName;
using testing::VideoRig;

// --- Windows 95/98/Me: the configuration manager's enumeration ---------------------------------

// Two entries the scan skips (it starts at the third subkey), then the devices in name order.
constexpr const char* kConfigManager = R"(REGEDIT4
[HKEY_DYN_DATA\Config Manager\Enum\C0000000]
"HardWareKey"="Root\\Skipped\\0000"
[HKEY_DYN_DATA\Config Manager\Enum\C0000001]
"HardWareKey"="Root\\Skipped\\0001"
[HKEY_LOCAL_MACHINE\Enum\Root\Skipped\0000]
"Class"="Display"
"DeviceDesc"="Skipped first entry"
[HKEY_LOCAL_MACHINE\Enum\Root\Skipped\0001]
"Class"="Display"
"DeviceDesc"="Skipped second entry"
)";

// One registry layout and the text it must give. The entries are joined to the end of
// kConfigManager, so a row with devices numbers its own Config Manager subkeys from C0000002, the
// first one the scan looks at.
struct NineXCase {
    const char* label;
    const char* entries;  // REGEDIT4 lines after kConfigManager
    const char* expected;
};

void PrintTo(const NineXCase& c, std::ostream* os) { *os << c.label; }

class NineXDescription : public ::testing::TestWithParam<NineXCase> {};

// The two skipped entries are complete display devices without a problem. A scan that began at the
// first or second subkey would stop there, and every row would fail with a "Skipped" text.
TEST_P(NineXDescription, ScansDisplayClassEntries) {
    VideoRig rig(OsProfile::Win98);
    std::string error;
    // An import error has to end the test here. With a half-filled registry the row that expects
    // an empty text could pass for the wrong reason.
    ASSERT_TRUE(rig.machine.fakeRegistry.Import(std::string(kConfigManager) + GetParam().entries, &error)) << error;
    EXPECT_EQ(VideoDescription(rig.kit), GetParam().expected);
    // The count covers each way out of the scan: the early stop at a good device, the run to the
    // last subkey, and the entries whose device key does not exist.
    EXPECT_EQ(rig.machine.fakeRegistry.OpenKeys(), 0) << "keys left open";
}

// A missing "Problem" and a zero one both end the scan; a nonzero one keeps the text only until a
// later display entry replaces it. In the first row 0x16 is 22, so the scan goes on and takes
// "Second board". In the fourth row PCI\B has neither "Class" nor "Problem" and inherits "Display"
// and 1 from PCI\A, so its description still counts. The spellings "DISPLAY", "Display" and
// "display" show that the class is compared without regard to case. Backslashes are doubled in
// quoted values but not in key names, as REGEDIT4 text requires.
const NineXCase kNineXCases[] = {
    {"the first display entry has a problem: the next one without a problem wins", R"(
[HKEY_DYN_DATA\Config Manager\Enum\C0000002]
"HardWareKey"="PCI\\VEN_1002&DEV_4742\\BUS_01"
[HKEY_DYN_DATA\Config Manager\Enum\C0000003]
"HardWareKey"="PCI\\VEN_10DE&DEV_0020\\BUS_02"
[HKEY_LOCAL_MACHINE\Enum\PCI\VEN_1002&DEV_4742\BUS_01]
"Class"="DISPLAY"
"DeviceDesc"="First board, code 22"
"Problem"=dword:00000016
[HKEY_LOCAL_MACHINE\Enum\PCI\VEN_10DE&DEV_0020\BUS_02]
"Class"="Display"
"DeviceDesc"="Second board"
"Problem"=dword:00000000
)",
     "Second board"},
    {"only display entries with problems: the last one taken", R"(
[HKEY_DYN_DATA\Config Manager\Enum\C0000002]
"HardWareKey"="PCI\\A"
[HKEY_DYN_DATA\Config Manager\Enum\C0000003]
"HardWareKey"="PCI\\B"
[HKEY_LOCAL_MACHINE\Enum\PCI\A]
"Class"="Display"
"DeviceDesc"="Board A"
"Problem"=dword:00000001
[HKEY_LOCAL_MACHINE\Enum\PCI\B]
"Class"="Display"
"DeviceDesc"="Board B"
"Problem"=dword:00000002
)",
     "Board B"},
    {"a display entry stops the scan when it has no problem", R"(
[HKEY_DYN_DATA\Config Manager\Enum\C0000002]
"HardWareKey"="PCI\\A"
[HKEY_DYN_DATA\Config Manager\Enum\C0000003]
"HardWareKey"="PCI\\B"
[HKEY_LOCAL_MACHINE\Enum\PCI\A]
"Class"="Display"
"DeviceDesc"="Board A"
[HKEY_LOCAL_MACHINE\Enum\PCI\B]
"Class"="Display"
"DeviceDesc"="Board B"
)",
     "Board A"},
    {"values missing from a key keep what an earlier key gave", R"(
[HKEY_DYN_DATA\Config Manager\Enum\C0000002]
"HardWareKey"="PCI\\A"
[HKEY_DYN_DATA\Config Manager\Enum\C0000003]
"HardWareKey"="PCI\\B"
[HKEY_LOCAL_MACHINE\Enum\PCI\A]
"Class"="Display"
"DeviceDesc"="Board A"
"Problem"=dword:00000001
[HKEY_LOCAL_MACHINE\Enum\PCI\B]
"DeviceDesc"="Board B"
)",
     "Board B"},
    {"other classes, missing hardware keys and missing devices are passed over", R"(
[HKEY_DYN_DATA\Config Manager\Enum\C0000002]
"HardWareKey"="PCI\\NET"
[HKEY_DYN_DATA\Config Manager\Enum\C0000003]
"Other"="no hardware key"
[HKEY_DYN_DATA\Config Manager\Enum\C0000004]
"HardWareKey"="PCI\\GONE"
[HKEY_DYN_DATA\Config Manager\Enum\C0000005]
"HardWareKey"="PCI\\VGA"
[HKEY_LOCAL_MACHINE\Enum\PCI\NET]
"Class"="Net"
"DeviceDesc"="Network card"
[HKEY_LOCAL_MACHINE\Enum\PCI\VGA]
"Class"="display"
"DeviceDesc"="Standard VGA"
)",
     "Standard VGA"},
    {"no display entry beyond the skipped ones", "", ""},
};

// The labels hold spaces and punctuation that gtest does not accept in a test name, so they go
// through CaseName. The resulting names must stay different within a suite.
INSTANTIATE_TEST_SUITE_P(Cases, NineXDescription, ::testing::ValuesIn(kNineXCases),
                         [](const ::testing::TestParamInfo<NineXCase>& info) { return CaseName(info.param.label); });

// Nothing is imported here, so the enumeration key itself is missing. The last table row differs:
// there the key exists but has nothing beyond the skipped entries.
TEST(NineXDescription, NoEnumerationKeyGivesTheEmptyText) {
    VideoRig rig(OsProfile::Win98);
    EXPECT_EQ(VideoDescription(rig.kit), "");
}

// --- NT 4.0: the device map ---------------------------------------------------------------------

std::vector<std::uint8_t> Utf16(const std::u16string& text) {
    // Each code unit is written low byte first, the order Windows uses: 'M' (0x004D) becomes 4D
    // 00.
    std::vector<std::uint8_t> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    // The terminator is a whole code unit, so it takes two bytes: the nine characters of
    // "MGA-2064W" make 20 bytes.
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

std::vector<std::uint8_t> UnterminatedUtf16(const std::u16string& text) {
    std::vector<std::uint8_t> bytes = Utf16(text);
    // Only the terminator goes. The 60-character row therefore fills exactly 120 bytes and leaves
    // no room for a closing zero.
    bytes.resize(bytes.size() - 2);
    return bytes;
}

std::vector<std::uint8_t> Ansi(const std::string& text) {
    // An empty text still gives one zero byte. That makes a value that is present but empty, which
    // the reader must treat differently from a full one.
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

constexpr const char* kServiceKey = "HKLM\\System\\CurrentControlSet\\Services\\mga64\\Device0";

// The values placed in the device map and the adapter key, as raw bytes, so that a row can control
// the terminator and the exact length.
struct Nt4Case {
    const char* label;
    const char* video0;  // nullptr: no value
    // Kept apart from the bytes because an absent description and an empty one are separate cases,
    // although both fall back to the adapter string.
    bool haveDescription;
    std::vector<std::uint8_t> description;
    // Used only when adapterString has bytes; rows without an adapter string put 0 here. The
    // REG_BINARY rows carry UTF-16 and the REG_SZ row carries ANSI.
    std::uint32_t adapterType;
    std::vector<std::uint8_t> adapterString;  // empty: no value
    const char* expected;
};

class Nt4Description : public ::testing::TestWithParam<Nt4Case> {};

TEST_P(Nt4Description, ReadsTheAdapterKey) {
    const Nt4Case& c = GetParam();
    VideoRig rig(OsProfile::Nt4);
    auto& registry = rig.machine.fakeRegistry;
    // The map key and the adapter key exist in each row, so a null video0 tests a missing value
    // and not a missing key.
    registry.CreateKey("HKLM\\HARDWARE\\DEVICEMAP\\VIDEO");
    if (c.video0) registry.SetString("HKLM\\HARDWARE\\DEVICEMAP\\VIDEO", "\\Device\\Video0", c.video0);
    registry.CreateKey(kServiceKey);
    if (c.haveDescription) registry.SetValue(kServiceKey, "Device Description", platform::kRegSz, c.description);
    if (!c.adapterString.empty())
        registry.SetValue(kServiceKey, "HardwareInformation.AdapterString", c.adapterType, c.adapterString);
    EXPECT_EQ(VideoDescription(rig.kit), c.expected);
    EXPECT_EQ(registry.OpenKeys(), 0);
}

constexpr const char* kVideo0 = "\\Registry\\Machine\\System\\CurrentControlSet\\Services\\mga64\\Device0";

// This string must be defined before kNt4Cases and never change: the table keeps a pointer into
// its buffer, and objects at namespace scope in one source file are initialised from top to
// bottom.
const std::string kCut119Text(119, 'd');
const char* const kCut119 = kCut119Text.c_str();

// The order is the description, then the adapter string if the description is absent or empty,
// then the fixed text. The limit is 120 bytes: 120 'd' bytes give 119 characters because the last
// place goes to the terminator, and 60 UTF-16 units give 59 for the same reason. 130 characters
// with their zero make 131 bytes, which is too long to read at all. Ansi("S") is the two bytes 'S'
// and 0, the same as an unterminated UTF-16 "S", and must still be read as ANSI.
const Nt4Case kNt4Cases[] = {
    {"an ANSI device description", kVideo0, true, Ansi("Matrox Millennium"), 0, {}, "Matrox Millennium"},
    {"an empty description and a UTF-16 REG_BINARY adapter string", kVideo0, true, Ansi(""), platform::kRegBinary,
     Utf16(u"MGA-2064W"), "MGA-2064W"},
    {"no description: the adapter string as ANSI", kVideo0, false, {}, platform::kRegSz, Ansi("S3 Trio64"),
     "S3 Trio64"},
    {"a one-character ANSI description is not taken for UTF-16", kVideo0, true, Ansi("S"), 0, {}, "S"},
    {"a UTF-16 adapter string filling the 120 bytes is cut to 59 characters", kVideo0, false, {},
     platform::kRegBinary, UnterminatedUtf16(u"012345678901234567890123456789012345678901234567890123456789"),
     "01234567890123456789012345678901234567890123456789012345678"},
    {"an unterminated ANSI description filling the 120 bytes is cut to 119 characters", kVideo0, true,
     std::vector<std::uint8_t>(120, 'd'), 0, {}, kCut119},
    {"a value longer than the 120-byte buffer is not read", kVideo0, true,
     Ansi(std::string(130, 'x')), 0, {}, "unidentified video board"},
    {"no \\Device\\Video0 value", nullptr, true, Ansi("never read"), 0, {}, "unidentified video board"},
    {"a kernel path with fewer than three backslashes", "\\Registry\\Machine", true, Ansi("never read"), 0, {},
     "unidentified video board"},
    {"neither value in the adapter key", kVideo0, false, {}, 0, {}, "unidentified video board"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Nt4Description, ::testing::ValuesIn(kNt4Cases),
                         [](const ::testing::TestParamInfo<Nt4Case>& info) { return CaseName(info.param.label); });

// --- 2000 and later: the setup API ----------------------------------------------------------------

// One display device's text properties by SPDRP number.
using Texts = std::map<std::uint32_t, std::string>;

// Devices are added in the order of the vector, which decides which one is first. A Texts{}
// element makes a device without properties, while an empty vector makes no device.
void AddDisplays(fake::FakeSetupApi& api, const std::vector<Texts>& displays) {
    for (const Texts& texts : displays) {
        fake::FakeSetupApi::Device& device = api.AddDevice(platform::kGuidDevclassDisplay);
        for (const auto& [property, text] : texts) device.Text(property, text);
    }
}

// In the rows property 12 is the friendly name and 0 the device description.
struct SetupCase {
    const char* label;
    std::vector<Texts> devices;
    const char* expected;
};

class SetupApiDescription : public ::testing::TestWithParam<SetupCase> {};

TEST_P(SetupApiDescription, FirstDisplayDevice) {
    VideoRig rig(OsProfile::WinXP);
    auto& devices = rig.machine.fakeSetupApi;
    AddDisplays(devices, GetParam().devices);
    EXPECT_EQ(VideoDescription(rig.kit), GetParam().expected);
    // Exactly one class may be asked for. The assertion also protects the indexing by 0 in the
    // next checks.
    ASSERT_EQ(devices.classesAsked.size(), 1u);
    // The first field and the last byte are compared, so a GUID that is cut short or shifted in
    // the call shows up at one end or the other.
    EXPECT_EQ(devices.classesAsked[0].Data1, 0x4D36E968u);
    EXPECT_EQ(devices.classesAsked[0].Data4[7], 0x18);
    EXPECT_EQ(devices.classDevsFlags[0], platform::kDigcfPresent);
    // These checks hold for each row, including the one without a device, so the set and the
    // library must be given back on the early exits too.
    EXPECT_EQ(devices.OpenLists(), 0) << "device set not destroyed";
    EXPECT_FALSE(devices.wrongAddress);
    EXPECT_EQ(rig.machine.fakeLibraries.OpenLoads(), 0) << "setupapi.dll left loaded";
    // An empty answer is no reason for a message box; boxes belong to the load problems tested
    // further down.
    EXPECT_TRUE(rig.machine.fakeUi.boxes.empty());
}

// In the "First" row the second device has a friendly name and the first has none. The answer must
// fall back to the first device's description and not move on to the next device.
const SetupCase kSetupCases[] = {
    {"the friendly name wins", {{{0, "Generic description"}, {12, "Friendly board"}}}, "Friendly board"},
    {"no friendly name: the device description", {{{0, "Wine Adapter"}}}, "Wine Adapter"},
    {"an empty friendly name: the device description", {{{0, "Board"}, {12, ""}}}, "Board"},
    {"only the first device is looked at", {{{0, "First"}}, {{0, "Second"}, {12, "Second friendly"}}}, "First"},
    {"neither property", {Texts{}}, ""},
    {"no display device", {}, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, SetupApiDescription, ::testing::ValuesIn(kSetupCases),
                         [](const ::testing::TestParamInfo<SetupCase>& info) { return CaseName(info.param.label); });

// A device is present, but opening the set fails. No property may then be read, and the library
// must still be unloaded.
TEST(SetupApiDescriptionFailures, NoDeviceSet) {
    VideoRig rig(OsProfile::Win2000);
    AddDisplays(rig.machine.fakeSetupApi, {{{0, "never read"}}});
    rig.machine.fakeSetupApi.listFails = true;
    EXPECT_EQ(VideoDescription(rig.kit), "");
    EXPECT_EQ(rig.machine.fakeSetupApi.propertyCalls, 0);
    EXPECT_EQ(rig.machine.fakeLibraries.OpenLoads(), 0);
}

// Devices of other classes are not the display adapter, even when the system lists them first.
TEST(SetupApiDescriptionFailures, OnlyTheDisplayClassIsAsked) {
    // The keyboard comes first and has a description of its own, so an enumeration without the
    // class filter would answer "Keyboard".
    VideoRig rig(OsProfile::WinXP);
    rig.machine.fakeSetupApi.AddDevice().Text(platform::kSpdrpDeviceDesc, "Keyboard");
    AddDisplays(rig.machine.fakeSetupApi, {{{0, "Board"}}});
    EXPECT_EQ(VideoDescription(rig.kit), "Board");
}

// A property read that keeps asking for the size it was already given ends: the property is
// taken as absent instead of asking for ever.
TEST(SetupApiDescriptionFailures, ReadThatNeverGrowsEnds) {
    // The end must not depend on the size asked for: 64 bytes are more than "Board" and its
    // terminator need, and 1 byte is less.
    for (const std::uint32_t stuck : {64u, 1u}) {
        SCOPED_TRACE(stuck);
        VideoRig rig(OsProfile::WinXP);
        AddDisplays(rig.machine.fakeSetupApi, {{{0, "Board"}}});
        rig.machine.fakeSetupApi.stuckRequiredSize = stuck;
        EXPECT_EQ(VideoDescription(rig.kit), "");
        // The bound leaves two calls for each of the two properties, friendly name and
        // description.
        EXPECT_LE(rig.machine.fakeSetupApi.propertyCalls, 4);
        EXPECT_EQ(rig.machine.fakeSetupApi.OpenLists(), 0);
    }
}

// One missing piece of the setup API. The name in missing is also the end of the message that the
// box must show.
struct LoadCase {
    const char* label;
    const char* missing;  // the library or the entry point that is missing
    const char* expected;
    int setLeft;  // device sets left undestroyed
};

class SetupApiLoadProblem : public ::testing::TestWithParam<LoadCase> {};

TEST_P(SetupApiLoadProblem, BoxNamesWhatIsMissing) {
    const LoadCase& c = GetParam();
    const bool noLibrary = std::string(c.missing) == "setupapi.dll";
    // The machine is put together by hand because the row decides which module and which exports
    // exist, and that must be settled before the kit is made.
    fake::FakeMachine machine;
    machine.fakeVersion.Use(OsProfile::WinXP);
    if (!noLibrary) machine.fakeLibraries.AddModule("setupapi.dll", fake::SetupApiExports());
    machine.fakeLibraries.RemoveExport("setupapi.dll", c.missing);
    // The device is there in each row, so an empty answer can only come from the missing library
    // or entry point.
    AddDisplays(machine.fakeSetupApi, {{{0, "Board"}}});
    ProbeKit kit(machine);
    EXPECT_EQ(VideoDescription(kit), c.expected);
    // One box, not one for each later step: the first failed load ends the attempt.
    ASSERT_EQ(machine.fakeUi.boxes.size(), 1u);
    EXPECT_EQ(machine.fakeUi.boxes[0].caption, "load problem");
    EXPECT_EQ(machine.fakeUi.boxes[0].text, std::string("couldn't load ") + c.missing);
    EXPECT_EQ(machine.fakeUi.boxes[0].style, platform::kMbOk);
    // Without the destroy function the set cannot be freed, so that row expects one left over. In
    // the other rows no set may remain, whichever entry point is missing.
    EXPECT_EQ(machine.fakeSetupApi.OpenLists(), c.setLeft);
    EXPECT_EQ(machine.fakeLibraries.OpenLoads(), 0);
}

// Only the destroy function is needed after the text has been read, so only its absence leaves
// "Board" as the answer.
const LoadCase kLoadCases[] = {
    {"no library", "setupapi.dll", "", 0},
    {"no SetupDiGetClassDevsA", "SetupDiGetClassDevsA", "", 0},
    {"no SetupDiGetDeviceRegistryPropertyA", "SetupDiGetDeviceRegistryPropertyA", "", 0},
    {"no SetupDiEnumDeviceInfo", "SetupDiEnumDeviceInfo", "", 0},
    {"no SetupDiDestroyDeviceInfoList: the answer stands, the set is not destroyed",
     "SetupDiDestroyDeviceInfoList", "Board", 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, SetupApiLoadProblem, ::testing::ValuesIn(kLoadCases),
                         [](const ::testing::TestParamInfo<LoadCase>& info) { return CaseName(info.param.label); });

// --- the screen mode ------------------------------------------------------------------------------

struct ModeCase {
    const char* label;
    // What the device reports, in 32 bits.
    std::int32_t width, height, bitsPixel, planes;
    // What the getters return, cut to 16 bits.
    std::int16_t horiz, vert, bpp;
};

class ScreenMode : public ::testing::TestWithParam<ModeCase> {};

// The order of the three getters matters here, since the call list at the end fixes the whole
// sequence.
TEST_P(ScreenMode, GettersReadTheScreenContext) {
    const ModeCase& c = GetParam();
    fake::FakeMachine machine;
    auto& g = machine.fakeGraphics;
    g.caps[platform::kHorzRes] = c.width;
    g.caps[platform::kVertRes] = c.height;
    g.caps[platform::kBitsPixel] = c.bitsPixel;
    g.caps[platform::kPlanes] = c.planes;
    // One structure serves all three getters. Its fields keep the full 32-bit values even where
    // the returned numbers are cut.
    DisplayCaps caps;
    EXPECT_EQ(ScreenWidth(machine, caps), c.horiz);
    EXPECT_EQ(ScreenHeight(machine, caps), c.vert);
    EXPECT_EQ(ScreenDepth(machine, caps), c.bpp);
    EXPECT_EQ(caps.horzRes, c.width);
    EXPECT_EQ(caps.vertRes, c.height);
    EXPECT_EQ(caps.bitsPixel, c.bitsPixel);
    EXPECT_EQ(caps.planes, c.planes);
    EXPECT_EQ(g.screenDcs, 0) << "screen context not released";
    EXPECT_TRUE(g.faults.empty()) << g.faults.front();
    // Each getter takes and releases a context of its own and keeps nothing from the one before.
    // The last group has two GetDeviceCaps calls because the depth is made from bits per pixel and
    // planes.
    EXPECT_EQ(g.CallNames(), (std::vector<std::string>{"GetDC", "GetDeviceCaps", "ReleaseDC", "GetDC", "GetDeviceCaps",
                                                       "ReleaseDC", "GetDC", "GetDeviceCaps", "GetDeviceCaps",
                                                       "ReleaseDC"}));
}

// The depth is bits times planes: 1 x 4 gives 4. In the last row 70000 - 65536 is 4464, 65535 read
// as a signed 16-bit number is -1, and 300 x 300 is 90000, which less 65536 leaves 24464.
const ModeCase kModeCases[] = {
    {"1024 x 768 at 32 bits, one plane", 1024, 768, 32, 1, 1024, 768, 32},
    {"a planar 16-colour display", 640, 480, 1, 4, 640, 480, 4},
    {"values cut to 16 bits", 70000, 65535, 300, 300, 4464, -1, 24464},
};

INSTANTIATE_TEST_SUITE_P(Cases, ScreenMode, ::testing::ValuesIn(kModeCases),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return CaseName(info.param.label); });

TEST(DisplayCapsQuery, PaletteFieldsOnlyWithRcPalette) {
    fake::FakeMachine machine;
    DisplayCaps caps;
    // Starting from 99 shows that the query writes zeros on a display without a palette and does
    // not merely leave the fields alone.
    caps.paletteSize = 99;
    caps.reservedEntries = 99;
    QueryDisplayCaps(machine, caps);
    EXPECT_EQ(caps.paletteSize, 0);
    EXPECT_EQ(caps.reservedEntries, 0);
    // The RC_PALETTE bit, 0x0100, is clear in this value, which is why both palette fields were
    // zeroed.
    EXPECT_EQ(caps.rasterCaps, 0xBE99u);
    // The same structure is queried again, so the palette values must replace the zeros of the
    // first query.
    machine.fakeGraphics.UsePaletteDisplay();
    QueryDisplayCaps(machine, caps);
    EXPECT_EQ(caps.paletteSize, 256);
    EXPECT_EQ(caps.reservedEntries, 20);
    EXPECT_EQ(caps.bitsPixel, 8);
    EXPECT_EQ(machine.fakeGraphics.screenDcs, 0);
}

}  // namespace
}  // namespace fnd::video
