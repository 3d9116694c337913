// fndreport --replay's portable part: the capture checked before anything is gathered, the
// component's list of what the capture lacked, the benchmarks from the capture's report, and
// the replay's section.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "fndreport/replay.h"

namespace fndreport {
namespace {

// The folder comes from a macro set by the build, so the test does not depend on the directory it
// is started from.
const std::string kCorpus = std::string(FND_TESTDATA_DIR) + "/captures/win98.fndcap";

std::string ReadAll(const std::string& path) {
    // A capture is binary, and the truncation case cuts it at a byte offset, so no line end may be
    // translated.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A file of the test's own, removed afterwards.
struct TempFile {
    // The process id keeps test programs running at the same time apart. Within one process the
    // name is always the same, so only one TempFile may exist at a time.
    std::string path = ::testing::TempDir() + "replay_test_" + std::to_string(::getpid()) + ".fndcap";
    // The path is already set, since member initializers run before the constructor's body. The
    // temporary stream closes at the end of the statement, so the bytes are on disk when the test
    // opens the file.
    explicit TempFile(const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    ~TempFile() { std::remove(path.c_str()); }
};

TEST(ReportReplay, OpensACaptureWithItsReport) {
    ReplaySource source;
    std::string error;
    ASSERT_TRUE(OpenReplay(kCorpus, &source, &error)) << error;
    EXPECT_EQ(source.file, kCorpus);
    EXPECT_TRUE(source.report.is_object());
    // The member's key includes its argument, quotes and all, and the value is text: "98", not a
    // number.
    EXPECT_EQ(Field(Reader(source.report).Get("sys.WindowsVersion(\"ShortName\")"), "value"), "98");
    // The info is walked as key and value pairs, and only the presence of made-by is checked, not
    // its value.
    bool madeBy = false;
    for (const auto& kv : source.info) madeBy = madeBy || kv.first == "made-by";
    EXPECT_TRUE(madeBy);
}

struct Unreplayable {
    const char* name;
    // Gets the good capture's bytes, so that a case can damage them or ignore them and build its
    // own.
    std::string (*bytes)(const std::string& corpus);
    const char* says;
};

class ReportReplayRefuses : public ::testing::TestWithParam<Unreplayable> {};

TEST_P(ReportReplayRefuses, SayingWhy) {
    // Declared first, so the damaged file exists during the whole test and is removed when it
    // ends.
    TempFile file(GetParam().bytes(ReadAll(kCorpus)));
    ReplaySource source;
    std::string error;
    EXPECT_FALSE(OpenReplay(file.path, &source, &error));
    // Only a fragment of the message is required, which leaves the rest of its wording free.
    EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
}

// A container whose one entry the simulated machine cannot take.
std::string BadEntry(const std::string&) {
    // The index lists the entry properly, so that the refusal comes from the entry itself and not
    // from a disagreement between index and contents.
    const std::string index = "fennodyne-capture 1\nentry low-memory/nowhere.bin low-memory\n";
    const std::string name = "low-memory/nowhere.bin", data(16, '\0');
    std::string out = "FNDCAP\r\n";
    // Low byte first: 0x0102 is written as 02 01. The shift binds tighter than the mask, so the
    // second byte is bits 8 to 15.
    auto u16 = [&](std::size_t v) { out += static_cast<char>(v & 0xFF), out += static_cast<char>(v >> 8 & 0xFF); };
    // Four bytes, again low byte first: the data size 16 becomes 10 00 00 00.
    auto u32 = [&](std::size_t v) {
        for (int b = 0; b < 4; ++b) out += static_cast<char>(v >> (8 * b) & 0xFF);
    };
    u32(1);
    // Two entries follow, the index and the low-memory one. Each is a 16-bit name length, the
    // name, a 32-bit data length and the data.
    u32(2);
    // The length of "index.txt", written out by hand: it has to change with the name below.
    u16(9);
    out += "index.txt";
    u32(index.size());
    out += index;
    u16(name.size());
    out += name;
    u32(data.size());
    out += data;
    return out;
}

// The three rows fail at different depths: a real capture cut to its first 100 bytes, a file of
// another kind, and a well-formed container with an entry that cannot be placed, whose name the
// message must give.
const Unreplayable kUnreplayable[] = {
    {"Truncated", [](const std::string& c) { return c.substr(0, 100); }, "left in the file"},
    {"NotACapture", [](const std::string&) { return std::string("REGEDIT4\r\n\r\n"); }, "not a capture"},
    {"EntryTheMachineCannotTake", BadEntry, "low-memory/nowhere.bin"},
};
INSTANTIATE_TEST_SUITE_P(Report, ReportReplayRefuses, ::testing::ValuesIn(kUnreplayable),
                         [](const ::testing::TestParamInfo<Unreplayable>& info) { return std::string(info.param.name); });

TEST(ReportReplay, RefusesAFileThatIsNotThere) {
    ReplaySource source;
    std::string error;
    EXPECT_FALSE(OpenReplay(::testing::TempDir() + "no-such-capture.fndcap", &source, &error));
    // The text is left open, but a refusal without any explanation would fail.
    EXPECT_FALSE(error.empty());
}

TEST(ReportReplay, ReadsTheComponentsList) {
    ReplayList list;
    // The value is everything after the first blank, so "registry key HKEY_X\Y" stays one item.
    // Line ends of CR LF leave no CR in the values, and a key that is not known is passed over
    // without failing the parse.
    ASSERT_TRUE(ParseReplayList("fennodyne-replay 1\r\ncapture C:\\pc.fndcap\r\nmissing registry key HKEY_X\\Y\r\n"
                                "missing GetSystemInfo\r\nnot-captured storage\r\nthis-pc ui\r\nlater-key kept\r\n",
                                &list));
    EXPECT_EQ(list.missing, (std::vector<std::string>{"registry key HKEY_X\\Y", "GetSystemInfo"}));
    EXPECT_EQ(list.notCaptured, (std::vector<std::string>{"storage"}));
    EXPECT_EQ(list.thisPc, (std::vector<std::string>{"ui"}));
    EXPECT_TRUE(list.error.empty());

    // The same list is used again on purpose: missing must be empty afterwards, so a parse may not
    // keep entries of an earlier one. This text also has bare LF line ends.
    ASSERT_TRUE(ParseReplayList("fennodyne-replay 1\nerror the capture could not be read\n", &list));
    EXPECT_EQ(list.error, "the capture could not be read");
    EXPECT_TRUE(list.missing.empty());

    EXPECT_FALSE(ParseReplayList("", &list)) << "no list at all (the component was never unloaded)";
    // The first line decides: a list under another heading is refused although its second line
    // would be valid.
    EXPECT_FALSE(ParseReplayList("fennodyne-capture 1\nmissing x\n", &list));
}

// The replay gathers with the benchmarks skipped; they are then filled from the capture.
Document Replayed() {
    // The plan's entry has title and unit but no measurement, and its reason is the one the
    // skipped run left. ReplayBenchmarks has to replace that reason or the whole result.
    return Document::parse(R"({"classes": {"memory": {"benchmarks": {
        "MemSpeed": {"title": "memory throughput", "unit": "MB/s",
                     "result": {"type": "long", "status": "skipped", "reason": "--quick"}}}}}})");
}

TEST(ReportReplay, BenchmarksAreTheCapturesResults) {
    ReplaySource source;
    source.report = Document::parse(R"({"classes": {"memory": {"benchmarks": {
        "MemSpeed": {"result": {"type": "long", "status": "ok", "value": 5120}, "seconds": 1.25}}}}})");
    Document doc = Replayed();
    // The last argument says whether --quick was asked for; with false the captured results are
    // filled in.
    ReplayBenchmarks(doc, source, false);
    const Document& b = doc["classes"]["memory"]["benchmarks"]["MemSpeed"];
    EXPECT_EQ(b["result"]["value"], 5120);
    EXPECT_EQ(b["seconds"], 1.25);
    // The mark tells a reader of the report that the figure was not measured in this run.
    EXPECT_EQ(b["from_capture"], true);
    EXPECT_EQ(b["title"], "memory throughput") << "the plan's own fields stay";
}

TEST(ReportReplay, ABenchmarkTheCaptureDidNotMeasureIsSkippedSayingSo) {
    // Three causes with a reason each: the capture's own run skipped the benchmark and its reason
    // is quoted, its report lacks the class, or there is no report.
    struct Case {
        const char* report;
        const char* reason;
    } cases[] = {
        {R"({"classes": {"memory": {"benchmarks": {"MemSpeed": {"result": {"type": "long", "status": "skipped", "reason": "--quick"}}}}}})",
         "not measured when the capture was made (--quick)"},
        {R"({"classes": {"cpu": {}}})", "benchmarks are not replayed; the capture's report has no result of it"},
        {nullptr, "benchmarks are not replayed; the capture holds no report"},
    };
    for (const Case& c : cases) {
        ReplaySource source;
        // For the null case the report stays as it was constructed, which stands for a capture
        // without one.
        if (c.report) source.report = Document::parse(c.report);
        Document doc = Replayed();
        ReplayBenchmarks(doc, source, false);
        const Document& result = doc["classes"]["memory"]["benchmarks"]["MemSpeed"]["result"];
        EXPECT_EQ(result["status"], "skipped") << c.reason;
        EXPECT_EQ(result["reason"], c.reason);
        // The type comes through although two of the three sources do not give it, so it is kept
        // from the plan.
        EXPECT_EQ(result["type"], "long");
    }
    ReplaySource source;
    // The capture does have a measured value here, so only the flag can keep the benchmark
    // skipped.
    source.report = Document::parse(R"({"classes": {"memory": {"benchmarks": {"MemSpeed": {"result": {"status": "ok", "value": 1}}}}}})");
    Document doc = Replayed();
    ReplayBenchmarks(doc, source, true);
    // Compared with a fresh copy of the input: the entire document must be untouched, not just the
    // status.
    EXPECT_EQ(doc, Replayed()) << "--quick: the benchmarks stay skipped";
}

TEST(ReportReplay, SectionNamesTheCaptureAndWhatItLacked) {
    ReplaySource source;
    source.file = "pc.fndcap";
    source.info = {{"made-by", "Fennodyne.dll"}, {"made-at", "2027-01-02 11:34:36"}};
    ReplayList list;
    list.missing = {"GetSystemInfo"};
    list.notCaptured = {"storage"};
    list.thisPc = {"ui"};
    Document doc = Document::object();
    // A list is given and the error text is empty, so the section must have no list_error member
    // at all.
    AddReplaySection(doc, source, false, &list, "");
    const Document& r = doc["replay"];
    EXPECT_EQ(r["capture"], "pc.fndcap");
    EXPECT_EQ(r["index"]["made-at"], "2027-01-02 11:34:36");
    EXPECT_EQ(r["missing"], Document::array({"GetSystemInfo"}));
    EXPECT_EQ(r["not_captured"], Document::array({"storage"}));
    EXPECT_FALSE(r.contains("list_error"));

    // A second call on the same document, now without a list. The section is replaced and not
    // merged: GetSystemInfo from the first call must be gone from missing.
    AddReplaySection(doc, source, false, nullptr, "the component wrote no list");
    EXPECT_EQ(doc["replay"]["list_error"], "the component wrote no list");
    EXPECT_TRUE(doc["replay"]["missing"].empty());
}

}  // namespace
}  // namespace fndreport
