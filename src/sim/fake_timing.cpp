#include "sim/fake_timing.h"

namespace fnd::fake {

namespace {

constexpr std::int64_t kTicksPerDay = 864000000000;  // 100-ns units
constexpr std::int64_t kDaysFrom1601To1970 = 134774;

// Days since 1 January 1970 of a calendar date, and back (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t* y, unsigned* m, unsigned* d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = static_cast<std::int64_t>(yoe) + era * 400 + (*m <= 2);
}

std::uint64_t Ticks(const platform::FileTime& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

platform::FileTime FromTicks(std::uint64_t ticks) {
    platform::FileTime t;
    t.dwLowDateTime = static_cast<std::uint32_t>(ticks);
    t.dwHighDateTime = static_cast<std::uint32_t>(ticks >> 32);
    return t;
}

}  // namespace

void FakeTiming::Advance(double seconds) { nowNs_ += static_cast<std::uint64_t>(seconds * 1e9 + 0.5); }

std::uint64_t FakeTiming::CounterNow() const {
#if defined(__SIZEOF_INT128__)
    const unsigned __int128 counts = static_cast<unsigned __int128>(nowNs_) * frequency / 1000000000u;
#else
    // Without 128-bit numbers (32-bit builds): whole seconds and the rest apart, the same
    // result for every counter frequency below 18 GHz.
    const std::uint64_t counts = nowNs_ / 1000000000u * frequency + nowNs_ % 1000000000u * frequency / 1000000000u;
#endif
    return counterStart + static_cast<std::uint64_t>(counts) + extraCounts_;
}

bool FakeTiming::QueryPerformanceFrequency(std::uint64_t* out) {
    *out = hasCounter ? frequency : 0;
    return hasCounter;
}

bool FakeTiming::QueryPerformanceCounter(std::uint64_t* count) {
    if (onReading) onReading();
    ++counterReadings;
    if (!hasCounter) {
        *count = 0;
        return false;
    }
    *count = CounterNow();
    extraCounts_ += countsPerReading;
    return true;
}

long FakeTiming::Clock() {
    if (onReading) onReading();
    ++clockReadings;
    const std::uint64_t ms = nowNs_ / 1000000u;
    const std::uint64_t step = clockStepMs ? clockStepMs : 1;
    return clockStart + static_cast<long>(ms / step * step);
}

std::uint32_t FakeTiming::GetTickCount() {
    if (onReading) onReading();
    const std::uint64_t ms = nowNs_ / 1000000u;
    const std::uint64_t step = tickStepMs ? tickStepMs : 1;
    return tickStart + static_cast<std::uint32_t>(ms / step * step);
}

void FakeTiming::Sleep(std::uint32_t ms) {
    sleeps.push_back(ms);
    AdvanceMs(ms);
}

bool FakeTiming::FileTimeToLocalFileTime(const platform::FileTime& utc, platform::FileTime* local) {
    if (localConversionFails) return false;
    *local = FromTicks(Ticks(utc) + static_cast<std::uint64_t>(localOffset));
    return true;
}

bool FakeTiming::FileTimeToSystemTime(const platform::FileTime& time, platform::SystemTime* out) {
    const std::uint64_t ticks = Ticks(time);
    if (ticks >= 0x8000000000000000ull) return false;
    const std::int64_t days = static_cast<std::int64_t>(ticks / kTicksPerDay);
    std::uint64_t rest = ticks % kTicksPerDay;
    std::int64_t y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(days - kDaysFrom1601To1970, &y, &m, &d);
    out->wYear = static_cast<std::uint16_t>(y);
    out->wMonth = static_cast<std::uint16_t>(m);
    out->wDay = static_cast<std::uint16_t>(d);
    out->wDayOfWeek = static_cast<std::uint16_t>((days + 1) % 7);  // 1 January 1601 was a Monday
    out->wHour = static_cast<std::uint16_t>(rest / 36000000000ull);
    rest %= 36000000000ull;
    out->wMinute = static_cast<std::uint16_t>(rest / 600000000ull);
    rest %= 600000000ull;
    out->wSecond = static_cast<std::uint16_t>(rest / 10000000ull);
    rest %= 10000000ull;
    out->wMilliseconds = static_cast<std::uint16_t>(rest / 10000ull);
    return true;
}

platform::FileTime MakeFileTime(int year, int month, int day, int hour, int minute, int second, int milliseconds) {
    const std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                              kDaysFrom1601To1970;
    const std::int64_t ticks = days * kTicksPerDay +
                               ((hour * 3600LL + minute * 60LL + second) * 1000LL + milliseconds) * 10000LL;
    return FromTicks(static_cast<std::uint64_t>(ticks));
}

bool FakeThreads::SetCurrentThreadPriority(int p) {
    changes.push_back(p);
    if (setFails) return false;
    priority = p;
    return true;
}

}  // namespace fnd::fake
