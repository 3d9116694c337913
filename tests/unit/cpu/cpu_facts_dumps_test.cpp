// The processor facts (family, model, stepping, cores, threads, caches, flags) over every
// register dump of real processors, against libcpuid's decode of the same dump. One case per
// dump, named after it.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cpu/cpu_facts.h"
#include "sim/fake_processor.h"

namespace fnd::cpu {
namespace {

std::string DumpDir() { return std::string(FND_TESTDATA_DIR) + "/cpuid"; }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> DumpNames() {
    std::vector<std::string> names;
    if (DIR* d = opendir(DumpDir().c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() > 6 && name.compare(name.size() - 6, 6, ".cpuid") == 0)
                names.push_back(name.substr(0, name.size() - 6));
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The first processor's "field: value" lines (the decode repeats them per core type).
std::map<std::string, std::string> Expected(const std::string& base) {
    std::map<std::string, std::string> fields;
    std::istringstream in(ReadFile(DumpDir() + "/expected/" + base + ".libcpuid.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto colon = line.find(": ");
        if (colon == std::string::npos) continue;
        fields.emplace(line.substr(0, colon), line.substr(colon + 2));
    }
    return fields;
}

// libcpuid's number for a field; -1 when absent.
int ExpectedNumber(const std::map<std::string, std::string>& fields, const char* name) {
    const auto it = fields.find(name);
    if (it == fields.end()) return -1;
    try {
        return std::stoi(it->second);
    } catch (...) {
        return -1;
    }
}

std::set<std::string> Words(const std::string& text) {
    std::set<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word) words.insert(word);
    return words;
}

const char* const kListedFlags[] = {"sse",    "sse2",   "pni",  "ssse3", "sse4_1", "sse4_2", "popcnt", "aes",
                                    "pclmul", "avx",    "fma3", "f16c",  "avx2",   "bmi1",   "bmi2",   "sha_ni",
                                    "avx512f", "rdrand", "rdseed", "lm",  "nx",     "vmx",    "svm"};

// Machines of more than one processor ("-dual", "-quad", "-octo" at the end of the name):
// libcpuid counts the cores of one package but the logical processors of the machine.
bool SeveralPackages(const std::string& base) {
    for (const std::string suffix : {"-dual", "-quad", "-octo"})
        if (base.size() > suffix.size() && base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;
    return false;
}

// Dumps whose cores and logical processors libcpuid counts otherwise than the leaves tell,
// and why. The facts follow the leaves.
const std::map<std::string, const char*> kCountsDiffer = {
    {"amd_k10_quad-core-amd-opteron-processor-2344-he", "two packages; the name does not say so"},
    {"intel_ia-32_p6_intel-pentium-iii-cpu-family-1266mhz", "two packages; the name does not say so"},
    {"intel_x86-64_core_intel-xeon-cpu-l5320", "two packages; the name does not say so"},
    {"intel_x86-64_nehalem_intel-xeon-cpu-x5667", "two packages; the name does not say so"},
    {"intel_x86-64_core_intel-xeon-cpu-e7450-quad", "libcpuid's core count is neither the package's nor the machine's"},
    {"intel_x86-64_sandy-bridge_intel-core-i7-2600-cpu", "libcpuid counts threads as cores"},
    {"intel_x86-64_sandy-bridge_intel-core-i7-3770k-cpu", "libcpuid counts threads as cores"},
    {"intel_x86-64_sandy-bridge_intel-core-i7-3960x-cpu", "libcpuid counts threads as cores"},
    {"intel_x86-64_nehalem_intel-core-cpu-q-820", "libcpuid counts threads as cores"},
    {"intel_x86-64_nehalem_intel-core-i5-cpu-650", "libcpuid counts threads as cores"},
    {"intel_x86-64_nehalem_intel-core-i7-cpu-q-720", "libcpuid counts threads as cores"},
    {"intel_x86-64_nehalem_intel-core-i7-cpu-x-990", "libcpuid counts threads as cores"},
    {"intel_x86-64_haswell_intel-core-i7-4500u-cpu", "libcpuid counts threads as cores"},
    {"intel_x86-64_sandy-bridge_intel-celeron-cpu-g1610", "libcpuid counts one core; the part has two"},
    {"intel_x86-64_skylake_intel-core-i9-10900k-cpu", "libcpuid counts 16 threads; the part has 20"},
    {"intel_x86-atom_airmont_spreadtrum-sc9853i-ia", "libcpuid counts one core; the part has eight"},
    {"intel_x86-atom_saltwell_intel-atom-cpu-z2460", "libcpuid counts one thread; the part has two"},
    {"intel_x86-atom_silvermont_genuine-intel-cpu-4000", "libcpuid counts one core; the leaves say four"},
    {"intel_x86-64_skylake_intel-pentium-gold-g5400-cpu",
     "the topology leaf counts the die's four cores, two of which this part has switched off"},
    {"via_isaiah_via-nano-processor", "libcpuid counts two cores; the leaves say one"},
    {"via_isaiah_via-quadcore-l4700", "two dual-core dies; leaf 4 counts eight, libcpuid four"},
    {"amd_zen3_amd-ryzen-7-5800x3d-8-core-processor", "libcpuid counts 48 logical processors; the part has 16"},
    {"amd_zen5_amd-ryzen-ai-7-pro-350-with-radeon-860m", "libcpuid counts the first core type only"},
    {"amd_zen5_amd-ryzen-ai-7-pro-360-with-radeon-880m", "libcpuid counts the first core type only"},
    {"amd_zen5_amd-ryzen-ai-9-hx-370-with-radeon-890m", "libcpuid counts the first core type only"},
};

// Dumps whose cache size libcpuid gives otherwise, and why.
const std::map<std::string, const char*> kCachesDiffer = {
    {"amd_bulldozer_amd-opteron-processor-6274-dual", "two dies in one package; libcpuid adds their L3"},
};

class CpuFactsOnRealDumps : public ::testing::TestWithParam<std::string> {};

TEST_P(CpuFactsOnRealDumps, AgreeWithLibcpuid) {
    const std::string base = GetParam();
    fake::FakeProcessor processor;
    ASSERT_TRUE(processor.LoadDump(ReadFile(DumpDir() + "/" + base + ".cpuid")));
    const CpuFacts facts = DecodeCpuFacts(ReadCpuidLeaves(&processor));
    const auto expected = Expected(base);
    ASSERT_FALSE(expected.empty()) << "no decode beside the dump";

    EXPECT_EQ(facts.family, ExpectedNumber(expected, "extfamily"));
    EXPECT_EQ(facts.model, ExpectedNumber(expected, "extmodel"));
    EXPECT_EQ(facts.stepping, ExpectedNumber(expected, "stepping"));

    // libcpuid counts the cores of the first core type only on a hybrid part; the facts count
    // every core there, which a single processor's leaves do not tell: no core count.
    const int cores = ExpectedNumber(expected, "cores");
    const int logical = ExpectedNumber(expected, "logical");
    if (facts.hybrid) {
        EXPECT_EQ(facts.cores, 0);
        EXPECT_GT(facts.threads, logical);
    } else if (!kCountsDiffer.count(base)) {
        if (cores > 0) {
            EXPECT_EQ(facts.cores, cores) << "cores";
        }
        if (logical > 0 && !SeveralPackages(base)) {
            EXPECT_EQ(facts.threads, logical) << "logical processors";
        } else if (logical > 0) {
            ASSERT_GT(facts.threads, 0);
            EXPECT_EQ(logical % facts.threads, 0) << "logical processors of the machine";
        }
    }

    // Where a dump's processor tells a size, it is libcpuid's; with the deterministic cache
    // leaf it tells every size libcpuid knows. Processors that describe their caches only by
    // leaf 2 descriptors tell no first-level size in the leaves the facts read.
    const bool amdLike = base.rfind("amd_", 0) == 0 || base.rfind("hygon_", 0) == 0;
    const bool deterministic = amdLike ? (processor.subleaves.count({0x8000001Du, 1}) != 0 &&
                                          (processor.leaves[0x80000001u].ecx & (1u << 22)) != 0)
                                       : (processor.leaves[0].eax >= 4 && (processor.leaves[4].eax & 0x1F) != 0);
    const struct {
        const char* field;
        int kb;
    } caches[] = {{"l1d-cache", facts.l1dKb}, {"l1i-cache", facts.l1iKb}, {"l2-cache", facts.l2Kb},
                  {"l3-cache", facts.l3Kb}};
    for (const auto& cache : caches) {
        const int want = ExpectedNumber(expected, cache.field);
        if (want <= 0 || kCachesDiffer.count(base)) continue;
        if (cache.kb > 0 || deterministic) {
            EXPECT_EQ(cache.kb, want) << cache.field;
        }
    }

    // libcpuid names Intel's no-execute bit "xd", and decodes neither it nor VMX on VIA and
    // Zhaoxin processors, whose bits mean the same.
    const std::set<std::string> ours = Words(facts.features);
    std::set<std::string> theirs = Words(expected.count("flags") ? expected.at("flags") : std::string());
    if (theirs.count("xd")) theirs.insert("nx");
    const bool centaurLike = base.rfind("via_", 0) == 0 || base.rfind("zhaoxin_", 0) == 0;
    for (const char* flag : kListedFlags) {
        if (centaurLike && (std::string(flag) == "nx" || std::string(flag) == "vmx")) continue;
        EXPECT_EQ(ours.count(flag), theirs.count(flag)) << "flag " << flag;
    }
}

std::string CaseName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name;
    for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Dumps, CpuFactsOnRealDumps, ::testing::ValuesIn(DumpNames()), CaseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CpuFactsOnRealDumps);

}  // namespace
}  // namespace fnd::cpu
