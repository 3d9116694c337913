// The consent gate and its prompts, and the site lock that decides which pages may ask.
#include <gtest/gtest.h>

#include <string>

#include "sim/fake_machine.h"
#include "frame/build_settings.h"
#include "frame/consent.h"

namespace fnd {
namespace {

constexpr std::uint32_t kStyle = 0x21;

const char* const kDefaultCaption = "Fennodyne Utility";
const char* const kDefaultText =
    "The Fennodyne Utility is about to gather data from your system.\n"
    "If you are testing your PC on the Fennodyne website, please click OK to continue.\n"
    "If you are not, click cancel.";
const char* const kTalmoraText =
    "We are about to gather data from your system. Please click OK to continue.\n"
    "This may take a few minutes to complete.";

TEST(ConsentGate, AsksOnceThenRemembersOk) {
    fake::FakeMachine m;
    m.fakeUi.answers = {platform::kIdOk};
    EXPECT_EQ(ConsentGate(m), 1);
    EXPECT_EQ(ConsentGate(m), 1);
    ASSERT_EQ(m.fakeUi.boxes.size(), 1u);
    EXPECT_EQ(m.fakeUi.boxes[0].caption, kDefaultCaption);
    EXPECT_EQ(m.fakeUi.boxes[0].text, kDefaultText);
    EXPECT_EQ(m.fakeUi.boxes[0].style, kStyle);
    EXPECT_EQ(m.Shared<ConsentState>().consentGiven, 1);
}

TEST(ConsentGate, RefusalIsNotRemembered) {
    struct Case {
        const char* label;
        int answer;
    } cases[] = {{"Cancel", platform::kIdCancel}, {"no box could be shown", 0}, {"another button", 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fake::FakeMachine m;
        m.fakeUi.answers = {c.answer, platform::kIdOk};
        EXPECT_EQ(ConsentGate(m), 0);
        EXPECT_EQ(m.Shared<ConsentState>().consentGiven, 0);
        EXPECT_EQ(ConsentGate(m), 1) << "the next call asks again";
        EXPECT_EQ(m.fakeUi.boxes.size(), 2u);
    }
}

TEST(ConsentGate, NewProcessAsksAgain) {
    fake::FakeMachine m;
    Enable3(m);
    m.ForgetProcessState();
    EXPECT_EQ(ConsentGate(m), 0);
    EXPECT_EQ(m.fakeUi.boxes.size(), 1u);
}

TEST(BrandedConsent, EachBrandsPrompt) {
    struct Case {
        std::int16_t brand;
        const char* caption;
        const char* text;
    } cases[] = {
        {1, "Corvane Services",
         "The Fennodyne Utility is about to gather data from your system.\n"
         "If you are testing your PC on the Corvane Services website,\n"
         "please click OK to continue. If not, click Cancel."},
        {2, "Talmora", kTalmoraText},
        {3, "Rivetscope",
         "Rivetscope is about to gather data from your system.  If you are testing\n"
         "your system please click OK to continue. To stop the analysis, click Cancel."},
        {4, "Talmora", kTalmoraText},
        {0, kDefaultCaption, kDefaultText},
        {5, kDefaultCaption, kDefaultText},
        {-1, kDefaultCaption, kDefaultText},
        {32767, kDefaultCaption, kDefaultText},
        {-32768, kDefaultCaption, kDefaultText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brand);
        fake::FakeMachine m;
        m.fakeUi.answers = {platform::kIdCancel, platform::kIdOk};
        EXPECT_EQ(BrandedConsent(m, c.brand), 0);
        EXPECT_EQ(BrandedConsent(m, c.brand), 1);
        ASSERT_EQ(m.fakeUi.boxes.size(), 2u);
        for (const auto& box : m.fakeUi.boxes) {
            EXPECT_EQ(box.caption, c.caption);
            EXPECT_EQ(box.text, c.text);
            EXPECT_EQ(box.style, kStyle);
        }
        for (std::int16_t other : {0, 1, 2, 3, 4, 5}) EXPECT_EQ(BrandedConsent(m, other), 1);
        EXPECT_EQ(ConsentGate(m), 1);
        EXPECT_EQ(m.fakeUi.boxes.size(), 2u) << "once agreed, no prompt shows again";
    }
}

TEST(Enable3, OpensTheGateWithoutAPrompt) {
    fake::FakeMachine m;
    Enable3(m);
    EXPECT_EQ(ConsentGate(m), 1);
    EXPECT_EQ(BrandedConsent(m, 3), 1);
    EXPECT_TRUE(PassGate(m, PageAddress::NoPage()));
    EXPECT_TRUE(m.fakeUi.boxes.empty());
}

TEST(HostMatches, DotBoundarySuffix) {
    struct Case {
        const char* allowed;
        const char* host;
        bool match;
    } cases[] = {
        {"www.example.com", "www.example.com", true},
        {"www.example.com", "WWW.Example.COM", true},
        {"www.example.com", "a.b.www.example.com", true},
        {"www.example.com", "xwww.example.com", false},
        {"www.example.com", "example.com", false},
        {"www.example.com", "www.example.com.evil.net", false},
        {"www.example.com", "www.example.co", false},
        {"www.example.com", "www.example.com.", false},
        {"www.example.com", "", false},
        {"", "evil.net.", false},
        {"", "", false},
        {nullptr, "www.example.com", false},
        {"www.example.com", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.allowed ? c.allowed : "(null)") << " / " << (c.host ? c.host : "(null)"));
        EXPECT_EQ(HostMatches(c.allowed, c.host), c.match);
    }
}

// {P} and {S} stand for the production and staging hosts of the build.
std::string Expand(std::string url) {
    for (auto [token, host] : {std::pair<const char*, const char*>{"{P}", settings::allowedHosts[0]},
                               std::pair<const char*, const char*>{"{S}", settings::allowedHosts[1]}}) {
        for (std::size_t at; (at = url.find(token)) != std::string::npos;) url.replace(at, 3, host);
    }
    return url;
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

TEST(SiteLock, PagesByHostAndScheme) {
    const std::string longHost = "http://" + std::string(300, 'a') + ".{P}/";
    struct Case {
        std::string url;
        bool siteCheck;  // http on an allowed host
        bool siteLock;   // http/https on an allowed host
    } cases[] = {
        // The text LOCAL is what a page may call itself; no browser page is PageAddress::NoPage.
        {"LOCAL", false, false},
        {"local", false, false},
        {"", false, false},
        {"http://{P}/", true, true},
        {"http://{S}/test/index.html", true, true},
        {"http://{P}:8080/report/page.html?x=1&y=2#top", true, true},
        {"http://{P}:81", true, true},
        {"http://{P}?q", true, true},
        {"http://support.{P}/", true, true},
        {"HTTP://" + Upper("{P}") + "/", true, true},
        {"https://{P}/page", false, true},
        {"https://{S}:8443/page?q", false, true},
        {"http://evil{P}/", false, false},
        {"http://{P}.evil.example/", false, false},
        {"http://{P}@evil.example/", false, false},
        {"http://evil.example/{P}", false, false},
        {"http://evil.example/?host={P}", false, false},
        {"http://evil.example:80@/{P}", false, false},
        {"ftp://{P}/", false, false},
        {"file:///C:/{P}/report.html", false, false},
        {"about:blank", false, false},
        {"javascript:'{P}'", false, false},
        {"javascript:'http://{P}/'", false, false},
        {"http:x//{P}/", false, false},
        {longHost, false, false},
        // Where a splitter and the browser could disagree about the host: refused.
        {"http://{P}%2F@evil.example/", false, false},
        {"http://{P}%3F@evil.example/", false, false},
        {"http://{P};@evil.example/", false, false},
        {"http://{P}\\@evil.example/", false, false},
        {"http://user:secret@{P}:81/", false, false},
        {"http://{P}:http@evil.example/", false, false},
        {"http://%77ww.{P}/", false, false},
        {"http://{P}:/", true, true},  // an empty port is the default one
    };
    for (const Case& c : cases) {
        const std::string url = c.url == "LOCAL" || c.url == "local" ? c.url : Expand(c.url);
        SCOPED_TRACE(url);
        fake::FakeMachine m;
        EXPECT_EQ(SiteCheck(m, url.c_str()), c.siteCheck);
        EXPECT_EQ(SiteLockAllows(m, url.c_str()), c.siteLock);
    }
    fake::FakeMachine m;
    EXPECT_FALSE(SiteCheck(m, nullptr));
    EXPECT_FALSE(SiteLockAllows(m, nullptr));
}

TEST(PassGate, RefusedPageNeverSeesAPrompt) {
    struct Case {
        const char* label;
        PageAddress page;
        bool consentBefore;
        int answer;
        bool pass;
        std::size_t boxes;
    } cases[] = {
        {"no browser page, OK", PageAddress::NoPage(), false, platform::kIdOk, true, 1},
        {"no browser page, Cancel", PageAddress::NoPage(), false, platform::kIdCancel, false, 1},
        {"allowed page, OK", PageAddress::Url(Expand("https://{P}/")), false, platform::kIdOk, true, 1},
        {"foreign page", PageAddress::Url("http://evil.example/"), false, platform::kIdOk, false, 0},
        {"foreign page after consent", PageAddress::Url("http://evil.example/"), true, platform::kIdOk, false, 0},
        {"allowed page after consent", PageAddress::Url(Expand("http://{S}/")), true, platform::kIdOk, true, 0},
        {"a page calling itself LOCAL", PageAddress::Url("LOCAL"), false, platform::kIdOk, false, 0},
        {"a URL that cannot be judged", PageAddress::Unjudged(), false, platform::kIdOk, false, 0},
        {"a URL that cannot be judged, after consent", PageAddress::Unjudged(), true, platform::kIdOk, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fake::FakeMachine m;
        if (c.consentBefore) Enable3(m);
        m.fakeUi.answers = {c.answer};
        EXPECT_EQ(PassGate(m, c.page), c.pass);
        EXPECT_EQ(m.fakeUi.boxes.size(), c.boxes);
    }
}

TEST(SiteCheck, OnlyAUrlCanBeOnAnAllowedHost) {
    fake::FakeMachine m;
    EXPECT_TRUE(SiteCheck(m, PageAddress::Url(Expand("http://{P}/"))));
    EXPECT_FALSE(SiteCheck(m, PageAddress::Url(Expand("https://{P}/"))));
    EXPECT_FALSE(SiteCheck(m, PageAddress::NoPage()));
    EXPECT_FALSE(SiteCheck(m, PageAddress::Unjudged()));
}

}  // namespace
}  // namespace fnd
