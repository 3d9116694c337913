// Automation dates from calendar parts, FILETIME and SYSTEMTIME, and SYSTEMTIME ordering.
#include <gtest/gtest.h>

#include "sim/fake_machine.h"
#include "frame/dates.h"
#include "frame/probe_kit.h"

namespace fnd {
namespace {

constexpr double kSecond = 1.1574074074074073e-5;

TEST(DateFromParts, DaysSince30December1899) {
    struct Case {
        std::uint16_t y, mo, d, h, mi, s;
        bool valid;
        double date;
    } cases[] = {
        {1899, 12, 30, 0, 0, 0, true, 0.0},
        {1899, 12, 30, 12, 0, 0, true, 0.5},
        {1899, 12, 29, 6, 0, 0, true, -1.25},
        {1800, 1, 1, 6, 0, 0, true, -36522.25},
        {1900, 1, 1, 0, 0, 0, true, 2.0},
        {1900, 3, 1, 0, 0, 0, true, 61.0},
        {2000, 1, 1, 0, 0, 0, true, 36526.0},
        {2000, 2, 29, 0, 0, 0, true, 36585.0},
        {2000, 3, 1, 0, 0, 0, true, 36586.0},
        {2004, 12, 31, 23, 59, 59, true, 38352.0 + 86399 * kSecond},
        {2400, 2, 29, 0, 0, 0, true, 182682.0},
        {9999, 12, 31, 0, 0, 0, true, 2958465.0},
        // rejected parts
        {1900, 2, 29, 0, 0, 0, false, 1.0},
        {2001, 2, 29, 0, 0, 0, false, 1.0},
        {2000, 2, 30, 0, 0, 0, false, 1.0},
        {2000, 4, 31, 0, 0, 0, false, 1.0},
        {2000, 1, 32, 0, 0, 0, false, 1.0},
        {2000, 1, 0, 0, 0, 0, false, 1.0},
        {2000, 0, 1, 0, 0, 0, false, 1.0},
        {2000, 13, 1, 0, 0, 0, false, 1.0},
        {10000, 1, 1, 0, 0, 0, false, 1.0},
        {2000, 1, 1, 24, 0, 0, false, 1.0},
        {2000, 1, 1, 0, 60, 0, false, 1.0},
        {2000, 1, 1, 0, 0, 60, false, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s);
        double date = -99.0;
        EXPECT_EQ(ProbeKit::DateFromParts(c.y, c.mo, c.d, c.h, c.mi, c.s, &date), c.valid);
        EXPECT_DOUBLE_EQ(date, c.date);
    }
}

TEST(SystemTimeToDate, InvalidPartsGiveOne) {
    platform::SystemTime st;
    st.wYear = 2003;
    st.wMonth = 7;
    st.wDay = 14;
    st.wHour = 18;
    st.wMilliseconds = 999;
    EXPECT_DOUBLE_EQ(ProbeKit::SystemTimeToDate(st), 37816.75);
    st.wMonth = 0;
    EXPECT_DOUBLE_EQ(ProbeKit::SystemTimeToDate(st), 1.0);
}

TEST(FileTimeToDate, LocalTimeWithoutMilliseconds) {
    struct Case {
        const char* label;
        platform::FileTime utc;
        std::int64_t localOffset;
        bool localFails;
        double date;
    } cases[] = {
        {"noon UTC", fake::MakeFileTime(2000, 1, 1, 12, 0, 0, 999), 0, false, 36526.5},
        {"two hours east", fake::MakeFileTime(2000, 1, 1, 12, 0, 0), 2 * 36000000000LL, false,
         36526.0 + (14 * 3600) * kSecond},
        {"local time cannot be made", fake::MakeFileTime(2000, 1, 1), 0, true, 0.0},
        {"beyond year 9999", fake::MakeFileTime(10000, 1, 1), 0, false, 1.0},
        {"beyond SYSTEMTIME", platform::FileTime{0, 0x80000000u}, 0, false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fake::FakeMachine m;
        m.fakeTiming.localOffset = c.localOffset;
        m.fakeTiming.localConversionFails = c.localFails;
        ProbeKit kit(m);
        EXPECT_DOUBLE_EQ(kit.FileTimeToDate(c.utc), c.date);
    }
}

TEST(CompareSystemTimes, FieldsInOrderDayOfWeekIgnored) {
    auto at = [](std::uint16_t y, std::uint16_t mo, std::uint16_t d, std::uint16_t h, std::uint16_t mi, std::uint16_t s,
                 std::uint16_t ms, std::uint16_t dow = 0) {
        platform::SystemTime t;
        t.wYear = y;
        t.wMonth = mo;
        t.wDay = d;
        t.wHour = h;
        t.wMinute = mi;
        t.wSecond = s;
        t.wMilliseconds = ms;
        t.wDayOfWeek = dow;
        return t;
    };
    struct Case {
        const char* label;
        platform::SystemTime a, b;
        int result;
    } cases[] = {
        {"equal", at(2001, 2, 3, 4, 5, 6, 7), at(2001, 2, 3, 4, 5, 6, 7), 0},
        {"only the day of week differs", at(2001, 2, 3, 4, 5, 6, 7, 1), at(2001, 2, 3, 4, 5, 6, 7, 5), 0},
        {"earlier year wins over later month", at(2000, 12, 31, 23, 59, 59, 999), at(2001, 1, 1, 0, 0, 0, 0), -1},
        {"later month", at(2001, 3, 1, 0, 0, 0, 0), at(2001, 2, 28, 23, 0, 0, 0), 1},
        {"day", at(2001, 2, 3, 0, 0, 0, 0), at(2001, 2, 4, 0, 0, 0, 0), -1},
        {"hour", at(2001, 2, 3, 5, 0, 0, 0), at(2001, 2, 3, 4, 59, 0, 0), 1},
        {"minute", at(2001, 2, 3, 4, 5, 0, 0), at(2001, 2, 3, 4, 6, 0, 0), -1},
        {"second", at(2001, 2, 3, 4, 5, 7, 0), at(2001, 2, 3, 4, 5, 6, 999), 1},
        {"milliseconds", at(2001, 2, 3, 4, 5, 6, 7), at(2001, 2, 3, 4, 5, 6, 8), -1},
        {"unsigned comparison", at(0x8000, 1, 1, 0, 0, 0, 0), at(1, 1, 1, 0, 0, 0, 0), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CompareSystemTimes(c.a, c.b), c.result);
        EXPECT_EQ(CompareSystemTimes(c.b, c.a), -c.result);
    }
}

}  // namespace
}  // namespace fnd
