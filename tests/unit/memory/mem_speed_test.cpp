// The memory throughput test: the kernels on real buffers, and the calibration and phase
// arithmetic with a scripted timer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "memory/mem_speed.h"
#include "memory/memory_kernels.h"

namespace fnd::memory {
namespace {

// Labels for the kernels, so that a recorded call can be compared by value. `kOther` catches a
// routine that is none of the three, which then fails the comparison instead of passing for a
// known kernel.
enum class Kernel { kRead, kWrite, kCopy, kOther };

// Tells the kernels apart by function address; the routine is not run.
Kernel KernelOf(TestRoutine routine) {
    if (routine == ReadKernel) return Kernel::kRead;
    if (routine == WriteKernel) return Kernel::kWrite;
    if (routine == CopyKernel) return Kernel::kCopy;
    return Kernel::kOther;
}

struct TimedCall {
    Kernel kernel;
    std::uint32_t blockSize;
    std::uint32_t repetitions;
};

// A timer that does not run the kernels: it answers with a time chosen by the test from the
// kernel and its parameters, and records every call.
struct ScriptedTimer {
    // Has to be set before the timer is used: calling an empty `std::function` throws.
    std::function<double(Kernel, std::uint32_t blockSize, std::uint32_t repetitions)> seconds;
    std::vector<TimedCall> calls;

    RoutineTimer AsTimer() {
        // The lambda holds `this`, so the ScriptedTimer must outlive the timer made from it. The
        // context is cast without a check and therefore has to be a KernelRun.
        return [this](TestRoutine routine, void* context) {
            const KernelRun& run = *static_cast<const KernelRun*>(context);
            calls.push_back({KernelOf(routine), run.blockSize, run.repetitions});
            return seconds(calls.back().kernel, run.blockSize, run.repetitions);
        };
    }
};

// The time one kernel takes at a fixed rate in MB/s for the bytes it touches.
double AtRate(double megabytesPerSecond, std::uint32_t blockSize, std::uint32_t repetitions) {
    // The product is formed in double, so large blocks and pass counts cannot wrap at 32 bits.
    // Example: 4096 bytes * 1024 passes are 4 MB, which at 800 MB/s take 0.005 s.
    return static_cast<double>(blockSize) * repetitions / (megabytesPerSecond * 1048576.0);
}

float FloatFromBits(std::uint32_t bits) {
    float value;
    // Copying the bytes keeps the exact bit pattern; reading through a cast pointer would break
    // the aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST(MemSpeedConstants, SinglePrecisionValuesAreTheDocumentedBits) {
    // Compared exactly, because the limit decides a borderline case: this float lies just below
    // 0.005, so a run of 5 ms in double precision counts as longer.
    EXPECT_EQ(kShortestRun, FloatFromBits(0x3BA3D70Au));
    EXPECT_EQ(kOneThird, FloatFromBits(0x3EAAAAABu));
}

TEST(MemSpeedTiming, BestOfFourKeepsTheSmallestAndSetsTheParameters) {
    MemSpeedState state;
    // The smallest time comes second, so keeping the first, the last or the largest answer would
    // fail, as would a mean (0.25).
    const double answers[] = {0.3, 0.1, 0.2, 0.4};
    int call = 0;
    std::vector<TimedCall> seen;
    const RoutineTimer timer = [&](TestRoutine routine, void* context) {
        const KernelRun& run = *static_cast<const KernelRun*>(context);
        seen.push_back({KernelOf(routine), run.blockSize, run.repetitions});
        return answers[call++];
    };
    EXPECT_DOUBLE_EQ(TimeKernelBestOfFour(state, timer, WriteKernel, 32768, 7), 0.1);
    ASSERT_EQ(seen.size(), 4u);
    for (const TimedCall& c : seen) {
        EXPECT_EQ(c.kernel, Kernel::kWrite);
        EXPECT_EQ(c.blockSize, 32768u);
        EXPECT_EQ(c.repetitions, 7u);
    }
}

TEST(MemSpeedCalibration, AmountStaysWhenBothFirstRunsExceedFiveMilliseconds) {
    ScriptedTimer script;
    // 6 ms is above `kShortestRun`, so the first calibration round is accepted and nothing is
    // doubled.
    script.seconds = [](Kernel, std::uint32_t, std::uint32_t) { return 0.006; };
    MemSpeedState state;
    // Much smaller than the blocks of up to 2048 KB named in the calls. That is enough because the
    // scripted timer runs no kernel, so no kernel reads or writes through these pointers.
    static std::uint8_t source[4096], target[4096];
    RunMemSpeed(state, script.AsTimer(), source, target);

    EXPECT_EQ(state.testAmountKb, 4096);
    // One calibration round (read then write, 4 KB blocks, 1024 passes), the warm-up, then
    // 10 read, 4 write and 4 copy runs of four calls each.
    ASSERT_EQ(script.calls.size(), 4u * (2 + 1 + 10 + 4 + 4));
    std::vector<TimedCall> expected;
    // Each run is timed four times with the same parameters, so one run becomes four equal
    // entries.
    auto add = [&](Kernel k, std::uint32_t block, std::uint32_t reps) {
        for (int i = 0; i < 4; ++i) expected.push_back({k, block, reps});
    };
    add(Kernel::kRead, 4096, 1024);
    add(Kernel::kWrite, 4096, 1024);
    // The warm-up is a single pass over 64 KB, whatever the calibrated amount.
    add(Kernel::kRead, 65536, 1);
    // The passes shrink as the block grows, so each run moves the same 4096 KB: 4 KB * 1024, 64 KB
    // * 64, 2048 KB * 2.
    for (std::uint32_t kb : {4u, 8u, 16u, 32u, 64u, 128u, 256u, 512u, 1024u, 2048u})
        add(Kernel::kRead, kb * 1024, 4096 / kb);
    // Write and copy step by a factor of eight where read steps by two, hence four sizes against
    // ten.
    for (std::uint32_t kb : {4u, 32u, 256u, 2048u}) add(Kernel::kWrite, kb * 1024, 4096 / kb);
    for (std::uint32_t kb : {4u, 32u, 256u, 2048u}) add(Kernel::kCopy, kb * 1024, 4096 / kb);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(script.calls[i].kernel, expected[i].kernel);
        EXPECT_EQ(script.calls[i].blockSize, expected[i].blockSize);
        EXPECT_EQ(script.calls[i].repetitions, expected[i].repetitions);
    }
}

TEST(MemSpeedCalibration, DoublesUntilBothRunsAreLongEnough) {
    struct Case {
        const char* name;
        double readRate;   // MB/s of the simulated read and write kernels
        double writeRate;
        // The first amount, doubling from 4096, at which both kernels exceed the limit, or 524288
        // if none does. At 12000 MB/s, 32768 KB take 2.7 ms and 65536 KB take 5.3 ms, so 65536 is
        // expected.
        std::int32_t amountKb;
    };
    // 4096 KB take 5 ms at 800 MB/s; a run must take more than that.
    const Case cases[] = {
        {"both slow", 100.0, 100.0, 4096},
        {"read at 1000 MB/s needs one doubling", 1000.0, 100.0, 8192},
        {"5 ms exceeds the single-precision limit", 800.0, 800.0, 4096},
        {"read fast", 3000.0, 100.0, 16384},
        {"write fast", 100.0, 12000.0, 65536},
        {"both very fast: stops at the last doubling", 1e9, 1e9, 524288},
        {"fast enough only at the largest amount", 40000.0, 40000.0, 262144},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedTimer script;
        script.seconds = [&c](Kernel k, std::uint32_t block, std::uint32_t reps) {
            // Copy calls get the read rate too; that does not matter here, as calibration times
            // just read and write.
            return AtRate(k == Kernel::kWrite ? c.writeRate : c.readRate, block, reps);
        };
        MemSpeedState state;
        static std::uint8_t source[4096], target[4096];
        RunMemSpeed(state, script.AsTimer(), source, target);
        EXPECT_EQ(state.testAmountKb, c.amountKb);
        // The phases use the calibrated amount: the 2048 KB read run makes amount / 2048 passes.
        bool sawLargestRead = false;
        for (const TimedCall& call : script.calls)
            if (call.kernel == Kernel::kRead && call.blockSize == 2048u * 1024) {
                // Without this flag the test would also pass if the 2048 KB read run were missing
                // and nothing had been compared. Calibration uses 4 KB blocks, so a match here
                // comes from the read phase.
                sawLargestRead = true;
                EXPECT_EQ(call.repetitions, static_cast<std::uint32_t>(c.amountKb) / 2048);
            }
        EXPECT_TRUE(sawLargestRead);
    }
}

TEST(MemSpeedPhases, RatesAreMeansAndTheResultIsAThirdOfTheirSum) {
    // Read runs get faster with the block size; write and copy have fixed rates. The
    // calibration doubles the amount to 16384 KB for the write rate; the rates do not depend
    // on it.
    ScriptedTimer script;
    script.seconds = [](Kernel k, std::uint32_t block, std::uint32_t reps) {
        const double amountKb = static_cast<double>(block) / 1024 * reps;
        switch (k) {
            // Time is MB moved divided by the rate, and the rate is 100 MB/s per 4 KB of block: 4
            // KB gives 100, 2048 KB gives 51200.
            case Kernel::kRead: return amountKb / (1024.0 * (block / 4096.0) * 100.0);  // 100, 200, 400 ... MB/s
            case Kernel::kWrite: return amountKb / (1024.0 * 3000.0);
            default: return amountKb / (1024.0 * 1500.0);
        }
    };
    MemSpeedState state;
    static std::uint8_t source[4096], target[4096];
    const float result = RunMemSpeed(state, script.AsTimer(), source, target);

    float read = 0.0f;
    // The ten rates add up to 100 * 1023 = 102300, so the mean is 10230. The warm-up run must stay
    // out of it, or the mean would be lower.
    for (int i = 0; i < 10; ++i) read = static_cast<float>(read + 100.0 * (1 << i));
    read /= 10.0f;
    EXPECT_FLOAT_EQ(state.readRate, read);  // 10230 MB/s
    EXPECT_FLOAT_EQ(state.writeRate, 3000.0f);
    EXPECT_FLOAT_EQ(state.copyRate, 1500.0f);
    EXPECT_EQ(state.testAmountKb, 16384);
    // Checked for exact equality, so the single-precision third is used as the factor; dividing by
    // 3 could differ in the last bit. Here 14730 / 3 gives about 4910.
    const float expected = (1500.0f + 3000.0f + read) * FloatFromBits(0x3EAAAAABu);
    EXPECT_EQ(result, expected);
    EXPECT_EQ(state.lastResult, expected);
}

TEST(MemSpeedPhases, RunsWithoutAMeasurableTimeStayOutOfTheMean) {
    struct Case {
        const char* name;
        // A zero time gives no rate to average. If such runs still counted in the divisor, two of
        // ten at zero would turn 1000 MB/s into 800. Zero at 4 KB also makes calibration double up
        // to its last amount, which leaves the rates unchanged.
        std::vector<std::uint32_t> zeroReadBlocksKb;  // read block sizes whose runs time 0
        bool zeroWrites;
        float readRate;
        float writeRate;
    };
    const Case cases[] = {
        {"every run measurable", {}, false, 1000.0f, 2000.0f},
        {"two read sizes unmeasurable", {4, 8}, false, 1000.0f, 2000.0f},
        {"no measurable write run", {}, true, 1000.0f, 0.0f},
        {"no measurable read run", {4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048}, false, 0.0f, 2000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedTimer script;
        script.seconds = [&c](Kernel k, std::uint32_t block, std::uint32_t reps) {
            const std::uint32_t kb = block / 1024;
            if (k == Kernel::kRead)
                for (std::uint32_t zero : c.zeroReadBlocksKb)
                    if (kb == zero) return 0.0;
            if (k == Kernel::kWrite && c.zeroWrites) return 0.0;
            return AtRate(k == Kernel::kRead ? 1000.0 : 2000.0, block, reps);
        };
        MemSpeedState state;
        static std::uint8_t source[4096], target[4096];
        const float result = RunMemSpeed(state, script.AsTimer(), source, target);
        EXPECT_FLOAT_EQ(state.readRate, c.readRate);
        EXPECT_FLOAT_EQ(state.writeRate, c.writeRate);
        EXPECT_FLOAT_EQ(state.copyRate, 2000.0f);
        // With no measurable run at all, a mean divided by its count would be 0 / 0; the phase has
        // to report 0 instead.
        EXPECT_FALSE(std::isinf(result) || std::isnan(result));
        // A phase without a rate still counts as one of the three: (2000 + 0 + 1000) / 3 is 1000.
        EXPECT_FLOAT_EQ(result, (2000.0f + c.writeRate + c.readRate) * kOneThird);
    }
}

// The kernels themselves, on real buffers with guard words around the touched area.
class MemoryKernels : public ::testing::Test {
protected:
    static constexpr std::uint32_t kBytes = 64 * 1024;
    // Runs before each test, and again inside the loops to wipe what the previous block size left
    // in `target`. The eight extra words behind the 64 KB are the guard.
    void SetUp() override {
        source.resize(kBytes / 4 + 8);
        target.assign(kBytes / 4 + 8, 0x11111111u);
        // The odd multiplier gives each word a different 32-bit value, so a word copied from the
        // wrong place shows up.
        for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint32_t>(i * 2654435761u);
    }
    KernelRun Run(std::uint32_t blockSize, std::uint32_t repetitions) {
        // The run points straight into the vectors and must be used while they keep their storage.
        return KernelRun{source.data(), target.data(), blockSize, repetitions};
    }
    std::vector<std::uint32_t> source, target;
};

TEST_F(MemoryKernels, WriteStoresThePatternIntoExactlyTheBlock) {
    for (std::uint32_t block : {4u, 32u, 4096u, 65536u}) {
        SCOPED_TRACE(block);
        SetUp();
        // Three passes have to rewrite the same block. With a block of 4 bytes, a kernel that
        // moved on after each pass would spoil words 1 and 2.
        KernelRun run = Run(block, 3);
        WriteKernel(&run);
        for (std::size_t i = 0; i < target.size(); ++i)
            ASSERT_EQ(target[i], i < block / 4 ? kWritePattern : 0x11111111u) << "word " << i;
    }
}

TEST_F(MemoryKernels, CopyCopiesExactlyTheBlock) {
    for (std::uint32_t block : {32u, 4096u, 65536u}) {
        SCOPED_TRACE(block);
        SetUp();
        KernelRun run = Run(block, 2);
        CopyKernel(&run);
        for (std::size_t i = 0; i < target.size(); ++i)
            ASSERT_EQ(target[i], i < block / 4 ? source[i] : 0x11111111u) << "word " << i;
    }
}

TEST_F(MemoryKernels, ReadChangesNothing) {
    // A copy of all words, guard included, since the kernel gets a writable context.
    const std::vector<std::uint32_t> before = source;
    KernelRun run = Run(kBytes, 2);
    ReadKernel(&run);
    EXPECT_EQ(source, before);
    EXPECT_EQ(target, std::vector<std::uint32_t>(kBytes / 4 + 8, 0x11111111u));
}

TEST_F(MemoryKernels, ZeroRepetitionsTouchNothing) {
    // A kernel that ran its body once before testing the count would change `target` here.
    KernelRun run = Run(kBytes, 0);
    WriteKernel(&run);
    CopyKernel(&run);
    EXPECT_EQ(target, std::vector<std::uint32_t>(kBytes / 4 + 8, 0x11111111u));
}

}  // namespace
}  // namespace fnd::memory
