// Processor load: the PDH path of NT with every sentinel, and the dynamic-data statistics of
// Windows 95/98/Me.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cpu/load.h"
#include "fake/fake_libraries.h"
#include "platform/registry.h"
#include "platform/timing.h"

namespace fnd::cpu {
namespace {

// Sleeps are recorded; nothing else is asked of the clock here.
class SleepRecorder : public platform::Timing {
public:
    std::vector<std::uint32_t> sleeps;
    bool QueryPerformanceFrequency(std::uint64_t*) override { return false; }
    bool QueryPerformanceCounter(std::uint64_t*) override { return false; }
    long Clock() override { return 0; }
    std::uint32_t GetTickCount() override { return 0; }
    void Sleep(std::uint32_t ms) override { sleeps.push_back(ms); }
    bool FileTimeToLocalFileTime(const platform::FileTime&, platform::FileTime*) override { return false; }
    bool FileTimeToSystemTime(const platform::FileTime&, platform::SystemTime*) override { return false; }
};

struct LoadMachine {
    explicit LoadMachine(bool withPdh = true) {
        machine.libraries = &libraries;
        machine.pdh = &pdh;
        machine.timing = &timing;
        if (withPdh) libraries.AddModule("pdh.dll", fake::PdhExports());
    }
    fake::FakeLibraries libraries;
    fake::FakePdh pdh{libraries};
    SleepRecorder timing;
    platform::Machine machine;
};

TEST(CpuLoadNt, SentinelsAndTheLibraryIsReleasedOnEveryPath) {
    struct Case {
        const char* label;
        bool library;
        const char* missingEntry;
        long openStatus, addStatus, formattedStatus;
        std::int32_t expected;
    } cases[] = {
        {"a reading", true, nullptr, 0, 0, 0, 37},
        {"no pdh.dll", false, nullptr, 0, 0, 0, -4},
        {"no PdhOpenQueryA", true, "PdhOpenQueryA", 0, 0, 0, -5},
        {"no PdhAddCounterA", true, "PdhAddCounterA", 0, 0, 0, -5},
        {"no PdhCloseQuery", true, "PdhCloseQuery", 0, 0, 0, -5},
        {"no PdhCollectQueryData", true, "PdhCollectQueryData", 0, 0, 0, -5},
        {"no PdhGetFormattedCounterValue", true, "PdhGetFormattedCounterValue", 0, 0, 0, -5},
        {"PdhOpenQueryA fails", true, nullptr, platform::kPdhInvalidData, 0, 0, -1},
        {"PdhAddCounterA fails", true, nullptr, 0, platform::kPdhCstatusNoCounter, 0, -2},
        {"PdhGetFormattedCounterValue fails", true, nullptr, 0, 0, platform::kPdhInvalidData, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LoadMachine m(c.library);
        if (c.missingEntry) m.libraries.RemoveExport("pdh.dll", c.missingEntry);
        m.pdh.openQueryStatus = c.openStatus;
        m.pdh.addCounterStatus = c.addStatus;
        m.pdh.formattedStatus = c.formattedStatus;
        m.pdh.counterValue = 37;

        EXPECT_EQ(CpuLoadNt(m.machine), c.expected);
        EXPECT_EQ(m.libraries.OpenLoads(), 0) << "pdh.dll stays loaded";
        EXPECT_EQ(m.pdh.openQueries, 0) << "a query stays open";
        EXPECT_FALSE(m.pdh.wrongAddress);
    }
}

TEST(CpuLoadNt, SamplesTheTotalProcessorTimeOverTwoSeconds) {
    LoadMachine m;
    m.pdh.counterValue = 12;
    EXPECT_EQ(CpuLoadNt(m.machine), 12);
    EXPECT_EQ(m.pdh.counterPaths, std::vector<std::string>{"\\Processor(_Total)\\% Processor Time"});
    EXPECT_EQ(m.pdh.collects, 3);
    EXPECT_EQ(m.timing.sleeps, (std::vector<std::uint32_t>{1000, 1000}));
    EXPECT_EQ(m.pdh.formats, std::vector<std::uint32_t>{platform::kPdhFmtLong});
}

// The dynamic-data root with the statistics keys; reads of StatData's "KERNEL\CPUUsage"
// answer successive samples.
class PerfStatsRegistry : public platform::Registry {
public:
    std::map<std::string, std::map<std::string, std::uint32_t>> keys = {
        {"PerfStats\\StatData", {{"KERNEL\\CPUUsage", 0}}},
        {"PerfStats\\StartSrv", {{"KERNEL", 1}}},
        {"PerfStats\\StopSrv", {{"KERNEL", 1}}},
        {"PerfStats\\StartStat", {{"KERNEL\\CPUUsage", 1}}},
    };
    std::vector<std::uint32_t> samples = {12, 34};
    std::vector<std::string> reads;  // "key:value" in order
    int open = 0;

    long RegOpenKeyExA(platform::Handle root, const char* subkey, std::uint32_t, platform::Handle* key) override {
        if (root != platform::kHkeyDynData || !keys.count(subkey)) return platform::kErrorFileNotFound;
        names_.push_back(subkey);
        *key = names_.size();
        ++open;
        return platform::kErrorSuccess;
    }
    long RegQueryValueExA(platform::Handle key, const char* name, std::uint32_t* type, std::uint8_t* data,
                          std::uint32_t* size) override {
        const std::string& keyName = names_.at(key - 1);
        auto& values = keys.at(keyName);
        if (!values.count(name)) return platform::kErrorFileNotFound;
        reads.push_back(keyName + ":" + name);
        if (*size < 4) return platform::kErrorMoreData;
        std::uint32_t value = values[name];
        if (keyName == "PerfStats\\StatData") {
            if (samples.empty()) return platform::kErrorFileNotFound;
            value = samples.front();
            samples.erase(samples.begin());
        }
        if (type) *type = platform::kRegBinary;
        std::memcpy(data, &value, 4);
        *size = 4;
        return platform::kErrorSuccess;
    }
    long RegEnumKeyExA(platform::Handle, std::uint32_t, char*, std::uint32_t*) override {
        return platform::kErrorNoMoreItems;
    }
    long RegEnumValueA(platform::Handle, std::uint32_t, char*, std::uint32_t*, std::uint32_t*, std::uint8_t*,
                       std::uint32_t*) override {
        return platform::kErrorNoMoreItems;
    }
    long RegCloseKey(platform::Handle) override {
        --open;
        return platform::kErrorSuccess;
    }

private:
    std::vector<std::string> names_;
};

TEST(CpuLoad9x, DynamicDataStatistics) {
    struct Case {
        const char* label;
        const char* missingKey;
        const char* missingValueKey;  // key whose value is removed
        std::vector<std::uint32_t> samples;
        std::int32_t expected;
        std::vector<std::string> reads;
        std::vector<std::uint32_t> sleeps;
    } cases[] = {
        {"the second sample", nullptr, nullptr, {12, 34}, 34,
         {"PerfStats\\StartSrv:KERNEL", "PerfStats\\StartStat:KERNEL\\CPUUsage", "PerfStats\\StatData:KERNEL\\CPUUsage",
          "PerfStats\\StatData:KERNEL\\CPUUsage", "PerfStats\\StopSrv:KERNEL"},
         {1000, 1200}},
        {"no StatData key", "PerfStats\\StatData", nullptr, {12, 34}, 0, {"PerfStats\\StopSrv:KERNEL"}, {}},
        {"no StopSrv key", "PerfStats\\StopSrv", nullptr, {12, 34}, 0, {}, {}},
        {"no StartStat key", "PerfStats\\StartStat", nullptr, {12, 34}, 0,
         {"PerfStats\\StartSrv:KERNEL", "PerfStats\\StopSrv:KERNEL"}, {}},
        {"the server does not start", nullptr, "PerfStats\\StartSrv", {12, 34}, 0, {"PerfStats\\StopSrv:KERNEL"}, {}},
        {"the statistic does not start", nullptr, "PerfStats\\StartStat", {12, 34}, 0,
         {"PerfStats\\StartSrv:KERNEL", "PerfStats\\StopSrv:KERNEL"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PerfStatsRegistry registry;
        if (c.missingKey) registry.keys.erase(c.missingKey);
        if (c.missingValueKey) registry.keys.at(c.missingValueKey).clear();
        registry.samples = c.samples;
        SleepRecorder timing;
        platform::Machine machine;
        machine.registry = &registry;
        machine.timing = &timing;

        EXPECT_EQ(CpuLoad9x(machine), c.expected);
        EXPECT_EQ(registry.reads, c.reads);
        EXPECT_EQ(timing.sleeps, c.sleeps);
        EXPECT_EQ(registry.open, 0) << "a statistics key stays open";
    }
}

}  // namespace
}  // namespace fnd::cpu
