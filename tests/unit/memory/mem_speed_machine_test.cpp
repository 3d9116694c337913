// MemSpeed on the simulated machine: the fixed blocks, page-aligned buffers inside them, the
// timing at time-critical priority through the object's ProbeKit, and allocation failure.
#include <gtest/gtest.h>

#include <cstdint>

#include "sim/fake_machine.h"
#include "frame/probe_kit.h"
#include "memory/mem_speed.h"
#include "platform/threads.h"

namespace fnd::memory {
namespace {

class MemSpeedOnMachine : public ::testing::Test {
protected:
    // Every timed call lasts `seconds` of simulated time: the counter moves on just before each
    // reading made while the thread runs at time-critical priority (the two readings around a
    // kernel), so the second reading is `seconds` after the first.
    void EachTimedCallTakes(double seconds) {
        fake::FakeTiming& timing = machine.fakeTiming;
        const std::uint64_t counts = static_cast<std::uint64_t>(seconds * timing.frequency);
        timing.onReading = [this, counts] {
            if (machine.fakeThreads.priority == platform::kThreadPriorityTimeCritical) {
                machine.fakeTiming.AdvanceCounts(counts);
                ++criticalReadings;
            }
        };
    }

    fake::FakeMachine machine;
    int criticalReadings = 0;
};

TEST_F(MemSpeedOnMachine, MeasuresInsideTwoFixedBlocksAtTimeCriticalPriority) {
    EachTimedCallTakes(0.010);  // over 5 ms: the amount stays 4096 KB
    ProbeKit kit(machine);
    const float result = MeasureMemSpeed(kit);

    // 4096 KB in 10 ms for every run: 400 MB/s in each phase.
    const MemSpeedState& state = machine.Shared<MemSpeedState>();
    EXPECT_EQ(state.testAmountKb, 4096);
    EXPECT_NEAR(state.readRate, 400.0f, 0.01f);
    EXPECT_NEAR(state.writeRate, 400.0f, 0.01f);
    EXPECT_NEAR(state.copyRate, 400.0f, 0.01f);
    EXPECT_NEAR(result, 400.0f, 0.01f);
    EXPECT_EQ(state.lastResult, result);

    // Two blocks of 2 MB + 4 KB, fixed, freed again; the buffers start on a page inside them.
    fake::FakeMemory& memory = machine.fakeMemory;
    ASSERT_EQ(memory.handedOut.size(), 2u);
    EXPECT_EQ(memory.lastAllocFlags, 0u);
    EXPECT_EQ(memory.lastAllocBytes, 0x201000u);
    EXPECT_EQ(memory.liveBlocks(), 0u);
    const auto source = reinterpret_cast<std::uintptr_t>(state.run.source);
    const auto target = reinterpret_cast<std::uintptr_t>(state.run.target);
    EXPECT_EQ(source % 4096, 0u);
    EXPECT_EQ(target % 4096, 0u);
    EXPECT_GE(source, memory.handedOut[0]);
    EXPECT_LE(source + 2048 * 1024, memory.handedOut[0] + 0x201000);
    EXPECT_GE(target, memory.handedOut[1]);
    EXPECT_LE(target + 2048 * 1024, memory.handedOut[1] + 0x201000);

    // Calibration (2 runs), warm-up (1) and 18 measuring runs, four timed calls each, every one
    // at time-critical priority and back to normal afterwards.
    EXPECT_EQ(criticalReadings, 2 * 4 * (2 + 1 + 18));
    EXPECT_EQ(machine.fakeThreads.priority, platform::kThreadPriorityNormal);
}

TEST_F(MemSpeedOnMachine, EachCallMeasuresAfresh) {
    ProbeKit kit(machine);
    EachTimedCallTakes(0.010);
    const float first = MeasureMemSpeed(kit);
    EachTimedCallTakes(0.020);
    const float second = MeasureMemSpeed(kit);
    EXPECT_NEAR(first, 400.0f, 0.01f);
    EXPECT_NEAR(second, 200.0f, 0.01f);
    EXPECT_EQ(machine.fakeMemory.handedOut.size(), 4u);
    EXPECT_EQ(machine.fakeMemory.liveBlocks(), 0u);
}

TEST_F(MemSpeedOnMachine, WithoutTheBlocksTheAnswerIsZero) {
    for (int failing : {1, 2}) {
        SCOPED_TRACE(failing);
        fake::FakeMachine m;
        m.fakeMemory.failingAllocations = {failing};
        ProbeKit kit(m);
        EXPECT_EQ(MeasureMemSpeed(kit), 0.0f);
        EXPECT_EQ(m.fakeMemory.liveBlocks(), 0u);  // a block that was had is given back
        EXPECT_EQ(m.fakeTiming.counterReadings, 0);  // nothing was timed
    }
}

}  // namespace
}  // namespace fnd::memory
