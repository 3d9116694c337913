// Processor instructions: CPUID, the time-stamp counter (RDTSC) and the timed divide loop (DIV).
#pragma once

#include <cstdint>

namespace fnd::platform {

// EAX, EBX, ECX and EDX as CPUID leaves them.
struct CpuidRegisters {
    std::uint32_t eax = 0;
    std::uint32_t ebx = 0;
    std::uint32_t ecx = 0;
    std::uint32_t edx = 0;
};

class Processor {
public:
    virtual ~Processor() = default;

    // True when bit 21 (ID) of EFLAGS can be toggled: read EFLAGS, flip the bit, write it
    // back, read again and compare. Only then may Cpuid and ReadTimeStampCounter be used.
    virtual bool CpuidAvailable() = 0;

    // CPUID with EAX = leaf (and ECX = 0). Also serialises the instruction stream.
    virtual CpuidRegisters Cpuid(std::uint32_t leaf) = 0;

    // CPUID with EAX = leaf and ECX = subleaf (the cache, topology and feature leaves that
    // have sub-leaves).
    virtual CpuidRegisters CpuidCount(std::uint32_t leaf, std::uint32_t subleaf) = 0;

    // RDTSC: the 64-bit time-stamp counter.
    virtual std::uint64_t ReadTimeStampCounter() = 0;

    // The timed divide loop: with EAX = 1, EDX = 0 and EBX = 1, `passes` passes each made of
    // 14 consecutive unsigned 32-bit DIV instructions, a decrement and a branch. On a real
    // processor the time it takes is the measurement; a simulated one lets simulated time pass.
    virtual void DivideLoop(std::uint32_t passes) = 0;
};

}  // namespace fnd::platform
