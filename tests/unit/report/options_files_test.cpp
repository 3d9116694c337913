// The report's command line, and its outputs written whole or not at all.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fndreport/files.h"
#include "fndreport/options.h"

namespace fndreport {
namespace {

// --- the command line -----------------------------------------------------------------------------

struct GoodArgs {
    const char* name;
    std::vector<std::string> args;
    // A plain function pointer, so the lambdas in the table may capture nothing and see only the
    // parsed options.
    void (*check)(const Options&);
};

class OptionsAccepted : public ::testing::TestWithParam<GoodArgs> {};

// A refused command line stops the test at the assertion and prints the parser's own error, so a
// check never runs on options that were only partly filled.
TEST_P(OptionsAccepted, AsMeant) {
    Options o;
    std::string error;
    ASSERT_TRUE(ParseOptions(GetParam().args, o, error)) << error;
    GetParam().check(o);
}

// Each row is a whole argument list and what must come of it. For example "disk,cddrive,CPU,disk"
// gives disk, CDDrive, cpu: the spelling is the class's own and the repeated disk appears once. A
// value may follow its option as the next argument or after "=", and the drive "z:" becomes "Z:\".
const GoodArgs kGood[] = {
    {"None", {}, [](const Options& o) { EXPECT_TRUE(o.only.empty() && !o.yes && !o.quick && o.out.empty()); }},
    {"OnlyInTheClassesOwnCaseAndOrder", {"--only", "disk,cddrive,CPU,disk"},
     [](const Options& o) { EXPECT_EQ(o.only, (std::vector<std::string>{"disk", "CDDrive", "cpu"})); }},
    {"DriveWithoutItsBackslash", {"--drive=z:"}, [](const Options& o) { EXPECT_EQ(o.drive, "Z:\\"); }},
    {"Baseline", {"--yes", "--baseline", "old.json", "--out", "x"},
     [](const Options& o) { EXPECT_TRUE(o.yes && o.baseline == "old.json" && o.out == "x"); }},
    {"Compare", {"--compare", "a.json", "b.json", "--out=o"},
     [](const Options& o) { EXPECT_TRUE(o.compare == (std::vector<std::string>{"a.json", "b.json"}) && o.out == "o"); }},
    {"Help", {"/?"}, [](const Options& o) { EXPECT_TRUE(o.help); }},
    {"SendWithToken", {"--send", "http://127.0.0.1:8750/", "--token=fnd_x"},
     [](const Options& o) { EXPECT_TRUE(o.send == "http://127.0.0.1:8750/" && o.token == "fnd_x"); }},
    {"ReplayWithTheGatheringsOptions", {"--replay", "pc.fndcap", "--yes", "--only", "sys", "--out", "x"},
     [](const Options& o) { EXPECT_TRUE(o.replay == "pc.fndcap" && o.yes && o.only.size() == 1 && o.out == "x"); }},
};
// The case's name becomes part of the test's name, so it must be unique in the table and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Report, OptionsAccepted, ::testing::ValuesIn(kGood),
                         [](const ::testing::TestParamInfo<GoodArgs>& info) { return std::string(info.param.name); });

struct BadArgs {
    const char* name;
    std::vector<std::string> args;
    // The complete error text, compared for equality, so a change of wording in the parser has to
    // be made here too.
    const char* why;
};

class OptionsRefused : public ::testing::TestWithParam<BadArgs> {};

// Both checks are non-fatal: a command line accepted by mistake also shows which error text it
// left.
TEST_P(OptionsRefused, WithWhy) {
    Options o;
    std::string error;
    EXPECT_FALSE(ParseOptions(GetParam().args, o, error));
    EXPECT_EQ(error, GetParam().why);
}

// Some rows fix which complaint wins. In "cpu,,nosuch" the empty item is passed over and nosuch is
// named, while "," alone leaves no class at all. --compare with a complete --send and --token pair
// gets the --compare text. The ping host of 256 characters is one over the limit of 255.
const BadArgs kBad[] = {
    {"Unknown", {"--bogus"}, "unknown argument '--bogus'"},
    {"OnlyWithoutList", {"--only"}, "--only needs a list of classes"},
    {"OnlyUnknownClass", {"--only", "cpu,,nosuch"}, "unknown class 'nosuch' in --only"},
    {"OnlyEmpty", {"--only", ","}, "--only needs at least one class"},
    {"DriveWithAFolder", {"--drive", "C:\\x"}, "'C:\\x' is not a drive such as D:\\"},
    {"FlagWithAValue", {"--yes=1"}, "unknown argument '--yes=1'"},
    {"BaselineWithoutFile", {"--baseline"}, "--baseline needs an earlier report.json"},
    {"CompareWithOneFile", {"--compare", "a.json"}, "--compare needs two reports, OLD.json and NEW.json"},
    {"CompareGathersNothing", {"--compare", "a", "b", "--baseline", "c"}, "--compare gathers nothing: it goes only with --out"},
    {"SendWithoutToken", {"--send", "http://127.0.0.1/"}, "--send and --token go together"},
    {"TokenWithoutSend", {"--token", "t"}, "--send and --token go together"},
    {"SendWithoutAddress", {"--send"}, "--send needs the fleet server's address"},
    {"CompareSendsNothing", {"--compare", "a", "b", "--send", "u", "--token", "t"},
     "--compare gathers nothing: it goes only with --out"},
    {"LongPingHost", {"--ping", std::string(256, 'h')}, "--ping: a host name has at most 255 characters"},
    {"ReplayWithoutFile", {"--replay"}, "--replay needs the capture to replay"},
    {"ReplayMeasuresNothing", {"--replay", "a", "--upload"}, "--replay runs no benchmark: --upload and --ping measure this PC"},
    {"ReplayPingsNothing", {"--replay", "a", "--ping", "h"}, "--replay runs no benchmark: --upload and --ping measure this PC"},
    {"ReplayCapturesNothing", {"--replay", "a", "--capture", "b"},
     "--replay reads nothing of this PC: there is nothing to --capture"},
    {"ReplaySendsNothing", {"--replay", "a", "--send", "u", "--token", "t"},
     "--replay does not post: the fleet server keeps the reports of PCs"},
    {"CompareReplaysNothing", {"--compare", "a", "b", "--replay", "c"}, "--compare gathers nothing: it goes only with --out"},
};
INSTANTIATE_TEST_SUITE_P(Report, OptionsRefused, ::testing::ValuesIn(kBad),
                         [](const ::testing::TestParamInfo<BadArgs>& info) { return std::string(info.param.name); });

// Looks for each option as a substring of the usage text, so layout and wording can change freely.
TEST(ReportOptions, UsageNamesEveryOption) {
    const std::string usage = UsageText();
    // The list is kept by hand: a new option is covered only once it is added here.
    for (const char* option : {"--yes", "--quick", "--only", "--drive", "--upload", "--ping", "--baseline", "--out",
                               "--send", "--token", "--compare", "--capture", "--replay"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

// --- whole files or none ------------------------------------------------------------------------

std::string ReadAll(const std::string& path) {
    // Binary mode returns the bytes as they are on disk, with no translation of line ends.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // A file that cannot be opened yields an empty string here and no error, so callers compare
    // with text that is not empty.
    out << in.rdbuf();
    return out.str();
}

bool Exists(const std::string& path) {
    struct stat s;
    // Any failure of stat counts as absent, and a folder counts as existing just as a file does.
    return stat(path.c_str(), &s) == 0;
}

// A folder of the test's own, removed with what is in it.
struct TempFolder {
    std::string path;
    TempFolder() {
        // mkdtemp replaces the six X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/fndreport-files-XXXXXX";
        path = mkdtemp(name);
    }
    // Recursive, because tests leave files and subfolders in it. It runs when the test's scope
    // ends, also after a failed ASSERT, which returns from the test.
    ~TempFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
};

// The success path with the default writer: the contents arrive under the final names, and the
// names from PartialName are gone afterwards.
TEST(ReportFiles, EveryFileWholeAndNoTemporaryFileLeft) {
    TempFolder dir;
    std::string error;
    ASSERT_TRUE(WriteAll(dir.path, {{"report.txt", "text"}, {"report.json", "{}\n"}}, &error)) << error;
    EXPECT_EQ(ReadAll(dir.path + "/report.txt"), "text");
    EXPECT_EQ(ReadAll(dir.path + "/report.json"), "{}\n");
    EXPECT_FALSE(Exists(dir.path + "/" + PartialName("report.txt")));
    EXPECT_FALSE(Exists(dir.path + "/" + PartialName("report.json")));
}

// The writer fails halfway through the second file (a full disk, a run stopped): every earlier
// report file stays as it was, and no temporary file is left.
TEST(ReportFiles, AnInterruptedWriteLeavesThePreviousReport) {
    TempFolder dir;
    std::string error;
    // Writes the previous report with the default writer. It must succeed, or the comparisons with
    // the old contents further down would mean nothing.
    ASSERT_TRUE(WriteAll(dir.path, {{"report.txt", "old text"}, {"report.json", "old json"}, {"report.html", "old page"}},
                         &error));
    int calls = 0;
    // Stands in for the default writer and counts its calls by reference: the first file is
    // written whole, and from the second call on each write stops halfway and reports failure.
    const WriteFn failing = [&](const std::string& path, const std::string& content) {
        if (++calls < 2) return WritePlainFile(path, content);
        // The stream is a temporary and closes at the end of the statement, so the half file is on
        // disk before false is returned. Of "new json", 8 characters, the 4 characters "new " are
        // written.
        std::ofstream(path, std::ios::binary) << content.substr(0, content.size() / 2);
        return false;
    };
    EXPECT_FALSE(WriteAll(dir.path, {{"report.txt", "new text"}, {"report.json", "new json"}, {"report.html", "new page"}},
                          &error, failing));
    // The error names the final file, not the temporary one that was being written.
    EXPECT_EQ(error, "cannot write " + dir.path + "/report.json");
    // This is the telling check: the new report.txt had been written completely when report.json
    // failed, yet its old text must still be there. No file may be replaced before all of them are
    // written.
    EXPECT_EQ(ReadAll(dir.path + "/report.txt"), "old text");
    EXPECT_EQ(ReadAll(dir.path + "/report.json"), "old json");
    EXPECT_EQ(ReadAll(dir.path + "/report.html"), "old page");
    // Covers the finished first file and the half-written second one, as well as the third.
    for (const char* name : {"report.txt", "report.json", "report.html"}) {
        EXPECT_FALSE(Exists(dir.path + "/" + PartialName(name))) << name;
    }
}

TEST(ReportFiles, AMissingFolderIsMade) {
    TempFolder dir;
    std::string error;
    // CheckFolder does more than look: a folder that is missing is created, here below a parent
    // that exists.
    EXPECT_TRUE(CheckFolder(dir.path + "/new", &error)) << error;
    EXPECT_TRUE(Exists(dir.path + "/new"));
}

TEST(ReportFiles, AFolderThatCannotBeWrittenIsRefusedWithWhy) {
    TempFolder dir;
    // A file where the folder would be: no folder can be made, whoever runs the test.
    std::ofstream(dir.path + "/file") << "x";
    std::string error;
    EXPECT_FALSE(CheckFolder(dir.path + "/file/sub", &error));
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    // What follows the opening parenthesis is left open.
    EXPECT_EQ(error.rfind("the folder " + dir.path + "/file/sub does not exist and cannot be made (", 0), 0u) << error;
    // Here the path itself exists but is a file, which must be refused as well: existing is not
    // enough.
    EXPECT_FALSE(CheckFolder(dir.path + "/file", &error));
    EXPECT_NE(error.find("cannot be made"), std::string::npos) << error;
}

}  // namespace
}  // namespace fndreport
