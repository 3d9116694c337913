// What a processor of today says about itself through CPUID: brand string, family, model and
// stepping as makers display them, cores and threads per package, the deterministic cache
// sizes, the hypervisor and a fixed list of instruction-set flags. Pure decoders over leaf
// values: how the leaves were read (instruction, dump, simulation) does not matter here.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "platform/processor.h"

namespace fnd::cpu {

// CPUID answers by (leaf, sub-leaf). A leaf that is not held answers zeros.
class CpuidLeaves {
public:
    void Set(std::uint32_t leaf, std::uint32_t subleaf, const platform::CpuidRegisters& regs) {
        leaves_[{leaf, subleaf}] = regs;
    }
    platform::CpuidRegisters Get(std::uint32_t leaf, std::uint32_t subleaf = 0) const;
    bool Has(std::uint32_t leaf, std::uint32_t subleaf = 0) const { return leaves_.count({leaf, subleaf}) != 0; }
    bool empty() const { return leaves_.empty(); }

private:
    std::map<std::pair<std::uint32_t, std::uint32_t>, platform::CpuidRegisters> leaves_;
};

// Reads every leaf the decoders below use: the basic and extended ranges up to their maximum
// (bounded), the sub-leaves of 4, 0x0B, 0x1F and 0x8000001D until their end mark, and
// 0x40000000. A null processor or one without CPUID gives an empty set.
CpuidLeaves ReadCpuidLeaves(platform::Processor* processor);

enum class CpuMaker { kUnknown, kIntel, kAmd, kHygon, kOther };

struct CpuFacts {
    CpuMaker maker = CpuMaker::kUnknown;
    std::string brand;             // trimmed brand string, "" when the processor has none
    int family = -1, model = -1, stepping = -1;  // -1: no leaf 1
    int cores = 0, threads = 0;    // per package, 0: not told (the leaves of a hybrid part do not
                                   // tell its cores: Windows counts them, see CpuProbe)
    int l1dKb = 0, l1iKb = 0, l2Kb = 0, l3Kb = 0;  // 0: not told
    std::string hypervisor;        // "" when leaf 1 ECX bit 31 is clear
    std::string features;          // flags of the fixed list, one blank between
    bool hybrid = false;           // leaf 7 EDX bit 15: cores of more than one type
};

CpuFacts DecodeCpuFacts(const CpuidLeaves& leaves);

// True for the item names DecodeCpuFacts answers: "Brand", "Family", "Model", "Stepping",
// "Cores", "Threads", "CacheL1Data", "CacheL1Code", "CacheL2", "CacheL3", "Hypervisor",
// "Features" (exact, case-sensitive).
bool IsCpuFactItem(const char* item);

// The text of one of those items: decimal numbers, "%d KB" cache sizes; "" where the
// processor does not tell. At most 255 characters.
std::string CpuFactItem(const CpuFacts& facts, const char* item);

// The process-wide facts, built on first use.
struct CpuFactsState {
    bool built = false;
    CpuFacts facts;
};

}  // namespace fnd::cpu
