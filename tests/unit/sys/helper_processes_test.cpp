// The firmware reader started by one object while another lists the running programs: the list
// never holds the component's own reader, as it never does for a caller on one thread. (The
// same with threads, and the BIOS id's reader running beside the table's: tests/threads.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/helper_processes.h"
#include "frame/probe_kit.h"
#include "sim/fake_machine.h"
#include "smbios/smbios.h"
#include "sys/app_inventory.h"

namespace fnd {
namespace {

constexpr const char* kExplorer = "C:\\WINDOWS\\explorer.exe";
constexpr const char* kReader = "C:\\WINDOWS\\SYSTEM32\\fndbios.exe";

// A BIOS structure (vendor "Vendor") and the end of the table.
std::string Table() {
    std::string t = {0, 0x12, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    t += std::string("Vendor") + '\0' + "1.0" + '\0' + '\0';
    t += std::string{127, 4, 1, 0, 0, 0};
    return t;
}

// An XP machine whose reader answers RAW and BIOSID, with explorer running.
struct ReaderMachine {
    ReaderMachine() {
        machine.fakeVersion.Use(fake::OsProfile::WinXP);
        machine.fakePaths.systemDirectory = "C:\\WINDOWS\\SYSTEM32";
        machine.fakePaths.tempPath = "C:\\TEMP\\";
        machine.fakeStorage.AddVolume('C', 1u << 30, 4u << 30);
        machine.fakeStorage.AddFile(kExplorer, 4096);
        machine.fakeStorage.AddFile(kReader, 4096);
        machine.fakeLibraries.AddModule("PSAPI.DLL", fake::PsapiExports());
        machine.fakeLibraries.AddModule("VDMDBG.DLL", fake::VdmdbgExports());
        machine.fakeProcessList.processes = {{8, kExplorer}};
        reader().outcomes["RAW"].output = Table();
        reader().outcomes["BIOSID"].output = "1A2B3C BIOS ID";
    }
    fake::FakeBiosReader& reader() { return machine.fakeBiosReader; }
    std::vector<std::string> Running() {
        ScanApps(kit, 1);
        std::vector<std::string> paths;
        for (const AppEntry& e : Apps(machine).entries) paths.push_back(e.path);
        return paths;
    }
    fake::FakeMachine machine;
    ProbeKit kit{machine};
};

TEST(HelperProcesses, RunningReaderIsNoRunningProgramButTheSameIdLaterIs) {
    ReaderMachine m;
    std::vector<std::string> whileReading;
    std::uint32_t readerId = 0;
    m.reader().whileRunning = [&](const std::string& word, std::uint32_t id) {
        if (word != "RAW") return;
        readerId = id;
        m.machine.fakeProcessList.processes.push_back({id, kReader});
        whileReading = m.Running();
    };
    EXPECT_EQ(SmbiosQuery(m.kit, "BIOS", 1, "Vendor"), "Vendor");
    ASSERT_NE(readerId, 0u);
    EXPECT_EQ(whileReading, std::vector<std::string>{kExplorer});
    // The reader has ended: a program with that id now is somebody else's, and listed.
    EXPECT_TRUE(RunningHelpers(m.machine).running.empty());
    EXPECT_EQ(m.Running(), (std::vector<std::string>{kExplorer, kReader}));
}

// Whatever way a run ends, its process is no longer noted as the component's.
struct EndCase {
    const char* name;
    bool starts;
    std::uint32_t waitResult;
    std::uint32_t exitCode;
};
const EndCase kEnds[] = {
    {"success", true, platform::kWaitObject0, 0},
    {"error_exit", true, platform::kWaitObject0, 3},
    {"hangs_and_is_ended", true, platform::kWaitTimeout, 0},
    {"wait_fails", true, platform::kWaitFailed, 0},
    {"does_not_start", false, platform::kWaitObject0, 0},
};
class ReaderEnd : public ::testing::TestWithParam<EndCase> {};
TEST_P(ReaderEnd, LeavesNoHelperNoted) {
    ReaderMachine m;
    fake::ReaderOutcome& o = m.reader().outcomes["BIOSID"];
    o.starts = GetParam().starts;
    o.waitResult = GetParam().waitResult;
    o.exitCode = GetParam().exitCode;
    bool notedWhileRunning = false;
    m.reader().whileRunning = [&](const std::string&, std::uint32_t id) {
        notedWhileRunning = RunningHelpers(m.machine).running.count(id) == 1;
    };
    ReadBiosId(m.kit);
    EXPECT_EQ(notedWhileRunning, GetParam().starts);
    EXPECT_TRUE(RunningHelpers(m.machine).running.empty());
}
INSTANTIATE_TEST_SUITE_P(Ends, ReaderEnd, ::testing::ValuesIn(kEnds),
                         [](const ::testing::TestParamInfo<EndCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace fnd
