/*
 * Measures memory throughput by timing the read, write and copy kernels over several block sizes.
 * RunMemSpeed first doubles the test amount until runs are long enough to time, then PhaseRate
 * turns the best times into MB/s for each phase. Parameters reach the kernels through the shared
 * state.run, so the steps must run one after another.
 */
#include "memory/mem_speed.h"

namespace fnd::memory {

namespace {

// Every block size moves the same total: 8192 KB in 64 KB blocks makes 128 passes. If that takes
// 0.016 s, the rate is 8192 / (0.016 * 1024) = 500 MB/s. The result is the plain mean of the
// usable rates.
template <std::size_t N>
float PhaseRate(MemSpeedState& state, const RoutineTimer& timer, TestRoutine kernel,
                const std::array<std::uint32_t, N>& blocksKb) {
    const std::int32_t amountKb = state.testAmountKb;
    float sum = 0.0f;
    int usable = 0;
    for (std::uint32_t sizeKb : blocksKb) {
        const double seconds = TimeKernelBestOfFour(state, timer, kernel, sizeKb * 1024,
                                                    static_cast<std::uint32_t>(amountKb) / sizeKb);
        // A run the timer could not resolve says nothing about the rate: leave it out.
        if (!(seconds > 0.0)) continue;
        sum = static_cast<float>(sum + amountKb / (seconds * 1024.0));
        ++usable;
    }
    return usable == 0 ? 0.0f : sum / static_cast<float>(usable);
}

}  // namespace

double TimeKernelBestOfFour(MemSpeedState& state, const RoutineTimer& timer, TestRoutine kernel,
                            std::uint32_t blockSize, std::uint32_t repetitions) {
    state.run.blockSize = blockSize;
    state.run.repetitions = repetitions;
    double best = kNoTimeYet;
    for (int i = 0; i < 4; ++i) {
        const double seconds = timer(kernel, &state.run);
        // The shortest run counts because interruptions can only lengthen one.
        if (seconds < best) best = seconds;
    }
    return best;
}

float RunMemSpeed(MemSpeedState& state, const RoutineTimer& timer, const void* source, void* target) {
    state.run.source = source;
    state.run.target = target;

    // Size the test so that one timed run of the first read and write sizes lasts over 5 ms.
    state.testAmountKb = kStartAmountKb;
    for (;;) {
        const std::uint32_t repetitions = static_cast<std::uint32_t>(state.testAmountKb) / 4;
        if (TimeKernelBestOfFour(state, timer, ReadKernel, 4096, repetitions) > kShortestRun &&
            TimeKernelBestOfFour(state, timer, WriteKernel, 4096, repetitions) > kShortestRun)
            break;
        state.testAmountKb *= 2;
        // The amount was doubled before this test, so it can end at 524288 KB without having been
        // timed.
        if (state.testAmountKb > kLargestAmountKb) break;
    }

    TimeKernelBestOfFour(state, timer, ReadKernel, 65536, 1);  // warm-up, not counted

    state.readRate = PhaseRate(state, timer, ReadKernel, kReadBlocksKb);
    state.writeRate = PhaseRate(state, timer, WriteKernel, kWriteBlocksKb);
    state.copyRate = PhaseRate(state, timer, CopyKernel, kCopyBlocksKb);
    // The phases weigh equally, and one without a usable time still enters as 0.
    state.lastResult = (state.copyRate + state.writeRate + state.readRate) * kOneThird;
    return state.lastResult;
}

}  // namespace fnd::memory
