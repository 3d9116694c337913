// The report's writers over documents: a report.json written by the program before its
// document model was nlohmann/json (a format-2 fixture from a full run under Wine) reads back,
// writes the same report.txt but for the benchmark figures now shown as people read them,
// and compares with itself as unchanged; a small crafted document gives the expected text and
// page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fndreport/analysis.h"
#include "fndreport/format.h"
#include "fndreport/writers.h"

namespace fndreport {
namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

const std::string kFixtures = FND_FIXTURE_DIR "/report/";

// The expected output in tests/fixtures/report; FND_UPDATE_FIXTURES=1 writes it anew from the
// writer (then read the difference before committing it).
std::string Expected(const std::string& name, const std::string& got) {
    if (std::getenv("FND_UPDATE_FIXTURES")) std::ofstream(kFixtures + name, std::ios::binary) << got;
    return ReadAll(kFixtures + name);
}

Document Fixture() {
    Document doc;
    std::string error;
    EXPECT_TRUE(LoadReport(kFixtures + "format2-full.json", doc, &error)) << error;
    return doc;
}

TEST(ReportFixture, TextIsTheEarlierProgramsButForTheBenchmarkFigures) {
    const Document doc = Fixture();
    const std::vector<std::string> want = Lines(ReadAll(kFixtures + "format2-full.txt"));
    const std::vector<std::string> got = Lines(TextReport(doc));
    ASSERT_EQ(got.size(), want.size());
    int benchmarkLines = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i] == want[i]) continue;
        // A benchmark's line: "    integer benchmark, Dhrystone 2.1 [IntSpeed]    19,255 thousand ...".
        const bool benchmark = got[i].find(" [") != std::string::npos && got[i].find("(took ") != std::string::npos;
        EXPECT_TRUE(benchmark) << "line " << i + 1 << "\n got: " << got[i] << "\nwant: " << want[i];
        ++benchmarkLines;
    }
    EXPECT_GT(benchmarkLines, 0);
}

TEST(ReportFixture, ComparedWithItselfAfterAWriteNothingChanged) {
    const Document before = Fixture();
    const Document after = Document::parse(JsonReport(before));
    EXPECT_EQ(after, before);
    const Comparison c = Compare(before, after);
    EXPECT_TRUE(c.changes.empty()) << c.changes.front().key;
    ASSERT_FALSE(c.benchmarks.empty());
    for (const BenchmarkChange& b : c.benchmarks) {
        if (b.hasRatio) EXPECT_DOUBLE_EQ(b.ratio, 1.0) << b.key;
    }
}

TEST(ReportFixture, TheAnalysisOfTheFixtureIsTheOneItHolds) {
    // The summary's figures are written for people now; every other line is as it was.
    Document doc = Fixture();
    const Document earlier = doc["summary"];
    AddAnalysis(doc);
    for (const auto& s : earlier.items()) {
        const Document& now = doc["summary"][s.key()]["lines"];
        ASSERT_EQ(now.size(), s.value()["lines"].size()) << s.key();
        for (std::size_t i = 0; i < now.size(); ++i) {
            const std::string was = s.value()["lines"][i]["value"], is = now[i]["value"];
            if (s.key() == "benchmarks" || s.key() == "drives" || s.key() == "memory") continue;
            EXPECT_EQ(is, was) << s.key() << "/" << now[i]["label"];
        }
    }
    EXPECT_EQ(doc["findings"].size(), earlier.size() ? Fixture()["findings"].size() : 0u);
}

// --- a small crafted report -----------------------------------------------------------------------

Document Small() {
    return Document::parse(R"doc({
  "report": "Fennodyne diagnostic report", "format_version": 2, "program": "fndreport 1.0",
  "generated": "2027-01-02 09:00:00", "component": "C:\\Fennodyne\\Fennodyne.dll",
  "options": {"yes": true, "quick": false, "only": ["cpu", "sys"], "drive": "", "upload": false, "ping": ""},
  "consent": {"state": "given in advance", "text": "Agreed before."},
  "gathered": true,
  "classes": {
    "cpu": {"progid": "Fennodyne.cpu", "created": true,
      "members": {"CPUDesc": {"type": "BSTR", "status": "ok", "value": "Pentium <III> & co"},
                  "ClockFrequency": {"type": "short", "status": "ok", "value": 733},
                  "CPUID": {"type": "BSTR", "status": "not available", "hresult": "0x80004001", "error": "E_NOTIMPL"},
                  "Blank": {"type": "BSTR", "status": "ok", "value": " "}},
      "lists": {},
      "benchmarks": {"IntSpeed": {"title": "integer benchmark", "unit": "thousand Dhrystones/s", "estimate_seconds": 2,
                                  "result": {"type": "float", "status": "ok", "value": 27106.25}, "seconds": 2.04},
                     "CpuLoad": {"title": "processor load", "unit": "%", "estimate_seconds": 2,
                                 "result": {"type": "short", "status": "skipped", "reason": "--quick"}}},
      "notes": []},
    "sys": {"progid": "Fennodyne.sys", "created": true,
      "members": {"flags": {"type": "long", "status": "ok", "value": 64}},
      "lists": {"monitors": {"title": "Monitors", "walk": "NMonitors, then Monitor(i)", "status": "ok",
                             "columns": ["Monitor"], "rows": [{"index": 0, "values": {"Monitor": {"type": "BSTR", "status": "ok", "value": "Flat\npanel"}}}]}},
      "benchmarks": {}, "notes": ["A note."]}
  },
  "notes": []
})doc");
}

TEST(ReportWriters, TextOfASmallReport) {
    Document doc = Small();
    AddAnalysis(doc);
    const std::string text = TextReport(doc);
    EXPECT_EQ(text, Expected("small.txt", text));
}

TEST(ReportWriters, PageOfASmallReport) {
    Document doc = Small();
    AddAnalysis(doc);
    const std::string page = HtmlReport(doc);
    EXPECT_EQ(page, Expected("small.html", page));
}

TEST(ReportWriters, PageWithABaselineDrawsPairsOnOneScale) {
    Document doc = Small();
    Document earlier = Small();
    earlier["generated"] = "2026-12-01 09:00:00";
    earlier["classes"]["cpu"]["benchmarks"]["IntSpeed"]["result"]["value"] = 13553.125;
    const std::string page = HtmlReport(doc, &earlier);
    // The earlier result is half of today's: its bar half as tall, both on today's scale.
    EXPECT_NE(page.find("<div class=\"bar baseline\" data-member=\"cpu.IntSpeed\"><div class=\"value\">13,553</div>"
                        "<div class=\"fill\" style=\"height:40.0%\">"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<div class=\"bar current\" data-member=\"cpu.IntSpeed\"><div class=\"value\">27,106</div>"
                        "<div class=\"fill\" style=\"height:80.0%\">"),
              std::string::npos);
    EXPECT_NE(page.find("now / before: 2.000"), std::string::npos);
    // A result that is missing on either side draws no bar of it.
    EXPECT_NE(page.find("<div class=\"bar current na\" data-member=\"cpu.CpuLoad\">"), std::string::npos);
    // Without a baseline the page shows the numbers, and no bar.
    const std::string plain = HtmlReport(doc);
    EXPECT_EQ(plain.find("class=\"bar "), std::string::npos);
    EXPECT_NE(plain.find("<td class=\"num\">27,106 thousand Dhrystones/s</td>"), std::string::npos);
}

// Read back from a file, a report may hold anything where a member is expected: the writers
// and the jobs say less, and never stop.
TEST(ReportWriters, OddMembersAreReadAsFarAsTheyGo) {
    Document doc = Small();
    doc["notes"] = "one note, not a list";
    doc["options"]["only"] = {1, "cpu"};
    doc["classes"]["cpu"]["members"] = Document::array({1, 2});
    doc["classes"]["cpu"]["benchmarks"]["IntSpeed"]["seconds"] = "two";
    doc["classes"]["sys"]["lists"]["monitors"]["rows"] = {{{"index", "x"}, {"values", 5}}};
    doc["summary"] = {{"machine", {{"title", 7}}}};
    doc["findings"] = {{{"details", "not a list"}}};
    EXPECT_NO_THROW(TextReport(doc));
    EXPECT_NO_THROW(HtmlReport(doc, &doc));
    EXPECT_NO_THROW(Compare(doc, Small()));
    EXPECT_NO_THROW(Analyze(doc));
}

// --- numbers for people ---------------------------------------------------------------------------

struct NumberCase {
    const char* name;
    double value;
    const char* rate;
    const char* size;  // the value as MB
};

class PeopleNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(PeopleNumbers, RateAndSize) {
    EXPECT_EQ(Rate(GetParam().value), GetParam().rate);
    EXPECT_EQ(Megabytes(GetParam().value), GetParam().size);
}

const NumberCase kNumbers[] = {
    {"Zero", 0, "0", "0 MB"},
    {"Dhrystones", 27106.25, "27,106", "26.5 GB"},
    {"Hundreds", 431.6, "432", "432 MB"},
    {"Tens", 12.345, "12.3", "12 MB"},
    {"Units", 1.2345, "1.23", "1 MB"},
    {"Small", 0.012345, "0.0123", "0 MB"},
    {"RoundsUpToTheNextDigit", 9.996, "10.0", "10 MB"},
    {"JustBelowAHundred", 99.96, "100", "100 MB"},
    {"Negative", -1234.6, "-1,235", "-1,235 MB"},
    {"BelowTenGigabytes", 10239, "10,239", "10,239 MB"},
    {"Terabytes", 1907729, "1,907,729", "1,863 GB"},
};
INSTANTIATE_TEST_SUITE_P(Report, PeopleNumbers, ::testing::ValuesIn(kNumbers),
                         [](const ::testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

TEST(ReportNumbers, ThousandsSeparators) {
    EXPECT_EQ(Thousands(0), "0");
    EXPECT_EQ(Thousands(999), "999");
    EXPECT_EQ(Thousands(1000), "1,000");
    EXPECT_EQ(Thousands(-27106), "-27,106");
    EXPECT_EQ(Thousands(9223372036854775807LL), "9,223,372,036,854,775,807");
}

}  // namespace
}  // namespace fndreport
