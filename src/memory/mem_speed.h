// The memory throughput test: calibration, warm-up and the read, write and copy phases over
// their block sizes, reported as one figure in MB/s.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "frame/probe_kit.h"
#include "memory/memory_kernels.h"

namespace fnd::memory {

// Each block is 2 MB (the largest block size) plus one page, so that a page-aligned start
// leaves 2 MB inside it.
constexpr std::uint32_t kSpeedBlockBytes = 0x201000;
constexpr std::uint32_t kPageBytes = 4096;

constexpr std::int32_t kStartAmountKb = 4096;
constexpr std::int32_t kLargestAmountKb = 262144;  // doubling past this stops the calibration
constexpr float kShortestRun = 0.005f;             // 0x3BA3D70A
constexpr float kOneThird = 0.33333334f;           // 0x3EAAAAAB
constexpr double kNoTimeYet = 10000.0;

// Block sizes in KB of the three phases.
constexpr std::array<std::uint32_t, 10> kReadBlocksKb = {4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048};
constexpr std::array<std::uint32_t, 4> kWriteBlocksKb = {4, 32, 256, 2048};
constexpr std::array<std::uint32_t, 4> kCopyBlocksKb = {4, 32, 256, 2048};

// Process-wide state of the test. Two tests must not run at the same time.
struct MemSpeedState {
    KernelRun run{};                       // parameters of the kernel being timed
    std::int32_t testAmountKb = kStartAmountKb;
    float readRate = 0.0f;                 // MB/s of the last test's phases
    float writeRate = 0.0f;
    float copyRate = 0.0f;
    float lastResult = 0.0f;
};

// Times one call of a routine in seconds: ProbeKit::TimeCallCritical in the component.
using RoutineTimer = std::function<double(TestRoutine routine, void* context)>;

// Best of four timed calls of `kernel` with the given parameters, starting from 10000 s.
double TimeKernelBestOfFour(MemSpeedState& state, const RoutineTimer& timer, TestRoutine kernel,
                            std::uint32_t blockSize, std::uint32_t repetitions);

// The whole test on two page-aligned buffers of 2 MB each. Sets the test amount, the three
// phase rates and the last result; returns the result.
float RunMemSpeed(MemSpeedState& state, const RoutineTimer& timer, const void* source, void* target);

// `MemSpeed`: allocates the two fixed blocks (0.0 when either is not available), runs the test
// timed at time-critical priority and frees the blocks.
float MeasureMemSpeed(ProbeKit& kit);

}  // namespace fnd::memory
