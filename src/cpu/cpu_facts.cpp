/*
 * Turns raw CPUID output into readable processor facts in three steps: ReadCpuidLeaves collects
 * the registers, DecodeCpuFacts works on that collection alone, and CpuFactItem formats one named
 * value as text. Decoding therefore touches no hardware and can run on a recorded set of leaves.
 * The order inside DecodeCpuFacts matters: maker, family and the hybrid flag are set before
 * Topology reads them, and the deterministic cache leaves come before the older size leaves, which
 * fill only what is still 0. For counts and sizes 0 means unknown and becomes an empty text.
 */
#include "cpu/cpu_facts.h"

#include <cstdio>
#include <cstring>

namespace fnd::cpu {

namespace {

constexpr std::uint32_t kExtendedBase = 0x80000000u;
constexpr std::uint32_t kHypervisorLeaf = 0x40000000u;
// Bounds on what is read: no real processor comes near them, a broken answer cannot loop.
constexpr std::uint32_t kMaxBasicLeaf = 0x40;
constexpr std::uint32_t kMaxExtendedLeaf = 0x80000040u;
// Bounds both the reading and the decoding loops: sub-leaves 0 to 15 are looked at, even if no end
// marker comes.
constexpr std::uint32_t kMaxSubleaves = 16;

// A leaf not named here is read with sub-leaf 0 only, so code that wants further sub-leaves of
// another leaf must add it here and give LastSubleaf its end rule.
bool HasSubleaves(std::uint32_t leaf) {
    return leaf == 4 || leaf == 7 || leaf == 0x0B || leaf == 0x1F || leaf == 0x8000001Du;
}

// The sub-leaf after which a leaf with sub-leaves has no more: a cache type of 0 (4,
// 0x8000001D), a level type of 0 (0x0B, 0x1F); leaf 7 counts to its EAX of sub-leaf 0.
bool LastSubleaf(std::uint32_t leaf, std::uint32_t sub, const platform::CpuidRegisters& r,
                 std::uint32_t leaf7Count) {
    if (leaf == 4 || leaf == 0x8000001Du) return (r.eax & 0x1F) == 0;
    if (leaf == 0x0B || leaf == 0x1F) return ((r.ecx >> 8) & 0xFF) == 0;
    // With a count of 0 leaf 7 ends at sub-leaf 0; with a count of 2 sub-leaves 1 and 2 are read
    // as well.
    return sub >= leaf7Count;
}

// The twelve letters lie in EBX, EDX and ECX, in that order; copying them in register order would
// match none of the vendor names.
std::string VendorOf(const platform::CpuidRegisters& leaf0) {
    char text[13] = {};
    std::memcpy(text, &leaf0.ebx, 4);
    std::memcpy(text + 4, &leaf0.edx, 4);
    std::memcpy(text + 8, &leaf0.ecx, 4);
    return std::string(text, 12);
}

// Strips spaces at both ends, with which brand texts are often padded; a text of spaces alone
// becomes empty.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// Register words as text, up to the first NUL.
std::string Text(const std::uint32_t* words, int count) {
    std::string out;
    for (int w = 0; w < count; ++w)
        for (int b = 0; b < 4; ++b) {
            // The lowest byte comes first: 0x756E6547 holds the bytes 47 65 6E 75, which read
            // Genu.
            const char c = static_cast<char>((words[w] >> (8 * b)) & 0xFF);
            if (c == '\0') return out;
            out += c;
        }
    return out;
}

bool Bit(std::uint32_t word, int bit) { return ((word >> bit) & 1u) != 0; }

// The deterministic cache parameters of leaf 4 or 0x8000001D: the first cache of each level
// and type, in KB.
void DeterministicCaches(const CpuidLeaves& leaves, std::uint32_t leaf, CpuFacts& facts) {
    for (std::uint32_t sub = 0; sub < kMaxSubleaves && leaves.Has(leaf, sub); ++sub) {
        const platform::CpuidRegisters r = leaves.Get(leaf, sub);
        const std::uint32_t type = r.eax & 0x1F;
        // The end marker is stored along with the real entries, so it has to be recognised here
        // too.
        if (type == 0) break;
        const std::uint32_t level = (r.eax >> 5) & 0x7;
        // The fields hold their values less one. EBX 0x01C0003F with ECX 63 means 8 ways, 1
        // partition, lines of 64 bytes and 64 sets: 8 * 1 * 64 * 64 / 1024 = 32 KB.
        const std::uint64_t ways = ((r.ebx >> 22) & 0x3FF) + 1;
        const std::uint64_t partitions = ((r.ebx >> 12) & 0x3FF) + 1;
        const std::uint64_t line = (r.ebx & 0xFFF) + 1;
        // Widened before the addition, because 0xFFFFFFFF + 1 would wrap to 0 sets in 32 bits.
        const std::uint64_t sets = static_cast<std::uint64_t>(r.ecx) + 1;
        const int kb = static_cast<int>(ways * partitions * line * sets / 1024);
        // Type 1 is data, 2 is code and 3 is unified. Levels 2 and 3 take anything but a code
        // cache; a combination without a field leaves the pointer null and is skipped.
        int* field = nullptr;
        if (level == 1 && type == 1) field = &facts.l1dKb;
        if (level == 1 && type == 2) field = &facts.l1iKb;
        if (level == 2 && type != 2) field = &facts.l2Kb;
        if (level == 3 && type != 2) field = &facts.l3Kb;
        if (field && *field == 0) *field = kb;
    }
}

// The older size leaves: 0x80000005 (first level, AMD and others, reserved on Intel) and
// 0x80000006 (second level; third level on AMD).
void ExtendedCaches(const CpuidLeaves& leaves, std::uint32_t maxExtended, CpuFacts& facts) {
    // Every assignment below asks for a 0 first, so sizes already found by DeterministicCaches
    // win.
    const bool intel = facts.maker == CpuMaker::kIntel;
    if (!intel && maxExtended >= 0x80000005u) {
        const platform::CpuidRegisters l1 = leaves.Get(0x80000005u);
        if (facts.l1dKb == 0) facts.l1dKb = static_cast<int>(l1.ecx >> 24);
        if (facts.l1iKb == 0) facts.l1iKb = static_cast<int>(l1.edx >> 24);
    }
    if (maxExtended >= 0x80000006u) {
        const platform::CpuidRegisters l2 = leaves.Get(0x80000006u);
        if (facts.l2Kb == 0) facts.l2Kb = static_cast<int>(l2.ecx >> 16);
        const bool amdLike = facts.maker == CpuMaker::kAmd || facts.maker == CpuMaker::kHygon;
        // The field counts units of 512 KB: 64 gives 32768 KB.
        if (amdLike && facts.l3Kb == 0) facts.l3Kb = static_cast<int>((l2.edx >> 18) * 512);
    }
}

// Logical processors per level from leaf 0x1F or 0x0B: the SMT level's count and the count of
// the last level (the package). False when the leaf does not describe the topology.
bool TopologyLeaf(const CpuidLeaves& leaves, std::uint32_t leaf, int& perCore, int& perPackage) {
    // A processor can have a maximum leaf above this one and still not support it; a count of 0 in
    // the first sub-leaf tells so.
    if (!leaves.Has(leaf, 0) || (leaves.Get(leaf, 0).ebx & 0xFFFF) == 0) return false;
    perCore = 1;
    perPackage = 0;
    for (std::uint32_t sub = 0; sub < kMaxSubleaves && leaves.Has(leaf, sub); ++sub) {
        const platform::CpuidRegisters r = leaves.Get(leaf, sub);
        const std::uint32_t type = (r.ecx >> 8) & 0xFF;
        if (type == 0) break;
        const int count = static_cast<int>(r.ebx & 0xFFFF);
        if (type == 1) perCore = count > 0 ? count : 1;
        // Each level's count includes the levels below it, so the last one stored is the
        // package's. Levels of 2 and 16 leave perCore at 2 and perPackage at 16, from which
        // Topology gets 8 cores.
        perPackage = count;
    }
    return perPackage > 0;
}

// Sets cores and threads from the first source that answers. AMD and Hygon use the extended
// leaves, or leaf 1 when these are missing; other makers go through 0x1F, 0x0B, 4 and finally leaf
// 1.
void Topology(const CpuidLeaves& leaves, std::uint32_t maxBasic, std::uint32_t maxExtended, CpuFacts& facts) {
    const platform::CpuidRegisters leaf1 = leaves.Get(1);
    const bool htt = Bit(leaf1.edx, 28);
    // The count in leaf 1 is meaningful only with the HTT bit; without it there is one logical
    // processor.
    const int leaf1Logical = htt ? static_cast<int>((leaf1.ebx >> 16) & 0xFF) : 1;
    const bool amdLike = facts.maker == CpuMaker::kAmd || facts.maker == CpuMaker::kHygon;
    if (amdLike) {
        if (maxExtended >= 0x80000008u) {
            const int packageThreads = static_cast<int>(leaves.Get(0x80000008u).ecx & 0xFF) + 1;
            if (facts.family >= 0x17 && maxExtended >= 0x8000001Eu) {
                // From family 0x17 on, 0x80000008 is taken as a count of threads, and this field
                // is the threads per core less one. With fields of 15 and 1 that is 16 threads and
                // 16 / 2 = 8 cores.
                const int perCore = static_cast<int>((leaves.Get(0x8000001Eu).ebx >> 8) & 0xFF) + 1;
                facts.threads = packageThreads;
                facts.cores = packageThreads / perCore;
            } else {
                // For earlier families the same field is taken as the number of cores, and the
                // threads are kept from falling below it.
                facts.cores = packageThreads;
                facts.threads = leaf1Logical > packageThreads ? leaf1Logical : packageThreads;
            }
        } else {
            facts.cores = 1;
            facts.threads = leaf1Logical > 0 ? leaf1Logical : 1;
        }
        return;
    }
    int perCore = 0, perPackage = 0;
    // 0x1F is the extended form of 0x0B and so goes first. If it gives nothing, the second call
    // sets both counts anew once it finds its leaf usable.
    if ((maxBasic >= 0x1F && TopologyLeaf(leaves, 0x1F, perCore, perPackage)) ||
        (maxBasic >= 0x0B && TopologyLeaf(leaves, 0x0B, perCore, perPackage))) {
        facts.threads = perPackage;
        // Hybrid cores differ in their threads, so one core's count cannot serve as divisor: 8
        // cores with two threads and 8 with one make 24, and 24 / 2 gives 12 instead of 16. The 0
        // makes CpuInfo ask Windows.
        facts.cores = facts.hybrid ? 0 : perPackage / perCore;
        return;
    }
    if (maxBasic >= 4 && (leaves.Get(4, 0).eax & 0x1F) != 0) {
        // Bits 26 to 31 hold the cores less one: 3 gives 4 cores, and with 8 logical processors in
        // leaf 1 there are 8 threads.
        facts.cores = static_cast<int>((leaves.Get(4, 0).eax >> 26) & 0x3F) + 1;
        facts.threads = leaf1Logical > facts.cores ? leaf1Logical : facts.cores;
        return;
    }
    facts.cores = 1;
    // The HTT bit may come with a count of 0, which still has to give one thread.
    facts.threads = leaf1Logical > 0 ? leaf1Logical : 1;
}

struct FlagRow {
    const char* name;
    std::uint32_t leaf;
    int reg;  // 0 EAX, 1 EBX, 2 ECX, 3 EDX
    int bit;
    bool amdOnly = false;  // a bit of AMD's definition, reserved on other makers
};
// In the order the Features item lists them.
constexpr FlagRow kFlags[] = {
    {"sse", 1, 3, 25},          {"sse2", 1, 3, 26},         {"pni", 1, 2, 0},          {"ssse3", 1, 2, 9},
    {"sse4_1", 1, 2, 19},       {"sse4_2", 1, 2, 20},       {"popcnt", 1, 2, 23},      {"aes", 1, 2, 25},
    {"pclmul", 1, 2, 1},        {"avx", 1, 2, 28},          {"fma3", 1, 2, 12},        {"f16c", 1, 2, 29},
    {"avx2", 7, 1, 5},          {"bmi1", 7, 1, 3},          {"bmi2", 7, 1, 8},         {"sha_ni", 7, 1, 29},
    {"avx512f", 7, 1, 16},      {"rdrand", 1, 2, 30},       {"rdseed", 7, 1, 18},      {"lm", 0x80000001u, 3, 29},
    {"nx", 0x80000001u, 3, 20}, {"vmx", 1, 2, 5},           {"svm", 0x80000001u, 2, 2, true},
};

std::string Features(const CpuidLeaves& leaves, std::uint32_t maxBasic, std::uint32_t maxExtended, bool amdLike) {
    std::string out;
    for (const FlagRow& flag : kFlags) {
        if (flag.amdOnly && !amdLike) continue;
        const bool extended = flag.leaf >= kExtendedBase;
        // Each range is tested against its own maximum, since 0x80000001 would always lie above
        // the basic one. A maxExtended of 0 drops all flags of the extended range.
        if (extended ? maxExtended < flag.leaf : maxBasic < flag.leaf) continue;
        const platform::CpuidRegisters r = leaves.Get(flag.leaf);
        // The order must agree with the numbering of FlagRow::reg.
        const std::uint32_t words[4] = {r.eax, r.ebx, r.ecx, r.edx};
        if (!Bit(words[flag.reg], flag.bit)) continue;
        if (!out.empty()) out += ' ';
        out += flag.name;
    }
    return out;
}

}  // namespace

// A leaf that was never read gives default registers instead of an error; loops that must know the
// difference ask Has first.
platform::CpuidRegisters CpuidLeaves::Get(std::uint32_t leaf, std::uint32_t subleaf) const {
    const auto it = leaves_.find({leaf, subleaf});
    return it == leaves_.end() ? platform::CpuidRegisters{} : it->second;
}

CpuidLeaves ReadCpuidLeaves(platform::Processor* processor) {
    CpuidLeaves leaves;
    // Without CPUID the set stays empty, and DecodeCpuFacts answers it with default facts.
    if (!processor || !processor->CpuidAvailable()) return leaves;
    auto readRange = [&](std::uint32_t first, std::uint32_t last) {
        for (std::uint32_t leaf = first; leaf <= last; ++leaf) {
            const platform::CpuidRegisters r0 = processor->CpuidCount(leaf, 0);
            // Stored before the end test, so even a leaf that ends at once is there for the
            // decoders.
            leaves.Set(leaf, 0, r0);
            if (!HasSubleaves(leaf)) continue;
            const std::uint32_t leaf7Count = leaf == 7 ? r0.eax : 0;
            if (LastSubleaf(leaf, 0, r0, leaf7Count)) continue;
            for (std::uint32_t sub = 1; sub < kMaxSubleaves; ++sub) {
                const platform::CpuidRegisters r = processor->CpuidCount(leaf, sub);
                leaves.Set(leaf, sub, r);
                if (LastSubleaf(leaf, sub, r, leaf7Count)) break;
            }
        }
    };
    const std::uint32_t maxBasic = processor->CpuidCount(0, 0).eax;
    readRange(0, maxBasic < kMaxBasicLeaf ? maxBasic : kMaxBasicLeaf);
    const std::uint32_t maxExtended = processor->CpuidCount(kExtendedBase, 0).eax;
    // A processor without extended leaves answers with a number below 0x80000000, and then nothing
    // of that range is read.
    if (maxExtended >= kExtendedBase)
        readRange(kExtendedBase, maxExtended < kMaxExtendedLeaf ? maxExtended : kMaxExtendedLeaf);
    // This leaf lies outside both ranges. It is read only when leaf 1 announces a hypervisor,
    // because a bare processor may answer it with unrelated data.
    if (Bit(leaves.Get(1).ecx, 31)) leaves.Set(kHypervisorLeaf, 0, processor->CpuidCount(kHypervisorLeaf, 0));
    return leaves;
}

CpuFacts DecodeCpuFacts(const CpuidLeaves& leaves) {
    CpuFacts facts;
    if (leaves.empty()) return facts;
    const platform::CpuidRegisters leaf0 = leaves.Get(0);
    const std::uint32_t maxBasic = leaf0.eax;
    const std::string vendor = VendorOf(leaf0);
    facts.maker = vendor == "GenuineIntel"   ? CpuMaker::kIntel
                  : vendor == "AuthenticAMD" ? CpuMaker::kAmd
                  : vendor == "HygonGenuine" ? CpuMaker::kHygon
                                             : CpuMaker::kOther;
    std::uint32_t maxExtended = leaves.Get(kExtendedBase).eax;
    // An implausible maximum counts as no extended leaves at all, so that each later comparison
    // with an extended leaf number fails.
    if (maxExtended < kExtendedBase || maxExtended > kMaxExtendedLeaf) maxExtended = 0;

    // The brand spans three leaves of 16 bytes. All 48 characters may be in use without a closing
    // NUL, so Text gets the word count as its limit.
    if (maxExtended >= 0x80000004u) {
        std::uint32_t words[12];
        for (std::uint32_t i = 0; i < 3; ++i) {
            const platform::CpuidRegisters r = leaves.Get(0x80000002u + i);
            words[i * 4 + 0] = r.eax;
            words[i * 4 + 1] = r.ebx;
            words[i * 4 + 2] = r.ecx;
            words[i * 4 + 3] = r.edx;
        }
        facts.brand = Trim(Text(words, 12));
    }
    // Maker and brand are kept; everything after this needs leaf 1.
    if (maxBasic < 1) return facts;

    const platform::CpuidRegisters leaf1 = leaves.Get(1);
    const int baseFamily = static_cast<int>((leaf1.eax >> 8) & 0xF);
    const int baseModel = static_cast<int>((leaf1.eax >> 4) & 0xF);
    const int extendedFamily = static_cast<int>((leaf1.eax >> 20) & 0xFF);
    const int extendedModel = static_cast<int>((leaf1.eax >> 16) & 0xF);
    // The signature 0x00A20F12 has base family 15 and extended family 10, which gives family 25;
    // its model is 1 + 2 * 16 = 33 and its stepping 2.
    facts.family = baseFamily == 15 ? baseFamily + extendedFamily : baseFamily;
    const bool amdLike = facts.maker == CpuMaker::kAmd || facts.maker == CpuMaker::kHygon;
    // Other makers (VIA, Zhaoxin, ...) extend the model from family 6 on, as they count it.
    const bool modelExtends = amdLike                          ? baseFamily >= 15
                              : facts.maker == CpuMaker::kIntel ? (baseFamily == 6 || baseFamily >= 15)
                                                                : baseFamily >= 6;
    // For an Intel signature of 0x000906EA, family 6, the model is 14 + 9 * 16 = 158.
    facts.model = modelExtends ? baseModel + extendedModel * 16 : baseModel;
    facts.stepping = static_cast<int>(leaf1.eax & 0xF);
    facts.hybrid = maxBasic >= 7 && Bit(leaves.Get(7).edx, 15);

    Topology(leaves, maxBasic, maxExtended, facts);

    const bool topologyExtensions = maxExtended >= 0x80000001u && Bit(leaves.Get(0x80000001u).ecx, 22);
    if (amdLike) {
        // 0x8000001D is valid only with the topology extensions bit; without it the sizes come
        // from ExtendedCaches alone.
        if (topologyExtensions && maxExtended >= 0x8000001Du) DeterministicCaches(leaves, 0x8000001Du, facts);
    } else if (maxBasic >= 4) {
        DeterministicCaches(leaves, 4, facts);
    }
    ExtendedCaches(leaves, maxExtended, facts);

    if (Bit(leaf1.ecx, 31)) {
        const platform::CpuidRegisters hv = leaves.Get(kHypervisorLeaf);
        const std::uint32_t words[3] = {hv.ebx, hv.ecx, hv.edx};
        facts.hypervisor = Trim(Text(words, 3));
        // An empty text means that no hypervisor is present, so one that gives no name needs a
        // word of its own.
        if (facts.hypervisor.empty()) facts.hypervisor = "unnamed";
    }
    facts.features = Features(leaves, maxBasic, maxExtended, amdLike);
    return facts;
}

namespace {

// These names decide which items CpuInfo takes from the facts. A new one also needs a branch in
// CpuFactItem, or its text stays empty.
constexpr const char* kItems[] = {"Brand",       "Family",      "Model",   "Stepping", "Cores",      "Threads",
                                  "CacheL1Data", "CacheL1Code", "CacheL2", "CacheL3",  "Hypervisor", "Features"};

// Here 0 is a real value, such as stepping 0, and only a negative number gives an empty text;
// Count and Kb treat 0 as unknown too.
std::string Number(int value) { return value >= 0 ? std::to_string(value) : std::string(); }
std::string Count(int value) { return value > 0 ? std::to_string(value) : std::string(); }
std::string Kb(int value) { return value > 0 ? std::to_string(value) + " KB" : std::string(); }

}  // namespace

bool IsCpuFactItem(const char* item) {
    if (!item) return false;
    for (const char* name : kItems)
        if (std::strcmp(item, name) == 0) return true;
    return false;
}

std::string CpuFactItem(const CpuFacts& facts, const char* item) {
    if (!item) return std::string();
    std::string out;
    if (std::strcmp(item, "Brand") == 0) out = facts.brand;
    else if (std::strcmp(item, "Family") == 0) out = Number(facts.family);
    else if (std::strcmp(item, "Model") == 0) out = Number(facts.model);
    else if (std::strcmp(item, "Stepping") == 0) out = Number(facts.stepping);
    else if (std::strcmp(item, "Cores") == 0) out = Count(facts.cores);
    else if (std::strcmp(item, "Threads") == 0) out = Count(facts.threads);
    else if (std::strcmp(item, "CacheL1Data") == 0) out = Kb(facts.l1dKb);
    else if (std::strcmp(item, "CacheL1Code") == 0) out = Kb(facts.l1iKb);
    else if (std::strcmp(item, "CacheL2") == 0) out = Kb(facts.l2Kb);
    else if (std::strcmp(item, "CacheL3") == 0) out = Kb(facts.l3Kb);
    else if (std::strcmp(item, "Hypervisor") == 0) out = facts.hypervisor;
    else if (std::strcmp(item, "Features") == 0) out = facts.features;
    // The present items stay below this limit: all 23 feature names with their spaces take 122
    // characters, and the brand has at most 48. A much longer flag table would be cut here,
    // possibly within a name.
    if (out.size() > 255) out.resize(255);
    return out;
}

}  // namespace fnd::cpu
