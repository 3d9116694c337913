// The Windows family test on every simulated version, and the precision timer over a scripted
// counter: calibration, the overhead and shift rules, the coarse clock and the priority.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sim/fake_machine.h"
#include "frame/probe_kit.h"

namespace fnd {
namespace {

using fake::OsProfile;

// Runs ProbeKit against a simulated machine whose Windows version, counter, clock and thread
// priority are set by the test. Version tests pick a profile and read the family flags. Timing
// tests set up the fake timer before the first measurement, because calibration happens once and
// its result is kept in the kit. The timed routine moves simulated time forward itself, so
// expected durations are exact up to the resolution of the clock.
TEST(DetectOs, EveryWindowsVersion) {
    struct Case {
        OsProfile profile;
        bool nt;
        int preWin2000, win2000, winXP;
    } cases[] = {
        {OsProfile::Win95, false, 1, 0, 0},  {OsProfile::Win98, false, 1, 0, 0},   {OsProfile::Win98SE, false, 1, 0, 0},
        {OsProfile::WinMe, false, 1, 0, 0},  {OsProfile::Nt4, true, 1, 0, 0},      {OsProfile::Nt4Sp5, true, 1, 0, 0},
        {OsProfile::Win2000, true, 0, 1, 0}, {OsProfile::WinXP, true, 0, 0, 1},    {OsProfile::Win2003, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fake::ProfileData(c.profile).name);
        fake::FakeMachine m;
        m.fakeVersion.Use(c.profile);
        ProbeKit kit(m);
        EXPECT_EQ(kit.DetectOs(), c.nt);
        EXPECT_EQ(kit.preWin2000, c.preWin2000);
        EXPECT_EQ(kit.win2000, c.win2000);
        EXPECT_EQ(kit.winXP, c.winXP);
    }
}

// DetectOs sets the flag of the version it finds and clears none, so a kit that has seen XP and
// then 2000 reports both. A kit meant for another version has to be a new one.
TEST(DetectOs, FlagsAreOnlyEverSet) {
    fake::FakeMachine m;
    ProbeKit kit(m);
    m.fakeVersion.Use(OsProfile::WinXP);
    kit.DetectOs();
    m.fakeVersion.Use(OsProfile::Win2000);
    kit.DetectOs();
    EXPECT_EQ(kit.winXP, 1);
    EXPECT_EQ(kit.win2000, 1);
}

// The packed version holds the major number in the lowest byte and the minor in the next, so a low
// word of 0x0105 reads as 5.1. The top bit marks the Windows 95 family. Both version calls of a
// profile must agree on all three.
TEST(SimulatedVersions, ExtendedStructureOnlyFromNt4Sp6) {
    for (OsProfile p : fake::AllOsProfiles()) {
        const fake::OsProfileData& d = fake::ProfileData(p);
        SCOPED_TRACE(d.name);
        fake::FakeVersion v(p);
        platform::OsVersionInfo info;
        EXPECT_EQ(v.GetVersionExA(&info, true), d.acceptsExtended);
        ASSERT_TRUE(v.GetVersionExA(&info, false));
        EXPECT_EQ(info.dwMajorVersion, d.getVersion & 0xFF);
        EXPECT_EQ(info.dwMinorVersion, (d.getVersion >> 8) & 0xFF);
        EXPECT_EQ(info.dwPlatformId == platform::kVerPlatformWin32Windows, (d.getVersion & 0x80000000u) != 0);
    }
}

// A test routine that lets simulated time pass.
struct Pause {
    fake::FakeTiming* timing;
    double seconds;
    // Adds raw counts on top of the seconds, for a test that needs an exact counter distance
    // whatever the frequency is.
    std::uint64_t extraCounts = 0;
};
// The context must point to a Pause that outlives the timed call, since the cast cannot check it.
void RunPause(void* context) {
    auto* p = static_cast<Pause*>(context);
    p->timing->Advance(p->seconds);
    p->timing->AdvanceCounts(p->extraCounts);
}

TEST(TimeCall, PrecisionCounter) {
    // Elapsed counts are whole: half a second at 3579545 Hz is 1789772.5 and becomes 1789772,
    // hence the tolerances of about one count. A frequency of 5000000000 exceeds 32 bits and is
    // stored shifted by one as 2500000000. The row starting at 0xFFFFFF00 carries into the high
    // word after 256 counts, so a difference of low words alone would not do.
    struct Case {
        const char* label;
        std::uint64_t frequency;
        std::uint64_t counterStart;
        std::uint64_t countsPerReading;
        double seconds;
        std::int32_t storedShift;
        double expected;
        double tolerance;
    } cases[] = {
        {"half a second", 3579545, 0, 0, 0.5, 0, 0.5, 1.0 / 3579545},
        {"the reading cost is taken off", 3579545, 0, 3, 0.5, 0, 1789772.0 / 3579545, 0},
        {"counter above 2^32 at start", 3579545, 0x123456789ull, 0, 0.25, 0, 0.25, 1.0 / 3579545},
        {"crossing a high word", 3579545, 0xFFFFFF00ull, 0, 0.01, 0, 0.01, 4.0 / 3579545},
        {"frequency above 2^32", 5000000000ull, 0, 0, 0.5, 1, 0.5, 1.0 / 2500000000},
        {"long run at a high frequency", 5000000000ull, 0x7FFFFFFFull, 0, 2.0, 1, 2.0, 8.0 / 5000000000},
        {"ten-megahertz counter", 10000000, 0, 0, 1.5, 0, 1.5, 1e-7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fake::FakeMachine m;
        m.fakeTiming.frequency = c.frequency;
        m.fakeTiming.counterStart = c.counterStart;
        m.fakeTiming.countsPerReading = c.countsPerReading;
        ProbeKit kit(m);
        Pause pause{&m.fakeTiming, c.seconds};
        const double t = kit.TimeCall(&RunPause, &pause);
        EXPECT_NEAR(t, c.expected, c.tolerance);
        EXPECT_EQ(kit.timerMode, 1);
        // In the long run 10000000000 counts pass, which even halved exceed 32 bits, yet
        // timerShift must stay at the value calibration gave it.
        EXPECT_EQ(kit.timerShift, c.storedShift);
        EXPECT_EQ(kit.timerOverhead, static_cast<std::int32_t>(c.countsPerReading));
    }
}

TEST(TimeCall, EdgesOfTheCounterArithmetic) {
    {
        SCOPED_TRACE("quicker than the overhead");
        fake::FakeMachine m;
        m.fakeTiming.countsPerReading = 50;
        ProbeKit kit(m);
        kit.CalibrateTimer();
        EXPECT_EQ(kit.timerOverhead, 50);
        // Dropping the cost after calibration makes the measured distance 0 while 50 is still
        // subtracted; the result must stop at zero and not turn negative.
        m.fakeTiming.countsPerReading = 0;
        Pause none{&m.fakeTiming, 0.0};
        EXPECT_EQ(kit.TimeCall(&RunPause, &none), 0.0);
    }
    {
        SCOPED_TRACE("frequency shifted away");
        fake::FakeMachine m;
        m.fakeTiming.frequency = 3;
        ProbeKit kit(m);
        // Bringing 2^40 counts below 2^32 takes a shift of nine, which turns a frequency of 3 into
        // 0. The result is then 0.0, with no division by it.
        Pause pause{&m.fakeTiming, 0.0, 1ull << 40};
        EXPECT_EQ(kit.TimeCall(&RunPause, &pause), 0.0);
    }
    {
        SCOPED_TRACE("overhead is the smallest sample, starting from 200");
        fake::FakeMachine m;
        // Each sample costs 500, which never beats the starting value, so the overhead stays at
        // 200.
        m.fakeTiming.countsPerReading = 500;
        ProbeKit kit(m);
        kit.CalibrateTimer();
        EXPECT_EQ(kit.timerOverhead, 200);
    }
}

TEST(TimeCall, CalibratesOnceAndYieldsFirst) {
    fake::FakeMachine m;
    ProbeKit kit(m);
    std::vector<std::size_t> sleepsAtReadings;
    // Notes how many sleeps had happened at each reading, which turns the order of Sleep and the
    // first reading into something the test can check.
    m.fakeTiming.onReading = [&] { sleepsAtReadings.push_back(m.fakeTiming.sleeps.size()); };
    Pause pause{&m.fakeTiming, 0.1};
    kit.TimeCall(&RunPause, &pause);
    EXPECT_EQ(m.fakeTiming.counterReadings, 42) << "20 calibration pairs and one timing pair";
    EXPECT_EQ(m.fakeUi.peeks, 1);
    EXPECT_EQ(m.fakeTiming.sleeps, std::vector<std::uint32_t>{0});
    EXPECT_EQ(sleepsAtReadings.front(), 1u) << "Sleep(0) comes before the first reading";
    kit.TimeCall(&RunPause, &pause);
    EXPECT_EQ(m.fakeTiming.counterReadings, 44) << "calibrated only once";
    EXPECT_EQ(m.fakeUi.peeks, 2);
}

// The clock moves in whole steps, so time is lost to rounding down: 255 ms in 10 ms steps reads as
// 250, and 250 ms in 100 ms steps as 200.
TEST(TimeCall, CoarseClockWithoutACounter) {
    struct Case {
        std::uint32_t clockStep;
        double seconds;
        double expected;
    } cases[] = {
        {1, 0.25, 0.25},
        {10, 0.25, 0.25},
        {10, 0.255, 0.25},
        {100, 0.25, 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clockStep << " ms steps, " << c.seconds << " s");
        fake::FakeMachine m;
        m.fakeTiming.hasCounter = false;
        m.fakeTiming.clockStepMs = c.clockStep;
        ProbeKit kit(m);
        Pause pause{&m.fakeTiming, c.seconds};
        EXPECT_NEAR(kit.TimeCall(&RunPause, &pause), c.expected, 1e-12);
        EXPECT_EQ(kit.timerMode, 2);
        EXPECT_EQ(m.fakeTiming.counterReadings, 0) << "no counter readings without a frequency";
    }
}

TEST(TimeCallCritical, TimeCriticalAroundTheReadingsThenNormal) {
    for (bool counter : {true, false}) {
        SCOPED_TRACE(counter ? "precision counter" : "coarse clock");
        fake::FakeMachine m;
        m.fakeTiming.hasCounter = counter;
        m.fakeThreads.priority = 2;  // raised by the caller before
        ProbeKit kit(m);
        // Calibrating beforehand keeps its readings out of the list below, which then holds just
        // the two around the timed routine.
        kit.CalibrateTimer();
        std::vector<int> priorities;
        m.fakeTiming.onReading = [&] { priorities.push_back(m.fakeThreads.priority); };
        struct Seen {
            fake::FakeMachine* m;
            int priority = -99;
        } seen{&m};
        // The routine captures nothing and gets the machine through its context, like RunPause.
        const double t = kit.TimeCallCritical(
            [](void* context) {
                auto* s = static_cast<Seen*>(context);
                s->priority = s->m->fakeThreads.priority;
                s->m->fakeTiming.Advance(0.2);
            },
            &seen);
        EXPECT_NEAR(t, 0.2, 1e-6);
        EXPECT_EQ(seen.priority, platform::kThreadPriorityTimeCritical);
        EXPECT_EQ(priorities, (std::vector<int>{15, 15}));
        // The caller's priority of 2 is not restored: the second change goes to normal, which is
        // 0.
        EXPECT_EQ(m.fakeThreads.changes, (std::vector<int>{15, 0}));
        EXPECT_EQ(m.fakeThreads.priority, platform::kThreadPriorityNormal);
    }

    fake::FakeMachine m;
    ProbeKit kit(m);
    Pause pause{&m.fakeTiming, 0.1};
    kit.TimeCall(&RunPause, &pause);
    EXPECT_TRUE(m.fakeThreads.changes.empty()) << "the plain TimeCall leaves the priority alone";
}

}  // namespace
}  // namespace fnd
