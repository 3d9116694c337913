// The Windows version items over a table of Windows releases, each decoded from its version
// record and the registry, and the edge cases of the decoder: exact names, the list item and
// its fit, cut values, the install dates of both families and the one-time record fill.
#include "sys/windows_version.h"

#include <gtest/gtest.h>

#include <string>

#include "sim/fake_machine.h"
#include "frame/probe_kit.h"

namespace fnd {
namespace {

// Where the NT family keeps its values; the 95 family uses the key below. Tests write to one or
// the other to match the platform id.
constexpr const char* kNtKey = "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr const char* kWinKey = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr std::uint32_t k9x = platform::kVerPlatformWin32Windows;
constexpr std::uint32_t kNt = platform::kVerPlatformWin32Nt;

// 1998-06-25 14:37:22 packed the MS-DOS way.
constexpr std::uint32_t kPacked1998 = (18u << 25) | (6u << 21) | (25u << 16) | (14u << 11) | (37u << 5) | 11u;
// 2001-09-09 01:46:40 UTC.
constexpr std::uint32_t kUnix2001 = 1000000000u;
// One hour in the 100-nanosecond units of Windows file times: 3600 seconds times 10,000,000.
// Positive offsets lie east of UTC.
constexpr std::int64_t kHour = 36000000000LL;

// Asks for one item in a buffer of the given size and returns the text up to its terminator. If
// the function left the buffer unterminated or untouched, the 'x' filling would appear in the
// result.
std::string Item(platform::Machine& machine, const char* name, std::uint32_t size = kWindowsVersionTextSize,
                 bool* known = nullptr) {
    std::string buffer(size, 'x');
    const bool ok = GetWindowsVersionItem(machine, name, buffer.data(), size);
    if (known) *known = ok;
    // Going through c_str drops what follows the first zero byte; returning the buffer itself
    // would keep its full length and never match.
    return buffer.c_str();
}

// First the raw version record as Windows would fill it, then the text expected for each item. The
// raw part may hold values that the decoder never gets to see, depending on acceptsExtended.
struct Release {
    const char* label;
    // The build is the raw field. On the 95 family its high word repeats the version, and the low
    // word alone is the build: 0x040003B6 gives 0x03B6, which is 950.
    std::uint32_t major, minor, build, platformId;
    const char* csd;
    std::uint16_t spMajor, spMinor, suite;
    std::uint8_t productType;
    // Whether the system takes the longer record. If not, the service pack numbers, suite and
    // product type above are withheld and decode as zero, even when the row sets them.
    bool acceptsExtended;
    // Expected items.
    const char* shortName;
    // Filled for the NT family alone; the 95 rows have an empty edition and keep their variant in
    // servicePack.
    const char* edition;
    const char* servicePack;
    const char* fullName;
    // Name, number, one blank and then the raw service text, untrimmed. The text " A " therefore
    // follows two blanks, and an empty text leaves one blank at the end.
    const char* osVersion;
    const char* productTypeText;
    const char* suiteText;
    const char* number;
};

// The Windows 95 rows sit on both sides of each limit: 1110 is still OSR1 and 1111 is OSR2, 1211
// is still OSR2 and 1212 is OSR2.1. A version without a name of its own uses its number as the
// short name, so OSVersion shows that number twice, as in "Windows 6.0.6000 6.0.6000 ".
const Release kReleases[] = {
    {"Win95Retail", 4, 0, 0x040003B6, k9x, "", 0, 0, 0, 0, false,
     "95", "", "", "Windows 95", "Windows 95 4.0.950 ", "", "", "4.0.950"},
    {"Win95Osr1", 4, 0, 0x040003B7, k9x, " A ", 0, 0, 0, 0, false,
     "95", "", "OSR1", "Windows 95 OSR1", "Windows 95 4.0.951  A ", "", "", "4.0.951"},
    {"Win95LastOsr1", 4, 0, 0x04000456, k9x, " A ", 0, 0, 0, 0, false,
     "95", "", "OSR1", "Windows 95 OSR1", "Windows 95 4.0.1110  A ", "", "", "4.0.1110"},
    {"Win95Osr2", 4, 0, 0x04000457, k9x, " B ", 0, 0, 0, 0, false,
     "95", "", "OSR2", "Windows 95 OSR2", "Windows 95 4.0.1111  B ", "", "", "4.0.1111"},
    {"Win95LastOsr2", 4, 0, 0x040004BB, k9x, " B ", 0, 0, 0, 0, false,
     "95", "", "OSR2", "Windows 95 OSR2", "Windows 95 4.0.1211  B ", "", "", "4.0.1211"},
    {"Win95Osr21", 4, 0, 0x040004BC, k9x, " B ", 0, 0, 0, 0, false,
     "95", "", "OSR2.1", "Windows 95 OSR2.1", "Windows 95 4.0.1212  B ", "", "", "4.0.1212"},
    // The build's high word (0x040A) is not part of the comparison.
    {"Win98", 4, 10, 0x040A07CE, k9x, "", 0, 0, 0, 0, false,
     "98", "", "", "Windows 98", "Windows 98 4.10.1998 ", "", "", "4.10.1998"},
    {"Win98SE", 4, 10, 0x040A08AE, k9x, " A ", 0, 0, 0, 0, false,
     "98", "", "SE", "Windows 98 SE", "Windows 98 4.10.2222  A ", "", "", "4.10.2222"},
    {"WinMe", 4, 90, 0x045A0BB8, k9x, " ", 0, 0, 0, 0, false,
     "Me", "", "", "Windows Me", "Windows Me 4.90.3000  ", "", "", "4.90.3000"},
    {"Nt4Sp6aExtended", 4, 0, 1381, kNt, "Service Pack 6a", 6, 0, 0, 1, true,
     "NT", "Wkst", "SP6", "Windows NT Wkst SP6", "Windows NT 4.0.1381 Service Pack 6a", "Workstation", "",
     "4.0.1381"},
    // Without the extended record: product type 0 reads as a server, the pack from the text.
    {"Nt4Sp5Basic", 4, 0, 1381, kNt, "Service Pack 5", 6, 0, 0, 1, false,
     "NT", "Server", "SP5", "Windows NT Server SP5", "Windows NT 4.0.1381 Service Pack 5", "", "", "4.0.1381"},
    {"Nt4OtherCsdBasic", 4, 0, 1381, kNt, "RC2", 0, 0, 0, 0, false,
     "NT", "Server", "RC2", "Windows NT Server RC2", "Windows NT 4.0.1381 RC2", "", "", "4.0.1381"},
    {"Nt4NoPackBasic", 4, 0, 1381, kNt, "", 0, 0, 0, 0, false,
     "NT", "Server", "", "Windows NT Server", "Windows NT 4.0.1381 ", "", "", "4.0.1381"},
    {"Nt351", 3, 51, 1057, kNt, "Service Pack 5", 5, 0, 0, 1, true,
     "NT", "Wkst", "SP5", "Windows NT Wkst SP5", "Windows NT 3.51.1057 Service Pack 5", "Workstation", "",
     "3.51.1057"},
    {"Win2000ProSp4", 5, 0, 2195, kNt, "Service Pack 4", 4, 0, 0, 1, true,
     "2000", "Pro", "SP4", "Windows 2000 Pro SP4", "Windows 2000 5.0.2195 Service Pack 4", "Workstation", "",
     "5.0.2195"},
    {"Win2000ServerSp4", 5, 0, 2195, kNt, "Service Pack 4", 4, 0, 0x0110, 3, true,
     "2000", "Server", "SP4", "Windows 2000 Server SP4", "Windows 2000 5.0.2195 Service Pack 4", "Server",
     "TerminalServices", "5.0.2195"},
    {"Win2000NoPack", 5, 0, 2195, kNt, "", 0, 0, 0, 1, true,
     "2000", "Pro", "", "Windows 2000 Pro", "Windows 2000 5.0.2195 ", "Workstation", "", "5.0.2195"},
    {"WinXPHomeSp1", 5, 1, 2600, kNt, "Service Pack 1", 1, 0, 0x0300, 1, true,
     "XP", "Home", "SP1", "Windows XP Home SP1", "Windows XP 5.1.2600 Service Pack 1", "Workstation", "Home",
     "5.1.2600"},
    {"WinXPHomeSp11", 5, 1, 2600, kNt, "Service Pack 1", 1, 1, 0x0300, 1, true,
     "XP", "Home", "SP1.1", "Windows XP Home SP1.1", "Windows XP 5.1.2600 Service Pack 1", "Workstation", "Home",
     "5.1.2600"},
    {"WinXPProSp1", 5, 1, 2600, kNt, "Service Pack 1", 1, 0, 0x0100, 1, true,
     "XP", "Pro", "SP1", "Windows XP Pro SP1", "Windows XP 5.1.2600 Service Pack 1", "Workstation", "", "5.1.2600"},
    {"WinXPProSp11", 5, 1, 2600, kNt, "Service Pack 1", 1, 1, 0x0100, 1, true,
     "XP", "Pro", "SP1.1", "Windows XP Pro SP1.1", "Windows XP 5.1.2600 Service Pack 1", "Workstation", "",
     "5.1.2600"},
    {"WinXPProNoPack", 5, 1, 2600, kNt, "", 0, 0, 0x0100, 1, true,
     "XP", "Pro", "", "Windows XP Pro", "Windows XP 5.1.2600 ", "Workstation", "", "5.1.2600"},
    // The build's high word of an NT record is not shown either.
    {"WinXPProSp3", 5, 1, 0x00000A28, kNt, "Service Pack 3", 3, 0, 0x0100, 1, true,
     "XP", "Pro", "SP3", "Windows XP Pro SP3", "Windows XP 5.1.2600 Service Pack 3", "Workstation", "", "5.1.2600"},
    {"Win2003ServerSp2", 5, 2, 3790, kNt, "Service Pack 2", 2, 0, 0x0012, 3, true,
     "2003", "Server", "SP2", "Windows 2003 Server SP2", "Windows 2003 5.2.3790 Service Pack 2", "Server",
     "TerminalServices", "5.2.3790"},
    {"Win2003DomainController", 5, 2, 3790, kNt, "", 0, 0, 0x0004, 2, true,
     "2003", "Server", "", "Windows 2003 Server", "Windows 2003 5.2.3790 ", "DomainController", "BackOffice",
     "5.2.3790"},
    {"Version60", 6, 0, 6000, kNt, "", 0, 0, 0x0100, 1, true,
     "6.0.6000", "Pro", "", "Windows 6.0.6000 Pro", "Windows 6.0.6000 6.0.6000 ", "Workstation", "", "6.0.6000"},
    {"Win9xUnknownMinor", 4, 3, 0x04030100, k9x, "", 0, 0, 0, 0, false,
     "4.3.256", "", "", "Windows 4.3.256", "Windows 4.3.256 4.3.256 ", "", "", "4.3.256"},
};

// Turns a table row into a machine: the version record, the packed GetVersion value and the
// registry values the items read.
struct ReleaseMachine {
    explicit ReleaseMachine(const Release& r) {
        auto& v = machine.fakeVersion;
        // Clears the default profile's record first, so nothing of Windows XP remains in a field
        // the row does not set.
        v.info = platform::OsVersionInfo{};
        v.info.dwMajorVersion = r.major;
        v.info.dwMinorVersion = r.minor;
        v.info.dwBuildNumber = r.build;
        v.info.dwPlatformId = r.platformId;
        std::snprintf(v.info.szCSDVersion, sizeof v.info.szCSDVersion, "%s", r.csd);
        v.info.wServicePackMajor = r.spMajor;
        v.info.wServicePackMinor = r.spMinor;
        v.info.wSuiteMask = r.suite;
        v.info.wProductType = r.productType;
        v.acceptsExtended = r.acceptsExtended;
        // The packed form of GetVersion: major in the lowest byte, minor in the next, the build in
        // the high word for NT. Windows XP gives 5, 1 and 2600 as 0x0A280105. The top bit marks
        // the 95 family, which is why the NT build is masked to 15 bits.
        v.version = r.major | (r.minor << 8) | (r.platformId == kNt ? (r.build & 0x7FFF) << 16 : 0x80000000u);
        // Both families' values are present: each family reads only its own.
        machine.fakeRegistry.SetString(kNtKey, "CurrentType", "Uniprocessor Free");
        machine.fakeRegistry.SetDword(kNtKey, "InstallDate", kUnix2001);
        machine.fakeRegistry.SetDword(kWinKey, "FirstInstallDateTime", kPacked1998);
    }
    // Declared before the kit because members are built in this order and the kit is constructed
    // from the machine.
    fake::FakeMachine machine;
    ProbeKit kit{machine};
};

class WindowsRelease : public ::testing::TestWithParam<Release> {};

// Reads all items from one machine and then counts the system calls. The counts at the end hold
// only because the reads before them share one stored record, so new items can be added above
// without changing them.
TEST_P(WindowsRelease, DecodesEveryItem) {
    const Release& r = GetParam();
    ReleaseMachine f(r);
    const bool nt = r.platformId == kNt;
    EXPECT_EQ(Item(f.machine, "ShortName"), r.shortName);
    EXPECT_EQ(Item(f.machine, "Edition"), r.edition);
    EXPECT_EQ(Item(f.machine, "ServicePack"), r.servicePack);
    EXPECT_EQ(Item(f.machine, "FullName"), r.fullName);
    EXPECT_EQ(Item(f.machine, "OSVersion"), r.osVersion);
    EXPECT_EQ(Item(f.machine, "ProductType"), r.productTypeText);
    EXPECT_EQ(Item(f.machine, "Suite"), r.suiteText);
    EXPECT_EQ(Item(f.machine, "Number"), r.number);
    // The registry value is there on either family, so an empty answer on the 95 family shows that
    // it was not consulted.
    EXPECT_EQ(Item(f.machine, "BuildType"), nt ? "Uniprocessor Free" : "");
    // The NT date is counted in seconds from 1970 and the other is packed in bit fields. Reading
    // the wrong one would give a different year.
    EXPECT_EQ(Item(f.machine, "InstallDate"), nt ? "2001-09-09" : "1998-06-25");
    EXPECT_EQ(Item(f.machine, "*"), kWindowsVersionItems);

    double expected = 0.0;
    if (nt)
        ProbeKit::DateFromParts(2001, 9, 9, 1, 46, 40, &expected);
    else
        ProbeKit::DateFromParts(1998, 6, 25, 14, 37, 22, &expected);
    // The same moment as the InstallDate item, but with its time of day and as a date number.
    EXPECT_DOUBLE_EQ(WindowsInstallDate(f.kit), expected);

    // The record was asked for once; the plain form only where the extended one is refused.
    EXPECT_EQ(f.machine.fakeVersion.extendedCalls, 1);
    EXPECT_EQ(f.machine.fakeVersion.plainCalls, r.acceptsExtended ? 0 : 1);
    // The size field is left at the form that succeeded, so later code can tell from it whether
    // the extended fields were filled.
    EXPECT_EQ(FilledVersionRecord(f.machine).size, r.acceptsExtended ? kVersionRecordExtended : kVersionRecordBasic);
    // Each registry key opened for an item has been closed again.
    EXPECT_EQ(f.machine.fakeRegistry.OpenKeys(), 0);
}

INSTANTIATE_TEST_SUITE_P(Releases, WindowsRelease, ::testing::ValuesIn(kReleases),
                         [](const auto& info) { return std::string(info.param.label); });

// The simulated machine's own profiles agree with the table's view of them.
TEST(WindowsVersion, SimulatedProfilesDecode) {
    // Only the full name and the product type are compared here, enough to show that each profile
    // fills the record the way the table's rows do. NT 4 with SP5 reads as a server with no
    // product type because that profile refuses the extended record.
    struct Case {
        fake::OsProfile profile;
        const char* fullName;
        const char* productType;
    } cases[] = {
        {fake::OsProfile::Win95, "Windows 95", ""},
        {fake::OsProfile::Win98, "Windows 98", ""},
        {fake::OsProfile::Win98SE, "Windows 98 SE", ""},
        {fake::OsProfile::WinMe, "Windows Me", ""},
        {fake::OsProfile::Nt4, "Windows NT Wkst SP6", "Workstation"},
        {fake::OsProfile::Nt4Sp5, "Windows NT Server SP5", ""},
        {fake::OsProfile::Win2000, "Windows 2000 Pro SP4", "Workstation"},
        {fake::OsProfile::WinXP, "Windows XP Pro SP3", "Workstation"},
        {fake::OsProfile::Win2003, "Windows 2003 Server SP2", "Server"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fake::ProfileData(c.profile).name);
        // A new machine for every profile, since the record stays with a machine once it has been
        // read.
        fake::FakeMachine machine;
        machine.fakeVersion.Use(c.profile);
        EXPECT_EQ(Item(machine, "FullName"), c.fullName);
        EXPECT_EQ(Item(machine, "ProductType"), c.productType);
    }
}

TEST(WindowsVersion, NamesCompareExactly) {
    fake::FakeMachine machine;
    // Near misses of several kinds: other letter case, blanks at either end, a prefix, a longer
    // word, a doubled star and two names in a list.
    for (const char* name : {"shortname", "SHORTNAME", "", "ShortName ", " ShortName", "Short", "Numbers", "**",
                             "BuildType,Edition", "Windows"}) {
        SCOPED_TRACE(name);
        // Begins as true, so the refusal must be written by the call. The buffer still has to be
        // terminated, or the comparison with the empty text fails.
        bool known = true;
        EXPECT_EQ(Item(machine, name, kWindowsVersionTextSize, &known), "");
        EXPECT_FALSE(known);
    }
    bool known = true;
    // A null name is treated like an unknown one instead of being read.
    EXPECT_EQ(Item(machine, nullptr, kWindowsVersionTextSize, &known), "");
    EXPECT_FALSE(known);
    // The refused names have not spoiled anything: a proper name on the same machine is still
    // answered.
    EXPECT_EQ(Item(machine, "ShortName", kWindowsVersionTextSize, &known), "XP");
    EXPECT_TRUE(known);
}

// For the list item the result means that the text fitted, whereas other items report that the
// name is known. One byte more than the list's length is the smallest size that fits; at exactly
// the length the last character gives way to the terminator and the answer is false.
TEST(WindowsVersion, ListItemSaysWhetherItFitted) {
    fake::FakeMachine machine;
    const std::string list = kWindowsVersionItems;
    struct Case {
        std::uint32_t size;
        bool fitted;
    } cases[] = {{kWindowsVersionTextSize, true}, {static_cast<std::uint32_t>(list.size() + 1), true},
                 {static_cast<std::uint32_t>(list.size()), false}, {10, false}, {1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // Opposite to the expectation, so that an unwritten result is noticed.
        bool fitted = !c.fitted;
        EXPECT_EQ(Item(machine, "*", c.size, &fitted), list.substr(0, c.size - 1));
        EXPECT_EQ(fitted, c.fitted);
    }
    // The list needs no version record.
    EXPECT_EQ(machine.fakeVersion.extendedCalls, 0);
}

// A cut value still counts as answered, unlike the list item. "Windows XP Pro SP3" has 18
// characters: 19 bytes hold it, 18 lose the final 3. InstallDate is never shortened: it is empty
// in 11 bytes and complete in 12.
TEST(WindowsVersion, ValuesAreCutToTheBuffer) {
    fake::FakeMachine machine;  // Windows XP Pro SP3
    machine.fakeRegistry.SetDword(kNtKey, "InstallDate", kUnix2001);
    struct Case {
        const char* item;
        std::uint32_t size;
        const char* text;
    } cases[] = {
        {"FullName", 10, "Windows X"}, {"FullName", 19, "Windows XP Pro SP3"}, {"FullName", 18, "Windows XP Pro SP"},
        {"OSVersion", 8, "Windows"},   {"Number", 4, "5.1"},                 {"ShortName", 2, "X"},
        {"ProductType", 5, "Work"},    {"InstallDate", 11, ""},             {"InstallDate", 12, "2001-09-09"},
        {"Edition", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " in " + std::to_string(c.size));
        // Starts as false, because here even an empty or shortened text has to report true.
        bool known = false;
        EXPECT_EQ(Item(machine, c.item, c.size, &known), c.text);
        EXPECT_TRUE(known);
    }
}

// The words follow one another without a separator, in a fixed order that is not the order of the
// bits: 0x0210 is Home (0x0200) before TerminalServices (0x0010). The mask 0x06D5 holds all seven
// bits that have a word, and 0xF92A is its exact complement.
TEST(WindowsVersion, SuiteWordsInTheirOrder) {
    struct Case {
        std::uint16_t mask;
        const char* text;
    } cases[] = {
        {0x0210, "HomeTerminalServices"},
        {0x06D5, "BackOfficeWebDataCenterHomeSmallBusinessEmbeddedTerminalServices"},
        {0x0001, "SmallBusiness"},
        {0x0040, "Embedded"},
        {0x0080, "DataCenter"},
        {0x0400, "Web"},
        {0xF92A, ""},  // bits without a word
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        fake::FakeMachine machine;
        // Only the suite is changed; the default profile takes the extended record, without which
        // the mask would not reach the decoder.
        machine.fakeVersion.info.wSuiteMask = c.mask;
        EXPECT_EQ(Item(machine, "Suite"), c.text);
    }
}

// The registry's SubVersionNumber is added to the pack when it starts with a letter; a digit, a
// blank or an empty text leaves "SP1" as it is. A value of 45 characters is the longest accepted,
// and one of 46 is dropped as a whole, not cut.
TEST(WindowsVersion, ServicePackAppendsALetteredSubVersion) {
    struct Case {
        const char* label;
        bool present;
        std::string value;
        // Null means that the whole value is expected behind "SP1".
        const char* pack;
    } cases[] = {
        {"letter", true, "a", "SP1a"},
        {"word", true, "b Rollup", "SP1b Rollup"},
        {"digit", true, "1", "SP1"},
        {"space first", true, " a", "SP1"},
        {"empty", true, "", "SP1"},
        {"45 characters", true, std::string(45, 'c'), nullptr},
        {"longer than the read", true, std::string(46, 'c'), "SP1"},
        {"missing", false, "", "SP1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fake::FakeMachine machine;
        machine.fakeVersion.info.wServicePackMajor = 1;
        // With a minor number of 0 the pack is plain "SP1" before the letter is added; a minor of
        // 1 would decode as "SP1.1".
        machine.fakeVersion.info.wServicePackMinor = 0;
        if (c.present) machine.fakeRegistry.SetString(kNtKey, "SubVersionNumber", c.value);
        // For 45 characters this is 3 + 45 = 48. ServicePack shows them all, while FullName has
        // room for 47 beside its terminator and loses the last one.
        const std::string expected = c.pack ? c.pack : "SP1" + c.value;
        EXPECT_EQ(Item(machine, "ServicePack"), expected);
        // FullName decodes the pack into 48 bytes of its own.
        EXPECT_EQ(Item(machine, "FullName"), "Windows XP Pro " + expected.substr(0, 47));
    }
}

// This profile refuses the extended record, so the pack number comes from the service text. A
// lettered sub-version in the registry must not turn "SP5" into "SP5a".
TEST(WindowsVersion, ServicePackFromTheTextReadsNoRegistry) {
    fake::FakeMachine machine;
    machine.fakeVersion.Use(fake::OsProfile::Nt4Sp5);
    machine.fakeRegistry.SetString(kNtKey, "SubVersionNumber", "a");
    EXPECT_EQ(Item(machine, "ServicePack"), "SP5");
    // "Service Pack " must match exactly, letter case included.
    fake::FakeMachine lower;
    // The text does not begin with the expected words, so it is passed on whole instead of being
    // shortened to "SP" and a number.
    lower.fakeVersion.Use(fake::OsProfile::Nt4Sp5);
    std::snprintf(lower.fakeVersion.info.szCSDVersion, 128, "service pack 5");
    EXPECT_EQ(Item(lower, "ServicePack"), "service pack 5");
    fake::FakeMachine bare;
    bare.fakeVersion.Use(fake::OsProfile::Nt4Sp5);
    // The words match but no number follows, which leaves "SP" alone.
    std::snprintf(bare.fakeVersion.info.szCSDVersion, 128, "Service Pack ");
    EXPECT_EQ(Item(bare, "ServicePack"), "SP");
}

// BuildType is given whole or not at all. "Uniprocessor" has 12 characters and fits 13 bytes with
// its terminator; "Uniprocessor Free" in 10 bytes becomes empty instead of being cut. The name
// still counts as known in every case, so the result alone cannot tell a missing value from a
// present one.
TEST(WindowsVersion, BuildTypeIsTheRegistryTextOrNothing) {
    struct Case {
        const char* label;
        bool present;
        const char* value;
        std::uint32_t size;
        const char* text;
    } cases[] = {
        {"present", true, "Multiprocessor Free", kWindowsVersionTextSize, "Multiprocessor Free"},
        {"exactly the buffer", true, "Uniprocessor", 13, "Uniprocessor"},
        {"longer than the buffer", true, "Uniprocessor Free", 10, ""},
        {"missing", false, "", kWindowsVersionTextSize, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fake::FakeMachine machine;
        if (c.present) machine.fakeRegistry.SetString(kNtKey, "CurrentType", c.value);
        bool known = false;
        EXPECT_EQ(Item(machine, "BuildType", c.size, &known), c.text);
        EXPECT_TRUE(known);
        // Checked for the missing and the too long value as well: the key is closed on those paths
        // too.
        EXPECT_EQ(machine.fakeRegistry.OpenKeys(), 0);
    }
}

// The NT value is shifted to local time before the day is taken: 01:46:40 less two hours is
// 23:46:40 on the day before. The packed value is split into its fields without a check, so all
// bits set give year 1980 + 127 = 2107, month 15 and day 31. Zero is treated as no date in both
// families.
TEST(WindowsVersion, InstallDateItem) {
    struct Case {
        const char* label;
        fake::OsProfile profile;
        bool present;
        std::uint32_t value;
        std::int64_t localOffset;
        const char* text;
    } cases[] = {
        {"NT", fake::OsProfile::Win2000, true, kUnix2001, 0, "2001-09-09"},
        {"NT west of UTC", fake::OsProfile::Win2000, true, kUnix2001, -2 * kHour, "2001-09-08"},
        {"NT zero", fake::OsProfile::Win2000, true, 0, 0, ""},
        {"NT missing", fake::OsProfile::Win2000, false, 0, 0, ""},
        {"95 family", fake::OsProfile::Win98, true, kPacked1998, 0, "1998-06-25"},
        {"95 family unchecked parts", fake::OsProfile::Win98, true, 0xFFFFFFFFu, 0, "2107-15-31"},
        {"95 family zero", fake::OsProfile::WinMe, true, 0, 0, ""},
        {"95 family missing", fake::OsProfile::Win95, false, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fake::FakeMachine machine;
        machine.fakeVersion.Use(c.profile);
        machine.fakeTiming.localOffset = c.localOffset;
        // Taken from the profile just set, so each case writes the value under the key and name of
        // its own family.
        const bool nt = machine.fakeVersion.info.dwPlatformId == kNt;
        if (c.present) machine.fakeRegistry.SetDword(nt ? kNtKey : kWinKey, nt ? "InstallDate" : "FirstInstallDateTime", c.value);
        EXPECT_EQ(Item(machine, "InstallDate"), c.text);
    }
}

// The date member differs from the text item when the value is absent or impossible: it always
// gives a date. NT counts a missing value as zero, the start of 1970 shifted to local time. On the
// 95 family a missing or invalid value becomes the start of 1980.
TEST(WindowsVersion, InstallDateMember) {
    auto date = [](int y, int mo, int d, int h, int mi, int s) {
        double out = 0.0;
        ProbeKit::DateFromParts(y, mo, d, h, mi, s, &out);
        return out;
    };
    // The lowest five bits hold the seconds in steps of two. They are cleared and set to 15, which
    // must read as 30 seconds; a full field of 31 would be 62 and makes the whole date invalid,
    // like the 30th of February.
    const std::uint32_t seconds15 = (kPacked1998 & ~0x1Fu) | 15u;
    struct Case {
        const char* label;
        fake::OsProfile profile;
        bool present;
        std::uint32_t value;
        std::int64_t localOffset;
        // The lambda builds the expectation with the same conversion the kit offers, so the table
        // can be written in plain calendar parts.
        double expected;
    } cases[] = {
        {"NT", fake::OsProfile::WinXP, true, kUnix2001, 0, date(2001, 9, 9, 1, 46, 40)},
        {"NT two hours east", fake::OsProfile::WinXP, true, kUnix2001, 2 * kHour, date(2001, 9, 9, 3, 46, 40)},
        {"NT missing is the epoch made local", fake::OsProfile::Nt4, false, 0, 3 * kHour, date(1970, 1, 1, 3, 0, 0)},
        {"NT epoch west of UTC", fake::OsProfile::Win2003, false, 0, -kHour, date(1969, 12, 31, 23, 0, 0)},
        {"95 family", fake::OsProfile::Win98SE, true, kPacked1998, 0, date(1998, 6, 25, 14, 37, 22)},
        {"95 family seconds field 15", fake::OsProfile::Win95, true, seconds15, 0, date(1998, 6, 25, 14, 37, 30)},
        {"95 family missing", fake::OsProfile::Win98, false, 0, 0, date(1980, 1, 1, 0, 0, 0)},
        {"95 family day past the month", fake::OsProfile::WinMe, true, (18u << 25) | (2u << 21) | (30u << 16), 0,
         date(1980, 1, 1, 0, 0, 0)},
        {"95 family 62 seconds", fake::OsProfile::WinMe, true, kPacked1998 | 0x1Fu, 0, date(1980, 1, 1, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fake::FakeMachine machine;
        machine.fakeVersion.Use(c.profile);
        machine.fakeTiming.localOffset = c.localOffset;
        const bool nt = machine.fakeVersion.info.dwPlatformId == kNt;
        if (c.present) machine.fakeRegistry.SetDword(nt ? kNtKey : kWinKey, nt ? "InstallDate" : "FirstInstallDateTime", c.value);
        ProbeKit kit(machine);
        EXPECT_DOUBLE_EQ(WindowsInstallDate(kit), c.expected);
        // Also holds where the value is missing, so the early way out leaves no key open.
        EXPECT_EQ(machine.fakeRegistry.OpenKeys(), 0);
    }
}

// The record is read at the first item and kept for the life of the process. Changing the
// simulated system afterwards has no effect, so a test that needs another version must set it
// before the first question.
TEST(WindowsVersion, RecordIsFilledOnceAndKept) {
    fake::FakeMachine machine;
    EXPECT_EQ(Item(machine, "ShortName"), "XP");
    machine.fakeVersion.Use(fake::OsProfile::Win98);
    EXPECT_EQ(Item(machine, "ShortName"), "XP");
    // An unknown name is refused without another reading of the record.
    EXPECT_EQ(Item(machine, "Unknown"), "");
    EXPECT_EQ(machine.fakeVersion.extendedCalls, 1);
    // Drops what is kept per process, as a new start of the program would; only then does the next
    // item see Windows 98.
    machine.ForgetProcessState();
    EXPECT_EQ(Item(machine, "ShortName"), "98");
}

// Both forms of the version call fail here, and the decoder must still give text from a zeroed
// record. Platform id 0 belongs to neither family, so the number "0.0.0" takes the place of the
// name, and OSVersion shows it once as the name and once as the number.
TEST(WindowsVersion, FailedRecordDecodesAsZeros) {
    struct FailingVersion : platform::Version {
        std::uint32_t GetVersion() override { return 0; }
        bool GetVersionExA(platform::OsVersionInfo*, bool) override { return false; }
        bool RtlGetVersion(platform::ProcAddress, platform::OsVersionInfo*) override { return false; }
        bool IsWow64Process2(platform::ProcAddress, std::uint16_t*, std::uint16_t*) override { return false; }
    } failing;
    // Declared after the stub it will point to, so the stub outlives the machine.
    fake::FakeMachine machine;
    machine.version = &failing;
    EXPECT_EQ(Item(machine, "Number"), "0.0.0");
    EXPECT_EQ(Item(machine, "ShortName"), "0.0.0");
    EXPECT_EQ(Item(machine, "ServicePack"), "");
    EXPECT_EQ(Item(machine, "OSVersion"), "Windows 0.0.0 0.0.0 ");
    // The basic form was the last one tried, and its size remains even though the call failed.
    EXPECT_EQ(FilledVersionRecord(machine).size, kVersionRecordBasic);
}

}  // namespace
}  // namespace fnd
