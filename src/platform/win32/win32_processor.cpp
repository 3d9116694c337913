// CPUID, RDTSC and the timed divide loop: x86 machine code in a 32-bit process, the compiler's
// intrinsics in a 64-bit one (every x86-64 processor has CPUID, so the EFLAGS identification
// test is true there).
#include "platform/win32/win32_cpu_areas.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

namespace fnd::platform {

namespace {

class Win32ProcessorArea final : public Processor {
public:
#if defined(__x86_64__)
    bool CpuidAvailable() override { return true; }

    CpuidRegisters Cpuid(std::uint32_t leaf) override {
        CpuidRegisters r;
        __cpuid_count(leaf, 0u, r.eax, r.ebx, r.ecx, r.edx);
        return r;
    }

    CpuidRegisters CpuidCount(std::uint32_t leaf, std::uint32_t subleaf) override {
        CpuidRegisters r;
        __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
        return r;
    }

    std::uint64_t ReadTimeStampCounter() override { return __rdtsc(); }
#else
    bool CpuidAvailable() override {
        std::uint32_t before = 0, after = 0;
        asm volatile(
            "pushfl\n\t"
            "popl %0\n\t"
            "movl %0, %1\n\t"
            "xorl $0x200000, %1\n\t"  // flip bit 21 (ID)
            "pushl %1\n\t"
            "popfl\n\t"
            "pushfl\n\t"
            "popl %1\n\t"
            "pushl %0\n\t"  // put EFLAGS back as it was
            "popfl\n\t"
            : "=&r"(before), "=&r"(after)
            :
            : "cc");
        return ((before ^ after) & 0x200000u) != 0;
    }

    CpuidRegisters Cpuid(std::uint32_t leaf) override {
        CpuidRegisters r;
        asm volatile("cpuid" : "=a"(r.eax), "=b"(r.ebx), "=c"(r.ecx), "=d"(r.edx) : "a"(leaf), "c"(0u));
        return r;
    }

    CpuidRegisters CpuidCount(std::uint32_t leaf, std::uint32_t subleaf) override {
        CpuidRegisters r;
        asm volatile("cpuid" : "=a"(r.eax), "=b"(r.ebx), "=c"(r.ecx), "=d"(r.edx) : "a"(leaf), "c"(subleaf));
        return r;
    }

    std::uint64_t ReadTimeStampCounter() override {
        std::uint32_t low = 0, high = 0;
        asm volatile("rdtsc" : "=a"(low), "=d"(high));
        return (static_cast<std::uint64_t>(high) << 32) | low;
    }
#endif

    // Each pass (the same 32-bit instructions in both kinds of process): 14 DIV of EDX:EAX (0:1)
    // by EBX (1), a decrement and a branch. A count of 0 runs no pass (the decrement would
    // otherwise wrap and run 2^32 of them).
    void DivideLoop(std::uint32_t passes) override {
        if (passes == 0) return;
        asm volatile(
            "movl $1, %%eax\n\t"
            "xorl %%edx, %%edx\n\t"
            "movl $1, %%ebx\n\t"
            ".p2align 4\n"
            "1:\n\t"
            ".rept 14\n\t"
            "divl %%ebx\n\t"
            ".endr\n\t"
            "decl %%ecx\n\t"
            "jnz 1b\n\t"
            : "+c"(passes)
            :
            : "eax", "ebx", "edx", "cc");
    }
};

}  // namespace

Processor& Win32Processor() {
    static Win32ProcessorArea area;
    return area;
}

}  // namespace fnd::platform
