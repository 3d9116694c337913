// Both processor decoders, every record item and the processor facts over arbitrary CPUID
// answers, and the clock rounding and number reading over arbitrary values. The input is either a register dump in the
// "0xLEAF 0xSUB: eax=.. ebx=.. ecx=.. edx=.." layout (the real dumps are the seeds) or raw
// bytes, 16 per leaf, for leaves 0, 1, 2, 0x80000000, 0x80000001, 0x80000005, 0x80000006 and
// 0x80000007 in that order.
// fuzz-sources: src/cpu/identify.cpp src/cpu/cpuid_record.cpp src/cpu/clock_steps.cpp src/cpu/cpu_facts.cpp
// fuzz-seeds: tests/data/cpuid
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "cpu/clock.h"
#include "cpu/cpu_facts.h"
#include "cpu/cpuid_record.h"
#include "cpu/identify.h"

namespace {

// Answers CPUID from two maps filled by the entry point. A leaf that is absent yields default
// registers, so the decoders can ask for anything.
class ScriptedProcessor : public fnd::platform::Processor {
public:
    bool available = true;
    std::map<std::uint32_t, fnd::platform::CpuidRegisters> leaves;
    bool CpuidAvailable() override { return available; }
    fnd::platform::CpuidRegisters Cpuid(std::uint32_t leaf) override {
        auto it = leaves.find(leaf);
        return it == leaves.end() ? fnd::platform::CpuidRegisters{} : it->second;
    }
    // Sub-leaves above 0, by (leaf, sub-leaf).
    std::map<std::pair<std::uint32_t, std::uint32_t>, fnd::platform::CpuidRegisters> subleaves;
    // Sub-leaf 0 is served from leaves, so asking with or without a sub-leaf gives the same
    // registers.
    fnd::platform::CpuidRegisters CpuidCount(std::uint32_t leaf, std::uint32_t subleaf) override {
        if (subleaf == 0) return Cpuid(leaf);
        auto it = subleaves.find({leaf, subleaf});
        return it == subleaves.end() ? fnd::platform::CpuidRegisters{} : it->second;
    }
    // The counter stands still and the divide loop does nothing, so results depend on the input
    // alone and not on the host's speed.
    std::uint64_t ReadTimeStampCounter() override { return 0; }
    void DivideLoop(std::uint32_t) override {}
};

constexpr std::uint32_t kLeaves[] = {0, 1, 2, 0x80000000u, 0x80000001u, 0x80000005u, 0x80000006u, 0x80000007u};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ScriptedProcessor cpu;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find("eax=") != std::string::npos) {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            // Reset for each line. A heading with no register values leaves sub at 0 and matches
            // neither branch, so it adds nothing. When a leaf is repeated, the first line seen is
            // kept.
            unsigned leaf = 0, sub = 0, a = 0, b = 0, c = 0, d = 0;
            if (std::sscanf(line.c_str(), " 0x%x 0x%x: eax=0x%x ebx=0x%x ecx=0x%x edx=0x%x", &leaf, &sub, &a, &b, &c,
                            &d) == 6 &&
                sub == 0 && !cpu.leaves.count(leaf))
                cpu.leaves[leaf] = {a, b, c, d};
            else if (sub != 0 && !cpu.subleaves.count({leaf, sub}))
                cpu.subleaves[{leaf, sub}] = {a, b, c, d};
        }
    } else {
        // Bit 0 of the first byte decides whether CPUID exists at all, which is why the leaves
        // start at offset 1. Empty input leaves it available with no leaves.
        if (size > 0) cpu.available = (data[0] & 1) != 0;
        std::size_t offset = 1;
        for (std::uint32_t leaf : kLeaves) {
            // Only complete groups of 16 are used. Leaf 0x80000000, fourth in the list, takes
            // bytes 49 to 64 and so needs an input of at least 65 bytes; all eight need 129.
            if (offset + 16 > size) break;
            fnd::platform::CpuidRegisters r;
            // Copied rather than read through a cast pointer, because these offsets are odd and
            // the data need not be aligned.
            std::memcpy(&r.eax, data + offset, 4);
            std::memcpy(&r.ebx, data + offset + 4, 4);
            std::memcpy(&r.ecx, data + offset + 8, 4);
            std::memcpy(&r.edx, data + offset + 12, 4);
            cpu.leaves[leaf] = r;
            offset += 16;
        }
    }
    const fnd::cpu::CpuidSnapshot snapshot = fnd::cpu::ReadCpuidSnapshot(&cpu);
    // The same snapshot is described under each processor type. Arbitrary registers have no
    // expected name, so only the length and the class range are checked.
    for (std::uint32_t type : {386u, 486u, 586u}) {
        const fnd::cpu::ProcessorName name = fnd::cpu::DescribeProcessor(type, snapshot);
        if (name.name.size() > 79 || name.processorClass < 1 || name.processorClass > 11) __builtin_trap();
    }
    if (fnd::cpu::CpuidText(snapshot).size() > 79) __builtin_trap();
    const fnd::cpu::CpuIdRecord record = fnd::cpu::BuildCpuIdRecord(&cpu);
    for (const char* item : {"FullName", "L1Cache", "L2Cache", "L3Cache", "Cpuid1", "other"})
        if (fnd::cpu::CpuInfoItem(record, &cpu, item).size() > 255) __builtin_trap();
    const fnd::cpu::CpuFacts facts = fnd::cpu::DecodeCpuFacts(fnd::cpu::ReadCpuidLeaves(&cpu));
    for (const char* item : {"Brand", "Family", "Model", "Stepping", "Cores", "Threads", "CacheL1Data",
                             "CacheL1Code", "CacheL2", "CacheL3", "Hypervisor", "Features"})
        if (fnd::cpu::CpuFactItem(facts, item).size() > 255) __builtin_trap();

    // The last eight bytes are reinterpreted as a double, so NaN, infinities and negative clocks
    // all occur; shorter input gives 0.0. These bytes may also have served as register data. Both
    // results are discarded, since only getting through the calls matters.
    double mhz = 0.0;
    if (size >= sizeof mhz) std::memcpy(&mhz, data + size - sizeof mhz, sizeof mhz);
    (void)fnd::cpu::RoundMhz(mhz);
    (void)fnd::cpu::LeadingNumber(text.c_str());
    return 0;
}
