// This host's own processor through the seam (x86-64): CPUID, the ID flag and RDTSC, so the
// core's decoders can read the real processor natively.
#pragma once

#include <cstdint>

#include "platform/processor.h"

namespace fnd::bench {

// Holds no state, so a fresh instance per use costs nothing. The assembly is compiled only for
// x86-64; elsewhere the flag test answers false and the counter reads 0.
class HostProcessor final : public platform::Processor {
public:
    // Flips bit 21 of the flags register (0x200000), reads it back and compares: the bit stays
    // flipped only where CPUID exists. The last push and pop restore the caller's flags.
    bool CpuidAvailable() override {
#if defined(__x86_64__)
        std::uint64_t before = 0, after = 0;
        asm volatile(
            "pushfq\n\t"
            "popq %0\n\t"
            "movq %0, %1\n\t"
            "xorq $0x200000, %1\n\t"
            "pushq %1\n\t"
            "popfq\n\t"
            "pushfq\n\t"
            "popq %1\n\t"
            "pushq %0\n\t"
            "popfq\n\t"
            : "=&r"(before), "=&r"(after)
            :
            : "cc");
        return ((before ^ after) & 0x200000u) != 0;
#else
        return false;
#endif
    }

    // ECX is set to 0 because some leaves choose their subleaf by it; a leftover value would
    // change the answer.
    platform::CpuidRegisters Cpuid(std::uint32_t leaf) override {
        platform::CpuidRegisters r;
#if defined(__x86_64__)
        asm volatile("cpuid" : "=a"(r.eax), "=b"(r.ebx), "=c"(r.ecx), "=d"(r.edx) : "a"(leaf), "c"(0u));
#else
        (void)leaf;
#endif
        return r;
    }

    platform::CpuidRegisters CpuidCount(std::uint32_t leaf, std::uint32_t subleaf) override {
        platform::CpuidRegisters r;
#if defined(__x86_64__)
        asm volatile("cpuid" : "=a"(r.eax), "=b"(r.ebx), "=c"(r.ecx), "=d"(r.edx) : "a"(leaf), "c"(subleaf));
#else
        (void)leaf;
        (void)subleaf;
#endif
        return r;
    }

    std::uint64_t ReadTimeStampCounter() override {
#if defined(__x86_64__)
        std::uint32_t low = 0, high = 0;
        asm volatile("rdtsc" : "=a"(low), "=d"(high));
        // RDTSC splits the count over EDX:EAX: high 1 and low 5 give 4294967301.
        return (static_cast<std::uint64_t>(high) << 32) | low;
#else
        return 0;
#endif
    }

    void DivideLoop(std::uint32_t) override {}
};

}  // namespace fnd::bench
