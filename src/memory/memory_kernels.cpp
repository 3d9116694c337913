/*
 * Implements the three timed memory loops behind the throughput test. Each takes a KernelRun
 * through an untyped pointer, so that one timer can call any of them, and repeats its pass over
 * the same buffer. Volatile accesses, inline assembly or a barrier keep the compiler from dropping
 * work whose result nobody uses.
 */
#include "memory/memory_kernels.h"

#include <cstring>

namespace fnd::memory {

namespace {
// Keeps the compiler from merging passes or dropping stores it thinks nobody reads.
inline void MemoryBarrier() { asm volatile("" ::: "memory"); }
}  // namespace

void ReadKernel(void* context) {
    const KernelRun& run = *static_cast<const KernelRun*>(context);
    // A 4096-byte block makes 128 lines; a remainder below 32 bytes is not read.
    const std::uint32_t lines = run.blockSize / 32;
    for (std::uint32_t pass = 0; pass < run.repetitions; ++pass) {
        const volatile std::uint32_t* line = static_cast<const volatile std::uint32_t*>(run.source);
        for (std::uint32_t i = 0; i < lines; ++i, line += 8) {
            // Volatile loads: each one is performed, in this order.
            std::uint32_t w0 = line[0];
            std::uint32_t w1 = line[1];
            std::uint32_t w2 = line[2];
            std::uint32_t w3 = line[3];
            std::uint32_t w4 = line[4];
            std::uint32_t w5 = line[5];
            std::uint32_t w6 = line[6];
            std::uint32_t w7 = line[7];
            (void)w0, (void)w1, (void)w2, (void)w3, (void)w4, (void)w5, (void)w6, (void)w7;
        }
    }
}

void WriteKernel(void* context) {
    const KernelRun& run = *static_cast<const KernelRun*>(context);
    const std::uint32_t words = run.blockSize / 4;
    for (std::uint32_t pass = 0; pass < run.repetitions; ++pass) {
#if defined(__i386__) || defined(__x86_64__)
        void* target = run.target;
        std::uintptr_t count = words;
        // The instruction advances the address and counts down to zero, so both are set afresh for
        // each pass. Clearing the direction flag makes the store run upwards.
        asm volatile("cld\n\trep stosl"
                     : "+D"(target), "+c"(count)
                     : "a"(kWritePattern)
                     : "memory", "cc");
#else
        volatile std::uint32_t* word = static_cast<volatile std::uint32_t*>(run.target);
        for (std::uint32_t i = 0; i < words; ++i) word[i] = kWritePattern;
#endif
    }
}

void CopyKernel(void* context) {
    const KernelRun& run = *static_cast<const KernelRun*>(context);
    for (std::uint32_t pass = 0; pass < run.repetitions; ++pass) {
        std::memcpy(run.target, run.source, run.blockSize);
        // Without the barrier the compiler could treat repeated identical copies as one. The
        // buffers must not overlap, as memcpy requires.
        MemoryBarrier();
    }
}

}  // namespace fnd::memory
