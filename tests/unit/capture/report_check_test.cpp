// The field-by-field comparison of two reports (fndreplay --check and --compare): what it
// finds, where, and what it leaves out as depending on the moment.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "report_check.h"

namespace fndreplay {
namespace {

// A small report: enough of each part the comparison treats apart.
Json Base() {
    // Each call parses a fresh copy, so a test can edit its second report without touching the
    // first. The values are picked for the cases below: a free-space member beside a size, a
    // benchmark with a title and a result, and one summary line whose sources include a free-space
    // field beside one whose source is a plain fact.
    return Json::parse(R"json({
      "report": "Fennodyne diagnostic report", "format_version": 2, "program": "fndreport 1.0",
      "generated": "2027-01-02 11:34:37",
      "summary": {"drives": {"title": "Drives", "lines": [
          {"label": "C:", "value": "59 GB free of 252 GB", "sources": ["disk.DrivePath", "disk.Size", "disk.Free"]},
          {"label": "Make", "value": "Acme", "sources": ["sys.make"]}]}},
      "findings": [{"id": "startup-programs", "text": "1 program", "sources": ["sys.AppDetailValue (FileName, RunFrom)"]}],
      "classes": {
        "cpu": {"members": {"CpuInfo(\"Cpuid1\")": {"type": "BSTR", "status": "ok",
                                                    "value": "AuthenticAMD 00A00F11 02100800 FFFA3203 2FD3FBFD"}},
                "benchmarks": {"IntSpeed": {"title": "integer", "result": {"status": "ok", "value": 1234.5}}}},
        "disk": {"members": {"Free": {"type": "long", "status": "ok", "value": 59081},
                             "Size": {"type": "long", "status": "ok", "value": 258019}}},
        "sys": {"members": {"make": {"type": "BSTR", "status": "ok", "value": "Acme"},
                            "FreeSystemResources(0)": {"type": "short", "status": "ok", "value": 90}},
                "lists": {"devices": {"rows": [{"index": 0}, {"index": 1}]}}}
      }})json");
}

// One edit to a copy of the base report and the single difference it must lead to. The edits are
// lambdas without captures, since only those convert to a plain function pointer.
struct Case {
    const char* name;
    void (*edit)(Json& second);
    const char* path;  // the one difference expected, or "" for none
    const char* what;
};

// The table pairs edits that must be reported with close neighbours that must not, such as a
// benchmark's title against its result. That way a rule for leaving fields out that grows too wide
// fails here just as one that is too narrow does.
const Case kCases[] = {
    {"Equal", [](Json&) {}, "", ""},
    {"ClassesInAnotherOrder",
     [](Json& d) {
         // The copy is taken before the erase, because erasing ends the life of the original
         // value. Adding the key again puts it last, so cpu, disk, sys becomes disk, sys, cpu with
         // the same contents, and the difference belongs to the parent's path.
         Json& classes = d["classes"];
         Json cpu = classes["cpu"];
         classes.erase("cpu");
         classes["cpu"] = cpu;
     },
     "/classes", "order differs"},
    {"MomentSectionElsewhere",
     [](Json& d) {
         // This moves the key to the end of the report as well as changing its value. Neither may
         // count, so the order check has to pass over left-out keys too.
         d.erase("generated");
         d["generated"] = "2027-01-03 09:00:00";
     },
     "", ""},
    {"DifferingLeaf", [](Json& d) { d["classes"]["sys"]["members"]["make"]["value"] = "Other"; },
     "/classes/sys/members/make/value", "differs"},
    {"MissingKey", [](Json& d) { d["classes"]["disk"]["members"].erase("Size"); }, "/classes/disk/members/Size", "missing"},
    {"ExtraKey", [](Json& d) { d["classes"]["sys"]["members"]["model"] = {{"status", "ok"}}; },
     "/classes/sys/members/model", "extra"},
    {"ShorterArray", [](Json& d) { d["classes"]["sys"]["lists"]["devices"]["rows"].erase(1); },
     "/classes/sys/lists/devices/rows/1", "missing"},
    {"TextForANumber", [](Json& d) { d["classes"]["disk"]["members"]["Size"]["value"] = "258019"; },
     "/classes/disk/members/Size/value", "type differs"},
    {"FractionForAWholeNumber", [](Json& d) { d["classes"]["disk"]["members"]["Size"]["value"] = 258019.0; },
     "/classes/disk/members/Size/value", "type differs"},
    {"NullForText", [](Json& d) { d["classes"]["sys"]["members"]["make"]["value"] = nullptr; },
     "/classes/sys/members/make/value", "type differs"},
    {"GenerationTime", [](Json& d) { d["generated"] = "2027-01-03 09:00:00"; }, "", ""},
    {"ProgramAndReplaySection",
     [](Json& d) {
         // The replay section exists in the second report only, yet must not be reported as extra.
         d["program"] = "fndreplay";
         d["replay"] = {{"missing", {"x"}}};
     },
     "", ""},
    {"FreeSpace", [](Json& d) { d["classes"]["disk"]["members"]["Free"]["value"] = 100; }, "", ""},
    {"SummaryLineMadeFromFreeSpace", [](Json& d) { d["summary"]["drives"]["lines"][0]["value"] = "1 GB free"; }, "", ""},
    {"SummaryLineMadeFromAFact", [](Json& d) { d["summary"]["drives"]["lines"][1]["value"] = "Other"; },
     "/summary/drives/lines/1/value", "differs"},
    {"FindingMadeFromFacts", [](Json& d) { d["findings"][0]["text"] = "2 programs"; }, "/findings/0/text", "differs"},
    {"BenchmarkResult", [](Json& d) { d["classes"]["cpu"]["benchmarks"]["IntSpeed"]["result"]["value"] = 99.0; }, "", ""},
    {"BenchmarkTitle", [](Json& d) { d["classes"]["cpu"]["benchmarks"]["IntSpeed"]["title"] = "other"; },
     "/classes/cpu/benchmarks/IntSpeed/title", "differs"},
    {"ResourcesItem", [](Json& d) { d["classes"]["sys"]["members"]["FreeSystemResources(0)"]["value"] = 80; }, "", ""},
    {"ApicIdOfLeaf1",
     [](Json& d) {
         // Only the top byte of the third register word changes, 02 to 05. In CPUID leaf 1 that
         // byte of EBX is the initial APIC ID, which depends on the processor that ran the
         // instruction.
         d["classes"]["cpu"]["members"]["CpuInfo(\"Cpuid1\")"]["value"] = "AuthenticAMD 00A00F11 05100800 FFFA3203 2FD3FBFD";
     },
     "", ""},
    {"RestOfLeaf1",
     [](Json& d) {
         // The same word changes in its lowest byte, 00 to 01, so the mask must cover the top byte
         // and not the whole word.
         d["classes"]["cpu"]["members"]["CpuInfo(\"Cpuid1\")"]["value"] = "AuthenticAMD 00A00F11 02100801 FFFA3203 2FD3FBFD";
     },
     "/classes/cpu/members/CpuInfo(\"Cpuid1\")/value", "differs"},
};

// GoogleTest finds this overload through the parameter's namespace and prints the case's name
// instead of the bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class ReportCheck : public ::testing::TestWithParam<Case> {};

TEST_P(ReportCheck, FindsTheDifferenceWhereItIs) {
    const Json first = Base();
    Json second = Base();
    GetParam().edit(second);
    const CheckResult r = CompareReports(first, second);
    // An empty path marks a case in which the reports must count as the same. The message with
    // front() is evaluated only when the check fails, so a passing case does not touch an empty
    // list.
    if (std::string(GetParam().path).empty()) {
        EXPECT_TRUE(r.same()) << DifferenceText(r.differences.front(), "first", "second");
    } else {
        std::string all;
        for (const Difference& d : r.differences) all += DifferenceText(d, "first", "second") + "\n";
        // The assertion stops the test before element 0 is read from an empty list, and its
        // message shows all the differences when there are too many.
        ASSERT_EQ(r.differences.size(), 1u) << all;
        EXPECT_EQ(r.differences[0].path, GetParam().path);
        EXPECT_EQ(r.differences[0].what, GetParam().what);
    }
    // Guards against a comparison that reports no difference because it looked at next to nothing.
    EXPECT_GT(r.compared, 10);
}

// The case names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores and wants each name once. New cases must keep to that.
INSTANTIATE_TEST_SUITE_P(Cases, ReportCheck, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A difference names its path and both values, so that the person reading the test's output
// sees what to look at.
TEST(ReportCheckText, NamesThePathAndBothValues) {
    Json second = Base();
    second["classes"]["sys"]["members"]["make"]["value"] = "Other";
    const CheckResult r = CompareReports(Base(), second);
    ASSERT_EQ(r.differences.size(), 1u);
    EXPECT_EQ(DifferenceText(r.differences[0], "captured", "replayed"),
              "/classes/sys/members/make/value: captured \"Acme\", replayed \"Other\"");
    // What was left out is listed, each under its pointer.
    bool free = false;
    // The pointer names the whole member, not its value alone. It is listed although Free is equal
    // in both reports, so the list does not depend on a difference being there.
    for (const std::string& p : r.notCompared) free = free || p == "/classes/disk/members/Free";
    EXPECT_TRUE(free);
}

// The corpus's description lists every field the comparison leaves out.
TEST(ReportCheckText, EveryMomentFieldIsDocumentedWithTheCorpus) {
    std::ifstream in(std::string(FND_TESTDATA_DIR) + "/README.md");
    ASSERT_TRUE(in) << "tests/data/README.md";
    std::stringstream text;
    text << in.rdbuf();
    // The pattern is searched for as plain text, so the README has to spell it exactly as the
    // table does.
    for (const MomentField& f : MomentFields()) {
        EXPECT_NE(text.str().find(f.pattern), std::string::npos) << f.pattern << " is not in tests/data/README.md";
    }
}

}  // namespace
}  // namespace fndreplay
