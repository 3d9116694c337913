// The three access patterns of the memory throughput test. Each runs `repetitions` passes of
// `blockSize` bytes; the test times one call of a kernel as a whole.
#pragma once

#include <cstdint>

namespace fnd::memory {

// What a kernel works on: page-aligned buffers of at least `blockSize` bytes.
struct KernelRun {
    const void* source = nullptr;
    void* target = nullptr;
    std::uint32_t blockSize = 0;    // bytes per pass
    std::uint32_t repetitions = 0;  // passes
};

// Each pass walks the source in 32-byte lines, in ascending order, and loads all eight 32-bit
// words of every line. The values are dropped; every load is performed.
void ReadKernel(void* run);

// Each pass stores 0xDEADBEEF into the first blockSize / 4 words of the target with one
// string store.
void WriteKernel(void* run);

// Each pass copies blockSize bytes from the source to the target with the library's copy.
void CopyKernel(void* run);

constexpr std::uint32_t kWritePattern = 0xDEADBEEFu;

}  // namespace fnd::memory
