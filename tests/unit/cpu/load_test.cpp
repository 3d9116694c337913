// Processor load: the PDH path of NT with every sentinel, and the dynamic-data statistics of
// Windows 95/98/Me.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cpu/load.h"
#include "sim/fake_machine.h"
#include "platform/registry.h"

namespace fnd::cpu {
namespace {

// The simulated machine with pdh.dll (or without it).
struct LoadMachine {
    // Without the module the load of pdh.dll fails, which is the -4 case. The exports must be
    // added here, before a test removes single ones.
    explicit LoadMachine(bool withPdh = true) {
        if (withPdh) libraries.AddModule("pdh.dll", fake::PdhExports());
    }
    // Declared ahead of the references below, which bind to its parts. A copy of this struct would
    // still refer to the parts of the original machine, so each test makes its own.
    fake::FakeMachine machine;
    fake::FakeLibraries& libraries = machine.fakeLibraries;
    fake::FakePdh& pdh = machine.fakePdh;
    fake::FakeTiming& timing = machine.fakeTiming;
};

// Each failing step has its own negative result: -4 for the library, -5 for any missing entry,
// then -1, -2 and -3 for opening the query, adding the counter and formatting the value. A reading
// is returned as it is, so callers can tell the two apart by the sign.
TEST(CpuLoadNt, SentinelsAndTheLibraryIsReleasedOnEveryPath) {
    struct Case {
        const char* label;
        bool library;
        // Null leaves all exports in place.
        const char* missingEntry;
        // Zero is success. At most one of the three is set per case, so the sentinel names exactly
        // the step that failed.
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
        // Set in the failing cases too: if a failed status were ignored, 37 would come back
        // instead of the sentinel.
        m.pdh.counterValue = 37;

        EXPECT_EQ(CpuLoadNt(m.machine), c.expected);
        // Checked after every outcome, because an early return is where a release is most easily
        // forgotten.
        EXPECT_EQ(m.libraries.OpenLoads(), 0) << "pdh.dll stays loaded";
        // In the case without PdhCloseQuery this also means that no query was opened, as there
        // would be no way to close it. The entries have to be resolved before the first call.
        EXPECT_EQ(m.pdh.openQueries, 0) << "a query stays open";
        EXPECT_FALSE(m.pdh.wrongAddress);
    }
}

// Processor time is a rate, so PDH needs at least two samples to compute it. Three samples with a
// pause of one second in each of the two gaps make up the two seconds, during which the caller is
// blocked.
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
constexpr const char* kPerfStats = R"(REGEDIT4

[HKEY_DYN_DATA\PerfStats\StatData]
"KERNEL\\CPUUsage"=hex:00,00,00,00

[HKEY_DYN_DATA\PerfStats\StartSrv]
"KERNEL"=hex:01,00,00,00

[HKEY_DYN_DATA\PerfStats\StopSrv]
"KERNEL"=hex:01,00,00,00

[HKEY_DYN_DATA\PerfStats\StartStat]
"KERNEL\\CPUUsage"=hex:01,00,00,00
)";

constexpr const char* kDynData = "HKEY_DYN_DATA\\";

// A registry that behaves like live statistics: a hook on every query logs the read and puts the
// next sample in place before the query is answered.
struct PerfStatsMachine {
    PerfStatsMachine() {
        std::string error;
        // EXPECT rather than ASSERT, since ASSERT returns from the function and cannot be used in
        // a constructor.
        EXPECT_TRUE(registry.Import(kPerfStats, &error)) << error;
        registry.onQuery = [this](const std::string& path, const std::string& name) {
            std::uint32_t type = 0;
            std::vector<std::uint8_t> data;
            // A missing value is not logged, so reads lists only queries that found something.
            // That is why the case where the server does not start has no StartSrv entry.
            if (!registry.GetValue(path, name, &type, &data)) return;
            // Relies on every path starting with the root prefix, since it is cut off by length
            // alone.
            const std::string key = path.substr(std::string(kDynData).size());
            reads.push_back(key + ":" + name);
            if (key != "PerfStats\\StatData") return;
            // With no samples left the value disappears, so a further read fails instead of
            // repeating the last sample. The attempt is already in reads by then.
            if (samples.empty()) {
                registry.DeleteValue(path, name);
                return;
            }
            const std::uint32_t v = samples.front();
            samples.erase(samples.begin());
            // Stored as four bytes, lowest first, as the statistics deliver a number: 34 becomes
            // 22 00 00 00.
            registry.SetValue(path, name, platform::kRegBinary,
                              {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)});
        };
    }
    // The hook holds this and the references point into machine, so a copy would go on working
    // with the original.
    PerfStatsMachine(const PerfStatsMachine&) = delete;
    PerfStatsMachine& operator=(const PerfStatsMachine&) = delete;

    // Removes a statistics key, or every value of one.
    void RemoveKey(const std::string& key) { registry.DeleteKey(kDynData + key); }
    // Keeps the key itself, so opening it succeeds and only the query fails. RemoveKey makes the
    // opening fail instead.
    void ClearValues(const std::string& key) {
        for (const std::string& name : registry.ValueNames(kDynData + key)) registry.DeleteValue(kDynData + key, name);
    }

    fake::FakeMachine machine;
    fake::FakeRegistry& registry = machine.fakeRegistry;
    fake::FakeTiming& timing = machine.fakeTiming;
    std::vector<std::uint32_t> samples = {12, 34};
    std::vector<std::string> reads;  // "key:value" in order
};

// Every failure gives 0, the same as an idle processor, so the result alone cannot show where the
// function stopped. The logged reads and sleeps do. Once the StopSrv key is open, its value is
// read on every path, even if the server never started.
TEST(CpuLoad9x, DynamicDataStatistics) {
    struct Case {
        const char* label;
        const char* missingKey;
        const char* missingValueKey;  // key whose value is removed
        std::vector<std::uint32_t> samples;
        std::int32_t expected;
        std::vector<std::string> reads;
        // The pauses happen only when both the server and the statistic have started, so the
        // failing cases return without waiting. The first sample, 12, is read and dropped, and the
        // second, 34, is the result.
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
        PerfStatsMachine m;
        if (c.missingKey) m.RemoveKey(c.missingKey);
        if (c.missingValueKey) m.ClearValues(c.missingValueKey);
        // Replaces the default samples, and must come before the call because the hook takes from
        // this list.
        m.samples = c.samples;

        EXPECT_EQ(CpuLoad9x(m.machine), c.expected);
        EXPECT_EQ(m.reads, c.reads);
        EXPECT_EQ(m.timing.sleeps, c.sleeps);
        EXPECT_EQ(m.registry.OpenKeys(), 0) << "a statistics key stays open";
    }
}

}  // namespace
}  // namespace fnd::cpu
