// The cpu object's members over a simulated machine: clock sources and measurement, processor
// count, caches, the integer benchmark's arithmetic, the once-per-process record and the load.
#include <gtest/gtest.h>

#include <algorithm>

#include "cpu/clock.h"
#include "cpu/cpu.h"
#include "unit/cpu/cpu_machine.h"

namespace fnd::cpu {
namespace {

using test::CpuMachine;

// Each test scripts a simulated machine, puts a probe kit and cpu object over it, and checks both
// the answer and the traces the call left: sleeps, divide loops, counter reads, priority changes,
// open registry keys. The traces show which source was used, as two sources could give the same
// number. The machine is held by reference, so it has to outlive the object. Firmware answers come
// from the scripted lookup, and a test can change them between calls.
struct Object {
    explicit Object(CpuMachine& m) : kit(m.machine), cpu(kit, &test::ScriptedLookup) {}
    // The kit stands before the probe because members are initialised in declaration order and the
    // probe's constructor is handed the kit.
    ProbeKit kit;
    CpuProbe cpu;
};

TEST(MeasureMhz, TimeStampCounterOverThreeSeconds) {
    CpuMachine m;
    // 9,000,000,000 counts over the 3 s wait are 3000 counts per microsecond.
    m.GiveTsc(9000000000ull);  // 3000 MHz
    Object o(m);
    EXPECT_EQ(MeasureMhz(o.kit, 5), 3000);
    EXPECT_EQ(m.Waits(), std::vector<std::uint32_t>{3000});
    EXPECT_TRUE(m.processor.divideLoops.empty());
}

// 285,000,000 counts in 3 s give 95 MHz, which is under the limit, so the result has to come from
// the loop. At 450 MHz a run of 8000 passes x 14 divisions x 38 cycles takes about 9.46 ms. The
// waits show the order: the full 3000 ms for the counter first, then one wait of 20 ms for each of
// the three runs.
TEST(MeasureMhz, ACounterBelow100MhzIsDiscardedAndTheDivideLoopDecides) {
    CpuMachine m;
    m.GiveTsc(285000000ull);  // 95 MHz
    m.DivideAt(450.0, 38);
    Object o(m);
    EXPECT_EQ(MeasureMhz(o.kit, 5), 450);
    EXPECT_EQ(m.processor.divideLoops, (std::vector<std::uint32_t>{8000, 8000, 8000}));
    EXPECT_EQ(m.Waits(), (std::vector<std::uint32_t>{3000, 20, 20, 20}));
}

// The simulated time is derived from the same table row the measurement uses, so cycles and passes
// cancel out and every class has to arrive at 300 MHz. What the test pins is that the row is
// chosen by class and that its pass count reaches the loop three times.
TEST(MeasureMhz, DivideLoopOfEveryProcessorClass) {
    for (std::int32_t processorClass = 1; processorClass <= 11; ++processorClass) {
        SCOPED_TRACE(processorClass);
        CpuMachine m;
        const DivideLoopRow row = kDivideLoopTable[processorClass];
        m.DivideAt(300.0, row.cyclesPerDivision);
        Object o(m);
        EXPECT_EQ(MeasureMhz(o.kit, processorClass), 300);
        EXPECT_EQ(m.processor.divideLoops, std::vector<std::uint32_t>(3, row.passes));
        // Each timed run is at time-critical priority and back to normal afterwards.
        EXPECT_EQ(std::count(m.threads.changes.begin(), m.threads.changes.end(), 15), 3);
        // Leaving the thread at time-critical priority would starve the rest of the process, so
        // the final state is checked as well as the changes.
        EXPECT_EQ(m.threads.priority, 0);
    }
}

TEST(MeasureMhz, TheFastestOfThreeRunsCounts) {
    CpuMachine m;
    // The fastest run is in the middle, so code that kept the first or the last run would fail.
    const double runs[] = {0.011, 0.009, 0.010};
    int run = 0;
    m.processor.onDivideLoop = [&](std::uint32_t) { m.time.Advance(runs[run++]); };
    Object o(m);
    // 38 cycles x 14 x 8000 passes in 9 ms: 472.9 MHz, no bus step within 1 %. The first run
    // would give 387, the last 426.
    EXPECT_EQ(MeasureMhz(o.kit, 5), 473);
}

// Class 0 has no usable row, so the loop must not even start. The second half keeps the same kit
// but removes CPUID and passes class 2, which shows that the loop works without CPUID once the
// class is known.
TEST(MeasureMhz, WithoutCounterOrProcessorClassTheAnswerIsZero) {
    CpuMachine m;
    Object o(m);
    EXPECT_EQ(MeasureMhz(o.kit, 0), 0);
    EXPECT_TRUE(m.processor.divideLoops.empty());
    m.processor.hasCpuid = false;  // no CPUID: no counter either
    m.DivideAt(100.0, 40);
    EXPECT_EQ(MeasureMhz(o.kit, 2), 100);
}

// The sources have distinct values: firmware 1400 or 733, registry 2596, measurement 3000. The
// result therefore names its source. The lower limit is exclusive: a registry value of 10 falls
// through to measuring, while 11 is returned.
TEST(ClockFrequency, SourceOrder) {
    struct Case {
        const char* label;
        bool nt;
        const char* smbios;          // "Current Speed (MHz)", null for none
        bool registryMhz;
        std::uint32_t mhz;           // the registry's "~MHz"
        std::int16_t expected;
        bool measures;
    } cases[] = {
        {"the firmware answers first", true, "1400", true, 2596, 1400, false},
        {"firmware text with a unit", false, "733 MHz", false, 0, 733, false},
        {"firmware 0 and no registry value: measure", true, "0", false, 0, 3000, true},
        {"no firmware field on NT: the registry", true, nullptr, true, 2596, 2596, false},
        {"the registry is not read on 95/98/Me", false, nullptr, true, 2596, 3000, true},
        {"10 MHz or less is not plausible", true, nullptr, true, 10, 3000, true},
        {"11 MHz is taken", true, nullptr, true, 11, 11, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CpuMachine m(c.nt);
        // The counter is always available, so a case that should not measure fails on the read
        // count if it does.
        m.GiveTsc(9000000000ull);
        if (c.smbios) m.Answer("Processor", 1, "Current Speed (MHz)", c.smbios);
        if (c.registryMhz) m.RegistryMhz(c.mhz);
        Object o(m);
        EXPECT_EQ(o.cpu.ClockFrequency(), c.expected);
        EXPECT_EQ(m.processor.tscReads > 0, c.measures);
        // Each key opened on the way to an answer must be closed again, including when its value
        // is rejected.
        EXPECT_EQ(m.registry.OpenKeys(), 0);
    }
}

// The firmware answer of 1400 is there to be ignored. Without a time-stamp counter the measurement
// depends on the processor class, which CPUDesc stores in the object as a side effect. Calling it
// first is therefore a precondition, and until then the result is 0.
TEST(ClockFrequency, TestClockFrequencyAlwaysMeasuresAndNeedsCpuDescWithoutCounter) {
    CpuMachine m;
    m.Answer("Processor", 1, "Current Speed (MHz)", "1400");
    m.DivideAt(350.0, 38);  // a Pentium II model 5 at 350 MHz: class 5
    Object o(m);
    EXPECT_EQ(o.cpu.TestClockFrequency(), 0);  // CPUDesc not read yet
    EXPECT_EQ(o.cpu.CPUDesc(), "Intel Pentium II with MMX");
    EXPECT_EQ(o.cpu.processorClass(), 5);
    EXPECT_EQ(o.cpu.TestClockFrequency(), 350);
    // Another object has its own processor class.
    Object fresh(m);
    EXPECT_EQ(fresh.cpu.TestClockFrequency(), 0);
}

TEST(ClockFrequency, ExternalClockAndBadTsc) {
    CpuMachine m;
    Object o(m);
    EXPECT_EQ(o.cpu.ExternalClock(), 0);
    // The answer is added after the first call returned 0, so the second call shows that the empty
    // result was not kept.
    m.Answer("Processor", 1, "External Clock (MHz)", "133 MHz");
    EXPECT_EQ(o.cpu.ExternalClock(), 133);
    EXPECT_EQ(o.cpu.BadTsc(), 0);
}

// The source that must not be used mostly holds a contradicting value, such as firmware 1400
// beside registry 1000 on NT. Neither family falls back to the other's source, and the limit is
// exclusive: 1000 is not fast, 1001 is.
TEST(IsFastProcessor, RegistryOnNtFirmwareOn9x) {
    struct Case {
        const char* label;
        bool nt;
        const char* smbios;
        std::uint32_t registryMhz;  // 0: no value
        bool expected;
    } cases[] = {
        {"NT, registry above 1000", true, "800", 1400, true},
        {"NT, registry 1000", true, "1400", 1000, false},
        {"NT without the value", true, "1400", 0, false},
        {"98, firmware above 1000", false, "1001 MHz", 800, true},
        {"98, firmware 1000", false, "1000", 1400, false},
        {"98 without the field", false, nullptr, 1400, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CpuMachine m(c.nt);
        if (c.smbios) m.Answer("Processor", 1, "Current Speed (MHz)", c.smbios);
        if (c.registryMhz) m.RegistryMhz(c.registryMhz);
        ProbeKit kit(m.machine);
        EXPECT_EQ(IsFastProcessor(kit, &test::ScriptedLookup), c.expected);
        // The check must stay cheap: no divide loop and no counter read, even when the source has
        // no value and the answer is false.
        EXPECT_TRUE(m.processor.divideLoops.empty());
        EXPECT_EQ(m.processor.tscReads, 0);
    }
}

// GetSystemInfo reports 4, a number no firmware case reaches, so a result of 4 means the firmware
// count was zero or was not consulted.
TEST(NCpus, FirmwareStatusesOn9xOtherwiseGetSystemInfo) {
    struct Case {
        const char* label;
        bool nt;
        std::vector<const char*> statuses;
        std::int16_t expected;
    } cases[] = {
        {"one enabled, one disabled by the user", false, {"Populated, Enabled", "Populated, Disabled By User"}, 1},
        {"two enabled", false, {"Populated, Enabled", "Populated, Enabled"}, 2},
        {"no firmware data", false, {}, 4},
        {"none enabled", false, {"Unpopulated", "Populated, Disabled By BIOS"}, 4},
        {"the count stops at the first empty answer", false, {"Populated, Enabled", "", "Populated, Enabled"}, 1},
        {"exact comparison", false, {"populated, enabled"}, 4},
        {"NT reads GetSystemInfo", true, {"Populated, Enabled"}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CpuMachine m(c.nt);
        m.system.info.dwNumberOfProcessors = 4;
        for (std::size_t i = 0; i < c.statuses.size(); ++i)
            m.Answer("Processor", static_cast<int>(i + 1), "Status", c.statuses[i]);
        Object o(m);
        EXPECT_EQ(o.cpu.nCPUs(), c.expected);
    }
}

// The configuration text only decides the sign: a disabled cache is reported as its negative size,
// and a missing text counts as enabled. Megabytes are turned into kilobytes, 2 x 1024 = 2048. The
// result has 16 bits, so 40000 becomes 40000 - 65536 = -25536.
TEST(CacheSize, InstalledSizeAndConfiguration) {
    struct Case {
        const char* label;
        const char* installed;      // null: no answer
        const char* configuration;  // null: no answer
        std::int16_t expected;
    } cases[] = {
        {"512 KB enabled", "512 KB", "Enabled, Not Socketed, Level 2, Write Back", 512},
        {"no configuration text", "512 KB", nullptr, 512},
        {"none installed", "None Installed", "Enabled, Not Socketed, Level 1", 0},
        {"megabytes", "2 MB", "Enabled, Level 2", 2048},
        {"disabled", "512 KB", "Disabled, Not Socketed, Level 2, Write Back", -512},
        {"no installed size", nullptr, "Enabled", 0},
        {"too large for 16 bits wraps", "40000 KB", "Enabled", static_cast<std::int16_t>(40000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CpuMachine m;
        // Both records get the same texts, so one expected value serves for both levels.
        for (int instance : {1, 2}) {
            if (c.installed) m.Answer("Cache", instance, "Installed Size", c.installed);
            if (c.configuration) m.Answer("Cache", instance, "Cache Configuration", c.configuration);
        }
        Object o(m);
        EXPECT_EQ(o.cpu.L1Cache(), c.expected);
        EXPECT_EQ(o.cpu.L2Cache(), c.expected);
    }
}

TEST(CacheSize, InstanceOneAndTwoAreTheFirstAndSecondCacheRecords) {
    CpuMachine m;
    m.Answer("Cache", 1, "Installed Size", "32 KB");
    m.Answer("Cache", 2, "Installed Size", "256 KB");
    Object o(m);
    EXPECT_EQ(o.cpu.L1Cache(), 32);
    EXPECT_EQ(o.cpu.L2Cache(), 256);
}

// A timed routine that takes `seconds[i]` of simulated time on its i-th call.
struct ScriptedRuns {
    CpuMachine* m;
    std::vector<double> seconds;
    int calls = 0;
    // The routine is a plain function pointer with a context, so the object comes in as a void
    // pointer. Calls beyond the end of the list repeat its last entry, which means the list must
    // not be empty.
    static void Run(void* context) {
        auto* self = static_cast<ScriptedRuns*>(context);
        const std::size_t i = static_cast<std::size_t>(self->calls++);
        self->m->time.Advance(i < self->seconds.size() ? self->seconds[i] : self->seconds.back());
    }
};

// The first run decides the number of runs: below one second there are ten in all, otherwise it
// stays at one. The score is 2000 divided by the mean time of a run. For {0.5, 2.0} the total is
// 0.5 + 9 x 2.0 = 18.5 s, the mean 1.85 s. A total of zero gives score 0 instead of a division by
// zero.
TEST(IntSpeed, ScoreAndTestTime) {
    struct Case {
        const char* label;
        std::vector<double> runs;
        int expectedCalls;
        double testTime;
        float score;
    } cases[] = {
        {"runs of 0.25 s: ten runs", {0.25}, 10, 2.5, 8000.0f},
        {"a first run of 1.6 s: one run", {1.6}, 1, 1.6, 1250.0f},
        {"exactly one second: one run", {1.0}, 1, 1.0, 2000.0f},
        {"a fast first run decides ten runs", {0.5, 2.0}, 10, 18.5, 2000.0f / 1.85f},
        {"no measurable time", {0.0}, 10, 0.0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CpuMachine m;
        Object o(m);
        EXPECT_EQ(o.cpu.TestTime(), 0.0);
        ScriptedRuns runs{&m, c.runs};
        o.cpu.SetIntSpeedRoutine(&ScriptedRuns::Run, &runs);
        EXPECT_FLOAT_EQ(o.cpu.IntSpeed(), c.score);
        EXPECT_EQ(runs.calls, c.expectedCalls);
        // The time passes through a counter with ticks of 0.1 microseconds, so it is compared with
        // a tolerance.
        EXPECT_NEAR(o.cpu.TestTime(), c.testTime, 1e-6);
    }
}

// The record belongs to the process state of the machine, not to the object. The second object
// therefore still reports 512KB after the cache descriptor changed, and only a forgotten process
// state lets 1024KB appear. An unknown name gives an empty text.
TEST(CpuInfo, TheRecordIsBuiltOncePerProcess) {
    CpuMachine m;
    m.processor.Vendor("GenuineIntel", 2).Signature(0x686, 2, 0).Leaf(2, 0x03020101, 0, 0, 0x0C040843);
    Object first(m);
    EXPECT_EQ(first.cpu.CpuInfo("L2Cache"), "512KB unified");
    // Another object of the same process sees the same record, even if the processor changed.
    m.processor.Leaf(2, 0x03020101, 0, 0, 0x0C040844);
    Object second(m);
    EXPECT_EQ(second.cpu.CpuInfo("L2Cache"), "512KB unified");
    EXPECT_EQ(second.cpu.CpuInfo("FullName"), "Intel Pentium III");
    EXPECT_EQ(second.cpu.CpuInfo("Nothing"), "");
    // A new process builds it again.
    m.machine.ForgetProcessState();
    Object third(m);
    EXPECT_EQ(third.cpu.CpuInfo("L2Cache"), "1024KB unified");
}

TEST(CpuLoad, FamilyChoosesThePath) {
    CpuMachine nt(true);
    Object onNt(nt);
    EXPECT_EQ(onNt.cpu.CpuLoad(), -4);  // no pdh.dll
    // The library is added after the failed call on the same object, so the failure must not be
    // remembered.
    nt.libraries.AddModule("pdh.dll", fake::PdhExports());
    nt.pdh.counterValue = 42;
    EXPECT_EQ(onNt.cpu.CpuLoad(), 42);

    CpuMachine win98(false);
    // The library is present here on purpose: zero load calls then prove that this family does not
    // try it, rather than that it was missing.
    win98.libraries.AddModule("pdh.dll", fake::PdhExports());
    Object on98(win98);
    EXPECT_EQ(on98.cpu.CpuLoad(), 0);  // no statistics keys; PDH is not used
    EXPECT_EQ(win98.libraries.loadCalls, 0);
}

}  // namespace
}  // namespace fnd::cpu
