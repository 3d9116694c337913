// The processor record over register dumps of real processors, against an independent
// decoder's cache sizes.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cpu/cpuid_record.h"
#include "cpu/identify.h"
#include "sim/fake_processor.h"

namespace fnd::cpu {
namespace {

// A file that cannot be opened gives an empty string, not an error, so callers have to check for
// it where it matters.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// "field: value" lines of the first processor of an expected decode.
std::map<std::string, std::string> ReadExpected(const std::string& path) {
    std::map<std::string, std::string> fields;
    std::istringstream in(ReadFile(path));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto colon = line.find(": ");
        if (colon == std::string::npos) continue;
        // emplace does not overwrite an existing field. When the decode repeats the fields for
        // further processors, the values of the first one stay.
        fields.emplace(line.substr(0, colon), line.substr(colon + 2));
    }
    return fields;
}

// Lists the dump names without their directory. A directory that cannot be opened gives an empty
// list, which the caller has to reject.
std::vector<std::string> Dumps(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            // The length test also keeps size() - 6 from wrapping around on shorter names, such as
            // the entry for the directory itself.
            if (name.size() > 6 && name.compare(name.size() - 6, 6, ".cpuid") == 0) names.push_back(name);
        }
        closedir(d);
    }
    // readdir gives no fixed order, so sorting keeps the sequence of failures the same on every
    // machine.
    std::sort(names.begin(), names.end());
    return names;
}

// Gives -1 when the text does not match, which keeps an empty cache text apart from "0KB unified"
// with its 0. The pattern must hold exactly one %d, since only one address is passed.
int KbOf(const std::string& text, const char* pattern) {
    int kb = -1;
    std::sscanf(text.c_str(), pattern, &kb);
    return kb;
}

std::string DumpDir() { return std::string(FND_TESTDATA_DIR) + "/cpuid"; }

// Where both decoders know a size, they agree: the second-level size from leaf 2 descriptors
// (Intel) or leaf 0x80000006 (AMD), the first-level data size, and AMD's first-level code size.
TEST(ProcessorRecordOnRealDumps, CacheSizesAgreeWithTheIndependentDecoder) {
    const std::vector<std::string> names = Dumps(DumpDir());
    // Without this check a missing directory would leave the loop empty. ASSERT stops here, with a
    // message that says which files are needed.
    ASSERT_FALSE(names.empty()) << "the CPUID dumps are missing: " << DumpDir() << " (tests/data belongs to the checkout)";
    int compared = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        fake::FakeProcessor p;
        ASSERT_TRUE(p.LoadDump(ReadFile(DumpDir() + "/" + name)));
        const std::string base = name.substr(0, name.size() - 6);
        const auto expected = ReadExpected(DumpDir() + "/expected/" + base + ".libcpuid.txt");
        // A decode that lacks one of these fields is skipped, as is one whose file is missing.
        // This also protects the at() calls below, which throw for an absent field.
        if (!expected.count("l2-cache") || !expected.count("l1d-cache") || !expected.count("l1i-cache")) continue;
        const CpuIdRecord record = BuildCpuIdRecord(&p);
        const std::string l1 = CpuInfoItem(record, &p, "L1Cache");
        const std::string l2 = CpuInfoItem(record, &p, "L2Cache");
        const int l2Kb = KbOf(l2, "%dKB unified");
        const int wantL2 = std::stoi(expected.at("l2-cache"));
        // The record reports 64 KB for signature 0x630, whose leaf 0x80000006 says 1 KB.
        if (l2Kb > 0 && wantL2 > 0 && base != "amd_k7_amd-duron-spitfire") {
            EXPECT_EQ(l2Kb, wantL2) << l2;
            // Counts real comparisons only, so that the check at the end can tell whether the loop
            // tested anything.
            ++compared;
        }
        int codeKb = -1, dataKb = -1;
        // Both numbers must be read. An empty L1 text gives no match, and the dump is then left
        // out of the first-level comparison.
        if (std::sscanf(l1.c_str(), "%dKB code, %dKB data", &codeKb, &dataKb) == 2) {
            const int wantData = std::stoi(expected.at("l1d-cache"));
            // Zero or less means that one of the decoders does not know the size, which is no
            // disagreement.
            if (dataKb > 0 && wantData > 0) {
                EXPECT_EQ(dataKb, wantData) << l1;
                ++compared;
            }
            const int wantCode = std::stoi(expected.at("l1i-cache"));
            // The code size is compared for AMD only, where leaf 0x80000005 states it directly.
            // Intel descriptors may give none, and the text then says 0KB code. There is no test
            // for codeKb above 0, so an AMD record without a code size fails here.
            if (record.VendorNumber() == 2 && wantCode > 0) {
                EXPECT_EQ(codeKb, wantCode) << l1;
                ++compared;
            }
        }
    }
    // With all the skips above, every dump could be passed over without a single comparison. This
    // makes such a run fail.
    EXPECT_GT(compared, 0);
}

// Named processors of the corpus through both decoders.
TEST(ProcessorRecordOnRealDumps, NamedProcessors) {
    // The two names are listed separately because the decoders may differ on the same dump: the
    // applebred Duron is "AMD Athlon" to the first and "AMD Duron" to the second.
    struct Case {
        const char* dump;
        const char* cpuDesc;
        const char* fullName;
    } cases[] = {
        {"amd_k6_amd-k6-2-chomper", "AMD K6-2 with MultiMedia Extensions", "AMD K6-2"},
        {"amd_k6_amd-k6-iii-sharptooth", "AMD K6-III", "AMD K6-III"},
        {"amd_k7_amd-athlon-xp-2200+", "AMD Athlon", "AMD Athlon XP"},
        {"amd_k7_amd-duron-processor-applebred", "AMD Athlon", "AMD Duron"},
        {"amd_k7_amd-duron-spitfire", "AMD Duron", "AMD Duron"},
        {"intel_ia-32_p6_intel-celeron-coppermine", "Intel Celeron", "Intel Celeron"},
        {"intel_ia-32_p6_intel-pentium-iii-katmai", "Intel Pentium III", "Intel Pentium III"},
        {"intel_ia-32_p6_intel-pentium-ii-dixon", "Mobile Intel Pentium II or Celeron", "Intel Celeron"},
        {"intel_ia-32_netburst_intel-xeon-cpu-2.40ghz", "Intel Xeon", "Intel Xeon"},
        {"intel_ia-32_netburst_mobile-intel-pentium-4-m-cpu", "Mobile Intel Pentium 4", "Intel Pentium 4-M"},
        {"intel_ia-32_netburst_intel-celeron-cpu-1.70ghz", "Intel Celeron", "Intel Celeron"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dump);
        const std::string text = ReadFile(DumpDir() + "/" + c.dump + ".cpuid");
        // ReadFile hides a missing file behind an empty string, so it is caught here with the name
        // of the dump, before the parser sees it.
        ASSERT_FALSE(text.empty()) << "dump " << c.dump << " is missing from " << DumpDir() << " (tests/data belongs to the checkout)";
        fake::FakeProcessor p;
        ASSERT_TRUE(p.LoadDump(text));
        // A dump holds only CPUID registers, so the processor type that Windows would report has
        // to be supplied. 586 is used for all of them.
        EXPECT_EQ(DescribeProcessor(586, ReadCpuidSnapshot(&p)).name, c.cpuDesc);
        EXPECT_EQ(CpuInfoItem(BuildCpuIdRecord(&p), &p, "FullName"), c.fullName);
    }
}

}  // namespace
}  // namespace fnd::cpu
