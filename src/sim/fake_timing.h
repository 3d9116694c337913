// Simulated time: a precision counter, the C runtime clock and the tick count all driven by one
// simulated clock that only moves when a test (or Sleep) moves it; and the calling thread's
// priority with a record of every change.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/threads.h"
#include "platform/timing.h"

namespace fnd::fake {

class FakeTiming : public platform::Timing {
public:
    // The precision counter.
    bool hasCounter = true;
    std::uint64_t frequency = 3579545;
    std::uint64_t counterStart = 0;     // the counter's value at simulated time 0
    std::uint64_t countsPerReading = 0;  // what one reading costs (the counter moves on after it)

    // The coarse clocks count milliseconds and move in steps of this many.
    long clockStart = 0;
    std::uint32_t clockStepMs = 1;
    std::uint32_t tickStart = 0;
    std::uint32_t tickStepMs = 1;

    // Local time = UTC + this (100-ns units); FileTimeToLocalFileTime can be made to fail.
    std::int64_t localOffset = 0;
    bool localConversionFails = false;

    // Called at every counter, clock or tick reading, before the value is taken.
    std::function<void()> onReading;

    // Moves simulated time on.
    void Advance(double seconds);
    void AdvanceMs(std::uint64_t ms) { nowNs_ += ms * 1000000u; }
    void AdvanceNs(std::uint64_t ns) { nowNs_ += ns; }
    // Moves only the precision counter on.
    void AdvanceCounts(std::uint64_t counts) { extraCounts_ += counts; }
    std::uint64_t NowNs() const { return nowNs_; }

    // What was asked.
    std::vector<std::uint32_t> sleeps;
    int counterReadings = 0;
    int clockReadings = 0;

    bool QueryPerformanceFrequency(std::uint64_t* out) override;
    bool QueryPerformanceCounter(std::uint64_t* count) override;
    long Clock() override;
    std::uint32_t GetTickCount() override;
    void Sleep(std::uint32_t ms) override;
    bool FileTimeToLocalFileTime(const platform::FileTime& utc, platform::FileTime* local) override;
    bool FileTimeToSystemTime(const platform::FileTime& time, platform::SystemTime* out) override;

    // The counter's value now, without a reading.
    std::uint64_t CounterNow() const;

private:
    std::uint64_t nowNs_ = 0;
    std::uint64_t extraCounts_ = 0;
};

// FILETIME from calendar parts (no time zone), for tests.
platform::FileTime MakeFileTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                int milliseconds = 0);

class FakeThreads : public platform::Threads {
public:
    int priority = platform::kThreadPriorityNormal;
    bool setFails = false;
    std::vector<int> changes;  // every priority asked for, in order

    bool SetCurrentThreadPriority(int p) override;
    int GetCurrentThreadPriority() override { return priority; }
};

}  // namespace fnd::fake
