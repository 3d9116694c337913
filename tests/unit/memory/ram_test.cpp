// Installed memory: the rounding to whole MB, the once-per-process snapshot and the
// GlobalMemoryStatusEx rule of each Windows family.
#include <gtest/gtest.h>

#include <cstdint>

#include "sim/fake_libraries.h"
#include "sim/fake_memory.h"
#include "sim/fake_version.h"
#include "frame/probe_kit.h"
#include "memory/ram.h"
#include "platform/machine.h"

namespace fnd::memory {
namespace {

// Tests the installed-memory figure at two levels: the rounding of a byte total on its own, and
// InstalledRam over a Machine that is given only fake version, library and memory services. Each
// test sets the fakes' figures and then asks through Ram(), which builds a new ProbeKit but shares
// the process state held by the machine. The GlobalMemoryStatus snapshot therefore outlives a
// single call, and a test that needs a new one has to call ForgetProcessState first.
// GlobalMemoryStatusEx is not part of that snapshot and is counted separately.
constexpr std::uint64_t kMB = 1048576;

// The families, as the simulated machine's Windows versions (GetVersion is the only call the
// family test makes).
struct Family {
    const char* name;
    fake::OsProfile profile;
    bool exRule;  // GlobalMemoryStatusEx is asked
};
constexpr Family kWin95{"95", fake::OsProfile::Win95, false};
constexpr Family kWin98{"98", fake::OsProfile::Win98, false};
constexpr Family kWinMe{"Me", fake::OsProfile::WinMe, false};
constexpr Family kNt4{"NT 4", fake::OsProfile::Nt4, false};
constexpr Family kWin2000{"2000", fake::OsProfile::Win2000, true};
constexpr Family kWinXp{"XP", fake::OsProfile::WinXP, true};
constexpr Family kWin2003{"2003", fake::OsProfile::Win2003, true};

class RamTest : public ::testing::Test {
protected:
    RamTest() {
        machine.version = &version;
        machine.libraries = &libraries;
        machine.memory = &memory;
    }
    // A kernel32 with or without the entry point.
    void Kernel32(bool withStatusEx) {
        // The module is registered either way, so leaving out the entry point makes the lookup
        // fail, not the loading of kernel32.
        libraries.AddModule(platform::kKernel32Library,
                            withStatusEx ? std::vector<std::string>{"GlobalMemoryStatus", "GlobalMemoryStatusEx"}
                                         : std::vector<std::string>{"GlobalMemoryStatus"});
    }
    std::int16_t Ram() {
        // A new kit for each call stands for another object of the same process; whatever is kept
        // between calls lives in the machine.
        ProbeKit kit(machine);
        return InstalledRam(kit);
    }

    platform::Machine machine;
    fake::FakeVersion version;
    fake::FakeLibraries libraries;
    fake::FakeMemory memory;
};

TEST(RamRounding, WholeMegabytesFromTheTotal) {
    struct Case {
        double total;
        std::int16_t megabytes;
    };
    // The cases fix the step at 1 KB: 1023 bytes over 256 MB are dropped, while 1024 bytes over
    // count as a whole further megabyte, 257.
    const Case cases[] = {
        {255.5 * kMB, 256},        {256.0 * kMB, 256},          {256.0 * kMB + 1023, 256},
        {256.0 * kMB + 1024, 257}, {0, 0},                      {1023, 0},
        {1024, 1},                 {4294967295.0, 4096},        {2147483647.0, 2048},
        {32767.0 * kMB, 32767},    {32768.0 * kMB - 1025, 32767},
        // Beyond a 16-bit answer: saturated, never wrapped.
        {32768.0 * kMB - 1024, 32767}, {32768.0 * kMB, 32767}, {65536.0 * kMB + 5 * kMB, 32767}, {1e18, 32767},
    };
    for (const Case& c : cases) EXPECT_EQ(MegabytesFromTotal(c.total), c.megabytes) << static_cast<std::uint64_t>(c.total);
}

TEST_F(RamTest, StatusExRuleByFamily) {
    // GlobalMemoryStatus caps at 2 GB here; the Ex form knows the 24 GB.
    memory.status.dwTotalPhys = 2147483647u;
    memory.statusEx.ullTotalPhys = 24ull * 1024 * kMB;
    for (const Family& f : {kWin95, kWin98, kWinMe, kNt4, kWin2000, kWinXp, kWin2003}) {
        for (bool exported : {false, true}) {
            SCOPED_TRACE(std::string(f.name) + (exported ? " with" : " without") + " the entry point");
            machine.ForgetProcessState();
            // Assigning a new object clears the modules and the load count but keeps the address,
            // so the pointer held by the machine stays valid. It has to come before Kernel32,
            // which registers the module again.
            libraries = fake::FakeLibraries();
            Kernel32(exported);
            memory.statusExCalls = 0;
            version.Use(f.profile);
            const bool used = f.exRule && exported;
            // 24 * 1024 = 24576 MB from the Ex form; 2147483647 bytes round up to 2048 MB.
            EXPECT_EQ(Ram(), used ? 24576 : 2048);
            EXPECT_EQ(memory.statusExCalls, used ? 1 : 0);
            EXPECT_EQ(libraries.OpenLoads(), 0);  // kernel32 released again
            // A family under the rule loads kernel32 even when the entry point turns out to be
            // absent, since it must look for it there; the others never load it.
            EXPECT_EQ(libraries.loadCalls, f.exRule ? 1 : 0);
            if (used) {
                // 64 is the size of MEMORYSTATUSEX, which Windows expects in the length field
                // before the call.
                EXPECT_EQ(memory.lastStatusExLength, 64u);
                EXPECT_EQ(libraries.EntryName(memory.lastStatusExProc), "kernel32.dll!GlobalMemoryStatusEx");
            }
        }
    }
}

TEST_F(RamTest, StatusExWithoutATotalKeepsTheFirstFigure) {
    Kernel32(true);
    memory.status.dwTotalPhys = 512 * kMB;
    memory.statusEx.ullTotalPhys = 0;
    EXPECT_EQ(Ram(), 512);
    EXPECT_EQ(memory.statusExCalls, 1);
}

TEST_F(RamTest, LargeTotalsSaturate) {
    Kernel32(true);
    // 64 GB is 65536 MB, which would become 0 if it were merely cut to 16 bits.
    memory.statusEx.ullTotalPhys = 64ull * 1024 * kMB;
    EXPECT_EQ(Ram(), 32767);
}

TEST_F(RamTest, TheSnapshotIsTakenOncePerProcess) {
    // A family without the Ex rule, so the snapshot alone decides the answer.
    version.Use(kWin98.profile);
    memory.status.dwTotalPhys = 128 * kMB;
    EXPECT_EQ(Ram(), 128);
    EXPECT_EQ(memory.lastStatusLength, 32u);
    memory.status.dwTotalPhys = 64 * kMB;
    EXPECT_EQ(Ram(), 128);  // another object of the same process: the same snapshot
    EXPECT_EQ(memory.statusCalls, 1);

    machine.ForgetProcessState();  // a new process sees the new figure
    EXPECT_EQ(Ram(), 64);
    EXPECT_EQ(memory.statusCalls, 2);
}

TEST_F(RamTest, TheExFormIsAskedEveryTime) {
    Kernel32(true);
    memory.status.dwTotalPhys = 256 * kMB;
    memory.statusEx.ullTotalPhys = 1024 * kMB;
    EXPECT_EQ(Ram(), 1024);
    EXPECT_EQ(Ram(), 1024);
    // The first figure comes from the snapshot on the second call, but the Ex form is called
    // again.
    EXPECT_EQ(memory.statusCalls, 1);
    EXPECT_EQ(memory.statusExCalls, 2);
}

}  // namespace
}  // namespace fnd::memory
