// The simulated areas other tests lean on: the URL splitter's parts, Windows-1252 text and
// FILETIME to SYSTEMTIME conversion.
#include <gtest/gtest.h>

#include <string>

#include "sim/fake_timing.h"
#include "sim/fake_ui.h"

namespace fnd::fake {
namespace {

// Compares three fakes with expected values written out by hand, so that tests built on them rest
// on known behaviour. The URL and calendar tests walk a table and make a fresh fake for each row,
// so no row depends on an earlier one. SCOPED_TRACE names the row in any failure message.
TEST(FakeInternet, SplitsLikeInternetCrackUrl) {
    struct Case {
        const char* url;
        bool ok;
        int scheme;
        const char* host;
        unsigned port;
        const char* user;
        const char* password;
        const char* path;
        const char* extra;
    } cases[] = {
        {"http://www.example.com/", true, 3, "www.example.com", 80, "", "", "/", ""},
        {"https://a.example:8443/p/q.html?x=1#frag", true, 4, "a.example", 8443, "", "", "/p/q.html", "?x=1#frag"},
        {"HTTP://me:pw@Host.Example:81", true, 3, "Host.Example", 81, "me", "pw", "", ""},
        {"ftp://files.example/pub", true, 1, "files.example", 21, "", "", "/pub", ""},
        {"file:///C:/dir/page.htm", true, 5, "", 0, "", "", "/C:/dir/page.htm", ""},
        {"http://h.example/a%20b?c%3Dd", true, 3, "h.example", 80, "", "", "/a b", "?c=d"},
        {"http://x.example%2F@y.example/", true, 3, "x.example", 80, "", "", "/@y.example/", ""},
        {"about:blank", true, -1, "", 0, "", "", "blank", ""},
        {"LOCAL", false, 0, "", 0, "", "", "", ""},
        {"", false, 0, "", 0, "", "", "", ""},
        {"1http://x/", false, 0, "", 0, "", "", "", ""},
        {"http://h.example:99999/", false, 0, "", 0, "", "", "", ""},
        {"http://h.example:8a/", false, 0, "", 0, "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        FakeInternet internet;
        platform::CrackedUrl parts;
        ASSERT_EQ(internet.InternetCrackUrlA(c.url, &parts), c.ok);
        // Rows that must fail hold filler in the other columns, so the parts are compared only
        // after a successful split.
        if (!c.ok) continue;
        EXPECT_EQ(parts.scheme, c.scheme);
        EXPECT_EQ(parts.hostName, c.host);
        EXPECT_EQ(parts.port, c.port);
        EXPECT_EQ(parts.userName, c.user);
        EXPECT_EQ(parts.password, c.password);
        EXPECT_EQ(parts.urlPath, c.path);
        EXPECT_EQ(parts.extraInfo, c.extra);
    }
    // Pins the host limit from both sides: 255 characters and a terminator fill 256 bytes, and one
    // more character must fail.
    FakeInternet internet;
    platform::CrackedUrl parts;
    EXPECT_FALSE(internet.InternetCrackUrlA(("http://" + std::string(256, 'h') + "/").c_str(), &parts))
        << "a host longer than its 256-byte buffer";
    EXPECT_TRUE(internet.InternetCrackUrlA(("http://" + std::string(255, 'h') + "/").c_str(), &parts));
}

TEST(FakeText, Windows1252BothWays) {
    FakeText text;
    // Byte 0x81 has no character in Windows-1252 and passes through as U+0081.
    EXPECT_EQ(text.AnsiToWide("a\x80\x9F\xE9\x81"), (std::u16string{u'a', 0x20AC, 0x0178, 0x00E9, 0x0081}));
    // U+0101 and U+4E2D lie outside the code page, so each becomes a question mark.
    EXPECT_EQ(text.WideToAnsi(std::u16string{u'a', 0x20AC, 0x0178, 0x00E9, 0x0101, 0x4E2D}), "a\x80\x9F\xE9??");
}

// The rows sit on calendar edges: 1601-01-01 is where FILETIME starts counting, 2000-02-29 exists
// because 2000 divides by 400, and 30827 is the last year SYSTEMTIME allows. Weekdays count from
// Sunday as 0, so Monday 1601-01-01 gives 1.
TEST(FakeTiming, FileTimeToSystemTimeCalendar) {
    struct Case {
        int y, mo, d, h, mi, s, ms;
        int dayOfWeek;
    } cases[] = {
        {1601, 1, 1, 0, 0, 0, 0, 1},   {1899, 12, 30, 0, 0, 0, 0, 6}, {2000, 2, 29, 23, 59, 59, 999, 2},
        {2000, 1, 1, 12, 30, 15, 5, 6}, {2038, 1, 19, 3, 14, 8, 0, 2}, {30827, 12, 31, 23, 59, 59, 999, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.mo << "-" << c.d);
        FakeTiming timing;
        platform::SystemTime st;
        ASSERT_TRUE(timing.FileTimeToSystemTime(MakeFileTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms), &st));
        EXPECT_EQ(st.wYear, c.y);
        EXPECT_EQ(st.wMonth, c.mo);
        EXPECT_EQ(st.wDay, c.d);
        EXPECT_EQ(st.wHour, c.h);
        EXPECT_EQ(st.wMinute, c.mi);
        EXPECT_EQ(st.wSecond, c.s);
        EXPECT_EQ(st.wMilliseconds, c.ms);
        EXPECT_EQ(st.wDayOfWeek, c.dayOfWeek);
    }
}

}  // namespace
}  // namespace fnd::fake
