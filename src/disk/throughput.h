// The disk throughput test: a file of 4096-byte blocks written, read, written and read at
// random offsets and removed, through the file cache or bypassing it, in MB/s.
#pragma once

#include <cstdint>
#include <string>

#include "disk/drive.h"
#include "frame/probe_kit.h"
#include "platform/resources.h"

namespace fnd::disk {

constexpr std::uint32_t kBlockSize = 4096;
constexpr const char* kNotEnoughSpaceText = "Not enough free space on this disk drive";
constexpr const char* kTestFilePrefix = "ruvado";
constexpr std::uint32_t kPatternSeed = 0xBADF00D;

// The C runtime's generator: state = state * 214013 + 2531011, bits 16-30 returned.
struct CrtRandom {
    std::uint32_t state = 1;
    void Seed(std::uint32_t seed) { state = seed; }
    int Next() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
};

// The module's string resources whose texts open the pattern block, one after the other.
constexpr std::uint32_t kPatternFirstString = 4070;
constexpr std::uint32_t kPatternStringCount = 15;
constexpr int kPatternStringLimit = 4096;  // LoadStringA's room for each

// Fills a 4096-byte pattern block: the texts of the string resources 4070 to 4084 (what fits),
// then the low bytes of rand() after srand(kPatternSeed). The generator is left where the
// fill ended. Returns the length of the text.
std::size_t FillPattern(platform::Resources& resources, std::uint8_t* block, CrtRandom& random);

// A random block index below `blocks`: trunc(rand() * (blocks - 1) / 32767).
std::uint32_t RandomBlock(CrtRandom& random, std::int32_t blocks);

// Times one step: seconds of one call of `routine`. The component uses ProbeKit::TimeCall.
using StepTimer = double (*)(ProbeKit& kit, TestRoutine routine, void* context);
double TimeWithKit(ProbeKit& kit, TestRoutine routine, void* context);

// Bytes each step moved, as the run counted them (the last run of the process).
struct ThroughputReport {
    std::uint32_t stepBytes[6] = {};
    std::uint64_t totalBytes = 0;
    double seconds = 0.0;
    bool failed = false;
};

// CachedSpeed / UncachedSpeed of the drive: sets the drive's test parameters from the mode
// and the processor speed, then runs the test. 0.0 when the drive lacks the space (after the
// message box) and when a step failed (after one beep).
float CachedSpeed(Drive& drive, bool fastProcessor, StepTimer timer = TimeWithKit);
float UncachedSpeed(Drive& drive, bool fastProcessor, StepTimer timer = TimeWithKit);

// The run with the drive's current test parameters.
float RunThroughput(Drive& drive, StepTimer timer = TimeWithKit);

// What the last run of this machine's process counted.
const ThroughputReport& LastThroughputReport(platform::Machine& machine);

}  // namespace fnd::disk
