// A simulated processor: CPUID leaves from a table (or a raw register dump), a scripted
// time-stamp counter and a divide loop that lets simulated time pass.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/processor.h"
#include "platform/system_info.h"

namespace fnd::fake {

class FakeProcessor : public platform::Processor {
public:
    // True: EFLAGS bit 21 toggles.
    bool hasCpuid = true;
    // Leaf → registers. A leaf not in the table answers zeros.
    std::map<std::uint32_t, platform::CpuidRegisters> leaves;
    // Sub-leaves above 0, by (leaf, sub-leaf); sub-leaf 0 is `leaves`.
    std::map<std::pair<std::uint32_t, std::uint32_t>, platform::CpuidRegisters> subleaves;

    // Time-stamp counter readings in order; after the last one the last value repeats.
    // Empty: the counter reads 0.
    std::vector<std::uint64_t> tscReadings;
    // Called with the pass count of every divide loop (after it is recorded).
    std::function<void(std::uint32_t passes)> onDivideLoop;

    // What was asked.
    std::vector<std::uint32_t> cpuidCalls;
    std::vector<std::uint32_t> divideLoops;
    int tscReads = 0;

    // Leaf 0 with the vendor text and max leaf, leaf 1 with signature, brand byte and features.
    FakeProcessor& Vendor(const char* vendor12, std::uint32_t maxLeaf);
    FakeProcessor& Signature(std::uint32_t signature, std::uint32_t ebx, std::uint32_t features);
    FakeProcessor& Leaf(std::uint32_t leaf, std::uint32_t eax, std::uint32_t ebx, std::uint32_t ecx,
                        std::uint32_t edx);

    // Fills the leaves from a register dump in the "0xLEAF 0xSUB: eax=.. ebx=.. ecx=.. edx=.."
    // layout (first processor only; sub-leaves above 0 into `subleaves`). False when no line
    // could be read.
    bool LoadDump(const std::string& text);

    bool CpuidAvailable() override { return hasCpuid; }
    platform::CpuidRegisters Cpuid(std::uint32_t leaf) override;
    platform::CpuidRegisters CpuidCount(std::uint32_t leaf, std::uint32_t subleaf) override;
    std::uint64_t ReadTimeStampCounter() override;
    void DivideLoop(std::uint32_t passes) override;
};

// GetSystemInfo answers `info` (one Pentium-class processor by default).
class FakeSystem : public platform::System {
public:
    FakeSystem() {
        info.dwNumberOfProcessors = 1;
        info.dwProcessorType = platform::kProcessorIntelPentium;
        info.dwPageSize = 4096;
        info.dwAllocationGranularity = 65536;
    }
    platform::SystemInfo info;
    // What GetNativeSystemInfo answers: `info` with this architecture.
    std::uint16_t nativeArchitecture = platform::kProcessorArchitectureIntel;
    void GetSystemInfo(platform::SystemInfo* out) override { *out = info; }
    // What GetLogicalProcessorInformation answers.
    std::vector<platform::LogicalProcessorRecord> logicalProcessors;
    bool GetLogicalProcessorInformation(platform::ProcAddress proc,
                                        std::vector<platform::LogicalProcessorRecord>* records) override {
        if (proc == 0) return false;
        *records = logicalProcessors;
        return true;
    }
    bool GetNativeSystemInfo(platform::ProcAddress proc, platform::SystemInfo* out) override {
        if (proc == 0) return false;
        *out = info;
        out->wProcessorArchitecture = nativeArchitecture;
        return true;
    }
};

}  // namespace fnd::fake
