/*
 * Reads registry values by textual path, turns calendar parts into day numbers and measures how
 * long a routine runs. Both registry readers parse the root, open the key for reading, query and
 * close. The date conversions end in DateFromParts, which holds the range checks and the
 * arithmetic. Timing goes through Time, which calibrates on first use and then relies on the
 * stored mode, frequency, shift and overhead.
 */
#include "frame/probe_kit.h"

#include <cstring>

#include "frame/registry.h"
#include "platform/registry.h"
#include "platform/threads.h"
#include "platform/timing.h"
#include "platform/ui.h"
#include "platform/version.h"

namespace fnd {

namespace {

// Days before each month in a common year.
constexpr std::int32_t kCumulativeDays[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// Days from 1 January of year 0 (proleptic) to 30 December 1899.
constexpr std::int32_t kDay0 = 693959;

// The double nearest to 1/86400.
constexpr double kSecondInDays = 1.1574074074074073e-5;

constexpr double kClockUnit = 0.001;  // the coarse clock counts milliseconds

// The number of bits needed to hold v: 0 gives 0, 1 gives 1, 5 gives 3. Shifting a 64-bit value
// right by this count of its high half makes it fit in 32 bits.
std::int32_t SignificantBits(std::uint32_t v) {
    std::int32_t bits = 0;
    while (v) {
        ++bits;
        v >>= 1;
    }
    return bits;
}

std::uint32_t Low(std::uint64_t v) { return static_cast<std::uint32_t>(v); }
std::uint32_t High(std::uint64_t v) { return static_cast<std::uint32_t>(v >> 32); }

// What the calibration times between two counter readings. Called through a volatile pointer so
// the call is really made, as for a test routine.
__attribute__((noinline)) void EmptyRoutine(void*) {}
void (*volatile emptyRoutine)(void*) = &EmptyRoutine;

}  // namespace

// The low byte is the major version and the next byte the minor one, so a low word of 0x0105 reads
// as 5.1 and sets winXP.
bool ProbeKit::DetectOs() {
    const std::uint32_t version = machine_.version->GetVersion();
    const std::uint32_t major = version & 0xFF;
    const std::uint32_t minor = (version >> 8) & 0xFF;
    if (major < 5)
        preWin2000 = 1;
    else if (minor == 0)
        win2000 = 1;
    else if (minor == 1)
        winXP = 1;
    // The top bit of GetVersion's result is clear on the NT platform.
    return (version & 0x80000000u) == 0;
}

bool ProbeKit::ReadRegPath(const char* path, const char* name, void* buffer, std::uint32_t size) {
    // Clearing first means a bad path or a key that does not open leaves zeros in the buffer.
    if (buffer && size) std::memset(buffer, 0, size);
    platform::Handle root = 0;
    const char* subkey = nullptr;
    if (!ParseRegRoot(path, &root, &subkey)) return false;
    platform::Handle key = 0;
    if (machine_.registry->RegOpenKeyExA(root, subkey, platform::kKeyRead, &key) != platform::kErrorSuccess) return false;
    std::uint32_t count = size;
    const long result =
        machine_.registry->RegQueryValueExA(key, name, nullptr, static_cast<std::uint8_t*>(buffer), &count);
    machine_.registry->RegCloseKey(key);
    return result == platform::kErrorSuccess;
}

// Unlike ReadRegPath, this leaves the buffer alone when the path or the key fails.
std::uint32_t ProbeKit::ReadRegPathLength(const char* path, const char* name, void* buffer, std::uint32_t size) {
    platform::Handle root = 0;
    const char* subkey = nullptr;
    if (!ParseRegRoot(path, &root, &subkey)) return 0;
    platform::Handle key = 0;
    if (machine_.registry->RegOpenKeyExA(root, subkey, platform::kKeyRead, &key) != platform::kErrorSuccess) return 0;
    std::uint32_t count = size;
    const long result =
        machine_.registry->RegQueryValueExA(key, name, nullptr, static_cast<std::uint8_t*>(buffer), &count);
    machine_.registry->RegCloseKey(key);
    // With more data than fits, count holds the size needed, so a 40-byte value queried with a
    // 16-byte buffer returns 40. A result of 0 can mean a failure or an empty value.
    if (result == platform::kErrorSuccess || result == platform::kErrorMoreData) return count;
    return 0;
}

bool ProbeKit::DateFromParts(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t hour,
                             std::uint16_t minute, std::uint16_t second, double* out) {
    *out = 1.0;
    if (year > 9999 || month < 1 || month > 12) return false;
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    std::int32_t daysInMonth = kCumulativeDays[month] - kCumulativeDays[month - 1];
    // The month table is for common years, so 29 February is the one day that needs a longer
    // month.
    if (leap && month == 2 && day == 29) ++daysInMonth;
    if (day == 0 || day > daysInMonth || hour > 23 || minute > 59 || second > 59) return false;

    // The leap day of the year itself is already in year / 4, so January and February of a leap
    // year take it back. 1 January 2000 gives 730486, less 1, less kDay0, which is 36526.
    std::int32_t dayNumber = year * 365 + year / 4 - year / 100 + year / 400 + kCumulativeDays[month - 1] + day;
    if (leap && month <= 2) --dayNumber;
    dayNumber -= kDay0;
    // The time of day moves away from zero on both sides of day 0: 06:00 on day 2 is 2.25, and
    // 06:00 on day -1 is -1.25.
    const double fraction = (hour * 3600 + minute * 60 + second) * kSecondInDays;
    *out = dayNumber >= 0 ? dayNumber + fraction : dayNumber - fraction;
    return true;
}

// Gives local time, with milliseconds dropped. A failed conversion gives 0.0, while a year above
// 9999 gives the 1.0 of DateFromParts.
double ProbeKit::FileTimeToDate(const platform::FileTime& utc) {
    platform::FileTime local;
    if (!machine_.timing->FileTimeToLocalFileTime(utc, &local)) return 0.0;
    platform::SystemTime parts;
    // A local time beyond what a SYSTEMTIME holds cannot be a date either.
    if (!machine_.timing->FileTimeToSystemTime(local, &parts)) return 0.0;
    double date = 0.0;
    DateFromParts(parts.wYear, parts.wMonth, parts.wDay, parts.wHour, parts.wMinute, parts.wSecond, &date);
    return date;
}

double ProbeKit::SystemTimeToDate(const platform::SystemTime& time) {
    double date = 0.0;
    DateFromParts(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond, &date);
    return date;
}

void ProbeKit::CalibrateTimer() {
    // Set before the query, so a machine without a precision counter stays on the coarse clock and
    // is not calibrated again.
    timerMode = 2;
    std::uint64_t frequency = 0;
    if (!machine_.timing->QueryPerformanceFrequency(&frequency)) return;
    timerFrequency = frequency;
    timerMode = 1;
    // The smallest of 20 readings is kept, because interruptions can only lengthen a run. 200
    // counts is the ceiling when no reading is lower.
    timerOverhead = 200;
    for (int i = 0; i < 20; ++i) {
        std::uint64_t start = 0, end = 0;
        machine_.timing->QueryPerformanceCounter(&start);
        emptyRoutine(nullptr);
        machine_.timing->QueryPerformanceCounter(&end);
        const std::int32_t d = static_cast<std::int32_t>(Low(end) - Low(start));
        if (d >= 0 && d < timerOverhead) timerOverhead = d;
    }
    // The shift that brings the frequency down to 32 bits; 0 when its high half is empty.
    timerShift = SignificantBits(High(timerFrequency));
}

double ProbeKit::TimeCall(TestRoutine routine, void* context) { return Time(routine, context, false); }

double ProbeKit::TimeCallCritical(TestRoutine routine, void* context) { return Time(routine, context, true); }

double ProbeKit::Time(TestRoutine routine, void* context, bool critical) {
    // Pending messages and the rest of the time slice are given up before the clock starts, so
    // they are less likely to fall inside the measurement.
    machine_.ui->PeekMessageNoRemove();
    machine_.timing->Sleep(0);
    if (timerMode == 0) CalibrateTimer();

    platform::Timing& timing = *machine_.timing;
    if (timerMode == 1) {
        std::uint64_t frequency = timerFrequency;
        std::int32_t overhead = timerOverhead;
        std::int32_t shift = 0;
        std::uint64_t start = 0, end = 0;

        if (critical) machine_.threads->SetCurrentThreadPriority(platform::kThreadPriorityTimeCritical);
        timing.QueryPerformanceCounter(&start);
        routine(context);
        timing.QueryPerformanceCounter(&end);
        if (critical) machine_.threads->SetCurrentThreadPriority(platform::kThreadPriorityNormal);

        // Only low halves are subtracted below, so a span that crosses a 32-bit boundary must be
        // scaled first. High halves of 4 and 7 differ by 3, which gives a shift of 2.
        if (High(end) != High(start)) shift = SignificantBits(High(end) - High(start));
        if (timerShift > shift) shift = timerShift;
        if (shift) {
            // All four values move by the same shift, which keeps their ratio apart from the lost
            // low bits.
            start >>= shift;
            end >>= shift;
            frequency >>= shift;
            overhead >>= shift;
        }
        if (Low(frequency) == 0) return 0.0;
        // A routine quicker than the measured overhead counts as taking no time at all.
        const std::uint32_t counts = Low(end) - Low(start);
        const std::uint32_t cost = static_cast<std::uint32_t>(overhead);
        // The comparison keeps the unsigned subtraction from wrapping. With 10012 counts, an
        // overhead of 12 and a frequency of 10000000, the result is 0.001 seconds.
        const std::uint32_t elapsed = counts >= cost ? counts - cost : 0;
        return static_cast<double>(elapsed) / static_cast<double>(Low(frequency));
    }

    if (critical) machine_.threads->SetCurrentThreadPriority(platform::kThreadPriorityTimeCritical);
    // No overhead is taken off here; readings of 1250 and 1500 give 0.25 seconds.
    const long start = timing.Clock();
    routine(context);
    const long end = timing.Clock();
    if (critical) machine_.threads->SetCurrentThreadPriority(platform::kThreadPriorityNormal);
    return static_cast<double>(end - start) * kClockUnit;
}

}  // namespace fnd
