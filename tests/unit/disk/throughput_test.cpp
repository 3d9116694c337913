// The disk throughput test on a simulated volume: the byte totals of each mode, the free
// space check, the file flags by family, aligned transfers, repeatable offsets and contents,
// and failing steps (one beep, 0.0, no file left).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "disk/throughput.h"
#include "disk_machine.h"

namespace fnd::disk {
namespace {

using fake::OsProfile;
using testing::DiskRig;

// Each step takes a quarter of a second.
double QuarterSecond(ProbeKit&, TestRoutine routine, void* context) {
    routine(context);
    return 0.25;
}

struct ThroughputRig : DiskRig {
    explicit ThroughputRig(OsProfile profile = OsProfile::WinXP, std::uint64_t freeBytes = 1ull << 30)
        : DiskRig(profile), drive(kit) {
        machine.fakeStorage.AddVolume('C', freeBytes, 4ull << 30);
    }
    int TestFilesLeft() { return static_cast<int>(machine.fakeStorage.FilesStartingWith("C:\\RUV").size()); }
    Drive drive;
};

TEST(CrtRandom, TheRuntimeSequence) {
    CrtRandom random;
    random.Seed(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected) EXPECT_EQ(random.Next(), value);
    random.Seed(0xBADF00D);
    const std::uint32_t state = 0xBADF00Du * 214013u + 2531011u;
    EXPECT_EQ(random.Next(), static_cast<int>((state >> 16) & 0x7FFF));
}

// The prose comes from the module's string table: fifteen strings, 3,566 characters in all.
TEST(ThroughputPattern, TheModuleStringsOpenThePattern) {
    DiskRig rig;
    ASSERT_TRUE(rig.machine.stringTableRead) << testing::kResourceScript;
    std::string prose;
    for (std::uint32_t id = 4070; id <= 4084; ++id) {
        SCOPED_TRACE(id);
        char text[4096];
        ASSERT_GT(rig.machine.fakeResources.LoadStringA(id, text, sizeof text), 0);
        prose += text;
    }
    EXPECT_EQ(prose.size(), 3566u);
    EXPECT_EQ(std::count(prose.begin(), prose.end(), '\n'), 14);
    EXPECT_EQ(prose.rfind("WE THE PEOPLE of the United States, in Order to form a more perfect Union,", 0), 0u);
    const std::string tail = "The Senate shall choose their other Officers, and also a President ";
    EXPECT_EQ(prose.substr(prose.size() - tail.size()), tail);
}

TEST(ThroughputPattern, StringsThenGeneratorBytes) {
    struct Case {
        const char* label;
        std::map<std::uint32_t, std::string> strings;
        std::string text;  // what opens the block
    } cases[] = {
        {"strings in order, gaps skipped", {{4070, "one "}, {4072, "three\n"}, {4084, "last"}, {4085, "beyond"}},
         "one three\nlast"},
        {"no strings", {}, ""},
        {"a block's worth of text is cut", {{4070, std::string(3000, 'a')}, {4071, std::string(3000, 'b')}},
         std::string(3000, 'a') + std::string(1096, 'b')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fake::FakeResources resources;
        resources.strings = c.strings;
        std::vector<std::uint8_t> block(kBlockSize + 1, 0xEE);
        CrtRandom random;
        EXPECT_EQ(FillPattern(resources, block.data(), random), c.text.size());
        EXPECT_EQ(std::string(block.begin(), block.begin() + c.text.size()), c.text);
        CrtRandom check;
        check.Seed(0xBADF00D);
        for (std::size_t i = c.text.size(); i < kBlockSize; ++i) ASSERT_EQ(block[i], check.Next() & 0xFF) << i;
        EXPECT_EQ(block[kBlockSize], 0xEE) << "written past the block";
    }
}

TEST(Throughput, ByteTotalsFlagsAndCleanUp) {
    struct Case {
        const char* label;
        OsProfile profile;
        bool cached, fast;
        std::int32_t blocks;
        std::uint64_t total;
        std::uint32_t openFlags;
    } cases[] = {
        {"cached, fast", OsProfile::WinXP, true, true, 256, 10094592, platform::kFileAttributeNormal},
        {"cached, slow", OsProfile::Win98, true, false, 128, 5048320, platform::kFileAttributeNormal},
        {"uncached, fast, NT", OsProfile::Win2000, false, true, 4096, 37750784, platform::kFileFlagNoBuffering},
        {"uncached, slow, 95 family", OsProfile::WinMe, false, false, 2048, 18876416,
         platform::kFileFlagNoBuffering | platform::kFileFlagWriteThrough},
        {"uncached, NT 4", OsProfile::Nt4, false, false, 2048, 18876416, platform::kFileFlagNoBuffering},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ThroughputRig rig(c.profile);
        const float speed = c.cached ? CachedSpeed(rig.drive, c.fast, QuarterSecond)
                                     : UncachedSpeed(rig.drive, c.fast, QuarterSecond);
        const ThroughputReport& report = LastThroughputReport(rig.machine);
        EXPECT_FALSE(report.failed);
        EXPECT_EQ(report.totalBytes, c.total);
        EXPECT_FLOAT_EQ(speed, static_cast<float>(c.total / 1048576.0 / 1.5));
        EXPECT_EQ(rig.drive.state().blockCount, c.blocks);
        EXPECT_EQ(rig.drive.state().cached, c.cached ? 1 : 0);

        auto& storage = rig.machine.fakeStorage;
        ASSERT_FALSE(storage.openedNames.empty());
        EXPECT_EQ(storage.openedNames.back().substr(0, 6), "C:\\ruv") << "the prefix's first three letters";
        EXPECT_EQ(storage.openFlags.back(), c.openFlags);
        for (const auto& t : storage.transfers) {
            ASSERT_EQ(t.size, kBlockSize);
            ASSERT_EQ(t.position % kBlockSize, 0u);
            ASSERT_LT(t.position, static_cast<std::uint32_t>(c.blocks) * kBlockSize);
        }
        EXPECT_EQ(storage.errorModes, std::vector<std::uint32_t>{0x8001});
        EXPECT_EQ(rig.TestFilesLeft(), 0);
        EXPECT_EQ(storage.OpenHandles(), 0);
        EXPECT_EQ(rig.machine.fakeMemory.liveBlocks(), 0u);
        EXPECT_TRUE(rig.machine.fakeUi.beeps.empty());
        EXPECT_TRUE(rig.machine.fakeUi.boxes.empty());
        EXPECT_EQ(rig.machine.fakeTiming.sleeps.empty() ? 0u : rig.machine.fakeTiming.sleeps.front(), 500u);
    }
}

TEST(Throughput, FreeSpaceMustExceedTheRequirement) {
    struct Case {
        std::uint64_t freeKB;
        bool runs;
    } cases[] = {{1026, false}, {1027, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freeKB);
        ThroughputRig rig(OsProfile::WinXP, c.freeKB * 1024);
        const float speed = CachedSpeed(rig.drive, true, QuarterSecond);
        auto& boxes = rig.machine.fakeUi.boxes;
        if (c.runs) {
            EXPECT_GT(speed, 0.0f);
            EXPECT_TRUE(boxes.empty());
        } else {
            EXPECT_EQ(speed, 0.0f);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, "Not enough free space on this disk drive");
            EXPECT_EQ(boxes[0].caption, "C:\\");
            EXPECT_EQ(boxes[0].style, platform::kMbOk);
            EXPECT_TRUE(rig.machine.fakeStorage.openedNames.empty()) << "no file is created";
        }
        EXPECT_EQ(rig.TestFilesLeft(), 0);
    }
}

TEST(Throughput, TwoRunsWriteTheSameBytesAtTheSameOffsets) {
    ThroughputRig rig;
    std::vector<std::vector<std::uint32_t>> seeks;
    for (int run = 0; run < 2; ++run) {
        rig.machine.fakeStorage.seeks.clear();
        rig.machine.fakeStorage.transfers.clear();
        CachedSpeed(rig.drive, false, QuarterSecond);
        seeks.push_back(rig.machine.fakeStorage.seeks);
    }
    EXPECT_EQ(seeks[0], seeks[1]);
    // The random offsets are not all alike and stay inside the file.
    ASSERT_GT(seeks[0].size(), 10u);
    std::vector<std::uint32_t> randomSeeks(seeks[0].begin() + 9, seeks[0].end());
    EXPECT_NE(std::count(randomSeeks.begin(), randomSeeks.end(), randomSeeks.front()),
              static_cast<std::ptrdiff_t>(randomSeeks.size()));
}

// The file's contents as written: every block is the pattern block.
TEST(Throughput, FileHoldsThePatternBlocks) {
    ThroughputRig rig;
    // A timer that looks at the file right after the sequential write step.
    static fake::FakeStorage* storage = nullptr;
    static std::vector<std::uint8_t> seen;
    static int step = 0;
    storage = &rig.machine.fakeStorage;
    seen.clear();
    step = 0;
    const StepTimer inspect = [](ProbeKit&, TestRoutine routine, void* context) {
        routine(context);
        if (++step == 2) {
            const auto files = storage->FilesStartingWith("C:\\RUV");
            if (files.size() == 1) seen = storage->FileData(files[0]);
        }
        return 0.25;
    };
    CachedSpeed(rig.drive, false, inspect);
    ASSERT_EQ(seen.size(), 128u * kBlockSize);
    std::vector<std::uint8_t> pattern(kBlockSize);
    CrtRandom random;
    ASSERT_EQ(FillPattern(rig.machine.fakeResources, pattern.data(), random), 3566u);
    for (std::size_t b = 0; b < 128; ++b)
        ASSERT_EQ(std::memcmp(seen.data() + b * kBlockSize, pattern.data(), kBlockSize), 0) << "block " << b;
}

TEST(Throughput, AFailingStepBeepsRemovesTheFileAndAnswersZero) {
    struct Case {
        const char* label;
        void (*arrange)(ThroughputRig&);
        std::uint32_t randomWriteBytes;  // what the random write step counted
    } cases[] = {
        {"a failing write", [](ThroughputRig& r) { r.machine.fakeStorage.failWriteNumber = 5; }, 0},
        {"a read-only drive", [](ThroughputRig& r) { r.machine.fakeStorage.volume('C').readOnly = true; }, 0},
        {"the file cannot be opened", [](ThroughputRig& r) { r.machine.fakeStorage.openFails = true; }, 0},
        {"no memory for the pattern", [](ThroughputRig& r) { r.machine.fakeMemory.failingAllocations = {1}; }, 0},
        {"a random write's seek fails after three blocks",
         // seeks: 1 before the write, 8 before the read passes, then the random writes.
         [](ThroughputRig& r) { r.machine.fakeStorage.failSeekNumber = 1 + 8 + 4; }, 3 * kBlockSize},
        {"a random read fails", [](ThroughputRig& r) { r.machine.fakeStorage.failReadNumber = 8 * 128 + 2; },
         16 * kBlockSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ThroughputRig rig;
        c.arrange(rig);
        EXPECT_EQ(CachedSpeed(rig.drive, false, QuarterSecond), 0.0f);
        EXPECT_EQ(rig.machine.fakeUi.beeps, std::vector<std::uint32_t>{0});
        EXPECT_EQ(rig.TestFilesLeft(), 0) << "the test file is left behind";
        EXPECT_EQ(rig.machine.fakeStorage.OpenHandles(), 0);
        EXPECT_EQ(rig.machine.fakeMemory.liveBlocks(), 0u);
        const ThroughputReport& report = LastThroughputReport(rig.machine);
        EXPECT_TRUE(report.failed);
        if (c.randomWriteBytes) {
            EXPECT_EQ(report.stepBytes[3], c.randomWriteBytes);
        }
    }
}

TEST(SimulatedStorage, RejectsMisalignedUncachedTransfers) {
    ThroughputRig rig;
    auto& storage = rig.machine.fakeStorage;
    storage.AddFile("C:\\F.BIN", 0);
    const platform::Handle file = storage.CreateFileA("C:\\F.BIN", platform::kFileGenericRead | platform::kFileGenericWrite,
                                                      0, platform::kFileOpenExisting, platform::kFileFlagNoBuffering);
    ASSERT_NE(file, 0u);
    alignas(4096) static std::uint8_t buffer[8192];
    std::uint32_t done = 0;
    EXPECT_TRUE(storage.WriteFile(file, buffer, 4096, &done));
    EXPECT_FALSE(storage.WriteFile(file, buffer + 1, 4096, &done)) << "misaligned buffer";
    EXPECT_FALSE(storage.WriteFile(file, buffer, 1000, &done)) << "partial sector";
    storage.SetFilePointer(file, 100, platform::kFileBegin);
    EXPECT_FALSE(storage.ReadFile(file, buffer, 4096, &done)) << "misaligned position";
    storage.CloseHandle(file);
}

}  // namespace
}  // namespace fnd::disk
