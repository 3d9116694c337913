// The Windows items of today on the simulated Windows 8.1, 10 and 11 (a 32-bit program without
// a compatibility manifest, which GetVersionExA tells 6.2.9200), on a machine that lacks the
// newer entry points, and on the older profiles, where every specified item stays as it was.
#include "sys/windows_today.h"

#include <gtest/gtest.h>

#include <string>

#include "sim/fake_machine.h"
#include "sim/fake_modern_windows.h"
#include "sys/windows_version.h"

namespace fnd {
namespace {

using fake::OsProfile;

// One simulated Windows and its expected answers. The texts from productName to ubr are the
// separate items, and modernName is what they give once put together, so a change to a part
// usually has to be made in modernName too.
struct ModernCase {
    const char* label;
    OsProfile profile;
    bool x86;
    const char* productName;
    const char* displayVersion;
    const char* currentBuild;
    const char* ubr;
    const char* trueNumber;
    const char* architecture;
    const char* modernName;
};

// ModernName joins product, display version and build: "Windows 10 Pro", "22H2" and 19045 with
// 3803 give "Windows 10 Pro 22H2 (build 19045.3803)". Without a display version its blank goes
// too, as for 8.1. The Windows 11 row has a product name that still says 10, and ModernName
// corrects it.
const ModernCase kModern[] = {
    {"Windows81", OsProfile::Win81, false, "Windows 8.1 Pro", "", "9600", "20778", "6.3.9600", "x64",
     "Windows 8.1 Pro (build 9600.20778)"},
    {"Windows10", OsProfile::Win10, false, "Windows 10 Pro", "22H2", "19045", "3803", "10.0.19045", "x64",
     "Windows 10 Pro 22H2 (build 19045.3803)"},
    {"Windows11", OsProfile::Win11, false, "Windows 10 Pro", "23H2", "22631", "3007", "10.0.22631", "x64",
     "Windows 11 Pro 23H2 (build 22631.3007)"},
    {"Windows10On32BitMachine", OsProfile::Win10, true, "Windows 10 Pro", "22H2", "19045", "3803", "10.0.19045",
     "x86", "Windows 10 Pro 22H2 (build 19045.3803)"},
};

class WindowsToday : public ::testing::TestWithParam<ModernCase> {};

// All items are asked on one machine, so an answer that disturbed the next one would show up here.
TEST_P(WindowsToday, ItemsBesideTheSpecifiedOnes) {
    const ModernCase& c = GetParam();
    fake::FakeMachine m;
    fake::UseModernWindows(m, c.profile, c.x86);
    EXPECT_EQ(WindowsVersionAnswer(m, "ProductName"), c.productName);
    EXPECT_EQ(WindowsVersionAnswer(m, "EditionID"), "Professional");
    EXPECT_EQ(WindowsVersionAnswer(m, "DisplayVersion"), c.displayVersion);
    EXPECT_EQ(WindowsVersionAnswer(m, "CurrentBuild"), c.currentBuild);
    EXPECT_EQ(WindowsVersionAnswer(m, "UBR"), c.ubr);
    EXPECT_EQ(WindowsVersionAnswer(m, "TrueNumber"), c.trueNumber);
    EXPECT_EQ(WindowsVersionAnswer(m, "Architecture"), c.architecture);
    EXPECT_EQ(WindowsVersionAnswer(m, "ModernName"), c.modernName);
    // The specified items keep what GetVersionExA says; the list keeps its ten names.
    EXPECT_EQ(WindowsVersionAnswer(m, "Number"), "6.2.9200");
    EXPECT_EQ(WindowsVersionAnswer(m, "FullName"), "Windows 6.2.9200 Pro");
    EXPECT_EQ(WindowsVersionAnswer(m, "*"), kWindowsVersionItems);
    // Names are compared with their letter case; a near miss gets an empty answer.
    EXPECT_EQ(WindowsVersionAnswer(m, "modernname"), "");
    // Every library loaded for an item is freed again.
    EXPECT_EQ(m.fakeLibraries.OpenLoads(), 0);
}

INSTANTIATE_TEST_SUITE_P(Profiles, WindowsToday, ::testing::ValuesIn(kModern),
                         [](const ::testing::TestParamInfo<ModernCase>& info) { return std::string(info.param.label); });

TEST(WindowsTodayFallbacks, ReleaseIdWhereDisplayVersionIsAbsent) {
    // Each value in this test comes from a different place: the build from the true version
    // record, the name and the release from the registry.
    fake::FakeMachine m;
    fake::UseModernWindows(m, OsProfile::Win10);
    // The recreated key has no CurrentBuild, so the 18363 in ModernName can come only from this
    // record.
    m.fakeVersion.trueInfo.dwBuildNumber = 18363;
    std::string error;
    // The key is deleted first and then written anew, which removes the profile's own
    // DisplayVersion and UBR. Without the deletion the import would only add to them and the
    // fallback would not be reached.
    ASSERT_TRUE(m.fakeRegistry.Import("REGEDIT4\n\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\n\n"
                                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\n"
                                      "\"ProductName\"=\"Windows 10 Home\"\n\"ReleaseId\"=\"1909\"\n",
                                      &error))
        << error;
    EXPECT_EQ(WindowsVersionAnswer(m, "DisplayVersion"), "1909");
    EXPECT_EQ(WindowsVersionAnswer(m, "UBR"), "");
    // With no UBR the build stands alone, without a dot after it.
    EXPECT_EQ(WindowsVersionAnswer(m, "ModernName"), "Windows 10 Home 1909 (build 18363)");
}

TEST(WindowsTodayFallbacks, ArchitectureWithoutIsWow64Process2OrAnyNewerEntryPoint) {
    fake::FakeMachine m;
    fake::UseModernWindows(m, OsProfile::Win81);  // GetNativeSystemInfo, no IsWow64Process2
    EXPECT_EQ(WindowsVersionAnswer(m, "Architecture"), "x64");

    fake::FakeMachine old;  // Windows XP without the entry points: the process's own answer
    old.fakeVersion.Use(OsProfile::WinXP);
    EXPECT_EQ(WindowsVersionAnswer(old, "Architecture"), "x86");
    EXPECT_EQ(WindowsVersionAnswer(old, "TrueNumber"), "");
    // With no true version to build on, ModernName gives the same text as FullName.
    EXPECT_EQ(WindowsVersionAnswer(old, "ModernName"), "Windows XP Pro SP3");
    EXPECT_EQ(WindowsVersionAnswer(old, "ProductName"), "");
}

TEST(WindowsTodayFallbacks, OlderProfilesNameThemselvesByFullName) {
    for (OsProfile p : fake::AllOsProfiles()) {
        fake::FakeMachine m;
        m.fakeVersion.Use(p);
        // RtlGetVersion is offered on these profiles too, so the equality must hold even where the
        // entry point can be found, not just because it is absent.
        m.fakeLibraries.AddModule(platform::kNtdllLibrary, {platform::kRtlGetVersionName});
        SCOPED_TRACE(fake::ProfileData(p).name);
        EXPECT_EQ(WindowsVersionAnswer(m, "ModernName"), WindowsVersionText(m, "FullName"));
    }
}

// Product type 1 is a workstation; 2 and 3, a domain controller and a server, both get the server
// name. Version 10.0 is shared by many releases, so the build decides: 22000 is the first Windows
// 11 and 21999 still Windows 10. An empty name, as for 5.1, means the family is not one of those
// named here.
TEST(ModernWindowsFamily, ByTrueVersionAndProductType) {
    const struct {
        unsigned major, minor, build, type;
        const char* name;
    } cases[] = {
        {10, 0, 22000, 1, "Windows 11"},           {10, 0, 21999, 1, "Windows 10"},
        {10, 0, 20348, 3, "Windows Server 2022"},  {10, 0, 17763, 2, "Windows Server 2019"},
        {10, 0, 14393, 3, "Windows Server 2016"},  {6, 3, 9600, 3, "Windows Server 2012 R2"},
        {6, 2, 9200, 1, "Windows 8"},              {6, 1, 7601, 1, "Windows 7"},
        {6, 1, 7601, 3, "Windows Server 2008 R2"}, {6, 0, 6002, 1, "Windows Vista"},
        {6, 0, 6002, 3, "Windows Server 2008"},    {5, 1, 2600, 1, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ModernWindowsFamily(c.major, c.minor, c.build, c.type), c.name) << c.name;
}

}  // namespace
}  // namespace fnd
