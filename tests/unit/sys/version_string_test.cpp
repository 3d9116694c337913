// One named string of a version block: the real blocks of the test data against the strings
// their decoder prints, and crafted blocks for the translation rules, the fallback table, the
// language-0 rule and the cut to the buffer.
#include "sys/version_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "sim/fake_machine.h"

namespace fnd {
namespace {

namespace fs = std::filesystem;
using fake::BuildVersionBlock;
using fake::VersionTable;
using Translations = std::vector<std::pair<std::uint16_t, std::uint16_t>>;

// Calls GetVersionString the way its users do and turns the buffer into a string. The text is
// taken up to the first zero byte, so the answer is right only if the function ended it properly.
// With size 0 nothing may be read back and the result is empty.
std::string Read(platform::Machine& machine, std::vector<std::uint8_t>& block, const char* name,
                 std::uint32_t size = kVersionStringSize, bool* found = nullptr) {
    // The filler 'x' makes a missing terminator visible in the compared text. At least one byte is
    // allocated, so the pointer handed over points at real storage even for size 0.
    std::vector<char> out(size ? size : 1, 'x');
    // An empty vector stands for a file without a version block and goes in as a null pointer.
    const bool ok = GetVersionString(machine, block.empty() ? nullptr : block.data(), name, out.data(), size);
    if (found) *found = ok;
    return size ? std::string(out.data()) : std::string();
}

// --- Crafted blocks -----------------------------------------------------------------------

struct CraftedCase {
    const char* label;
    std::vector<VersionTable> tables;
    Translations translations;
    // False leaves the translation table out of the block altogether, which differs from an empty
    // one: with an empty table the US English fallback is still tried, without a table the string
    // is not found at all.
    bool withTranslation;
    const char* name;
    bool found;
    std::string text;
};

// Longer than the 255 characters that fit beside the terminator in a buffer of kVersionStringSize.
const std::string kLong(300, 'L');

// A table's key is the language and the code page as eight hex digits, so the translation entry
// {0x0409, 0x04B0} leads to "040904B0". The cases vary which tables exist and which of them the
// translation entries name.
std::vector<CraftedCase> CraftedCases() {
    const VersionTable us1200{"040904B0", {{"FileVersion", "1.2.3.4"}, {"CompanyName", "Maker"}}};
    const VersionTable us1252{"040904E4", {{"FileVersion", "9.9"}, {"ProductName", "Fallback"}}};
    return {
        {"TableOfTheTranslationEntry", {us1200}, {{0x0409, 0x04B0}}, true, "FileVersion", true, "1.2.3.4"},
        {"SecondEntryWhenTheFirstLacksTheString",
         {{"040704B0", {{"CompanyName", "Hersteller"}}}, us1200},
         {{0x0407, 0x04B0}, {0x0409, 0x04B0}},
         true,
         "FileVersion",
         true,
         "1.2.3.4"},
        {"FirstEntryWins", {{"040704B0", {{"CompanyName", "Hersteller"}}}, us1200},
         {{0x0407, 0x04B0}, {0x0409, 0x04B0}}, true, "CompanyName", true, "Hersteller"},
        {"KeyWithLowerCaseDigits", {{"040104b0", {{"FileDescription", "Arabic"}}}}, {{0x0401, 0x04B0}}, true,
         "FileDescription", true, "Arabic"},
        {"EmptyTranslationTableUsesUsEnglish1252", {us1252}, {}, true, "ProductName", true, "Fallback"},
        {"UnlistedTableUsesUsEnglish1252", {us1200, us1252}, {{0x0407, 0x04B0}}, true, "FileVersion", true, "9.9"},
        {"TranslationEntryBeforeTheFallback", {us1200, us1252}, {{0x0409, 0x04B0}}, true, "FileVersion", true,
         "1.2.3.4"},
        {"NoTranslationTable", {us1200, us1252}, {}, false, "FileVersion", false, ""},
        {"NameInNoTable", {us1200, us1252}, {{0x0409, 0x04B0}}, true, "LegalTrademarks", false, ""},
        {"NameCaseIgnoredLikeTheSystem", {us1200}, {{0x0409, 0x04B0}}, true, "fileversion", true, "1.2.3.4"},
        {"ValueOver255BytesCut", {{"040904B0", {{"Comments", kLong}}}}, {{0x0409, 0x04B0}}, true, "Comments", true,
         std::string(255, 'L')},
        {"EmptyValueFound", {{"040904B0", {{"InternalName", ""}}}}, {{0x0409, 0x04B0}}, true, "InternalName", true,
         ""},
        {"Windows1252Text", {{"040904B0", {{"LegalCopyright", "\xC2\xA9 2001 \xE2\x80\x94 Caf\xC3\xA9"}}}},
         {{0x0409, 0x04B0}}, true, "LegalCopyright", true, "\xA9 2001 \x97 Caf\xE9"},
        {"TextOutsideTheCodePage", {{"040904B0", {{"ProductName", "\xD9\x88\xD8\xA7\xDB\x8C\xD9\x86"}}}},
         {{0x0409, 0x04B0}}, true, "ProductName", true, "????"},
    };
}

class CraftedBlock : public ::testing::TestWithParam<CraftedCase> {};

// Each crafted case runs with the full-size buffer, so a cut happens just for the 300-character
// value. No case has a translation entry with language 0, hence the user's language must not be
// asked for.
TEST_P(CraftedBlock, AnswersTheNamedString) {
    const CraftedCase& c = GetParam();
    fake::FakeMachine machine;
    auto block = BuildVersionBlock(c.tables, c.translations, c.withTranslation);
    // Starts as the opposite of the expected answer, so a result flag that was never written fails
    // the test.
    bool found = !c.found;
    EXPECT_EQ(Read(machine, block, c.name, kVersionStringSize, &found), c.text);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(machine.fakeFileVersionInfo.languageCalls, 0);
}

INSTANTIATE_TEST_SUITE_P(Blocks, CraftedBlock, ::testing::ValuesIn(CraftedCases()),
                         [](const auto& info) { return std::string(info.param.label); });

// Both listed tables are asked in the order of their entries, and the fallback comes last. The
// block holds nothing but the fallback table, so every earlier query misses and the whole search
// shows in the record: 040704B0, 040C04E4, then 040904E4.
TEST(VersionString, QueriesTheTablesInTheirOrder) {
    fake::FakeMachine machine;
    auto block = BuildVersionBlock({{"040904E4", {{"FileVersion", "1"}}}}, {{0x0407, 0x04B0}, {0x040C, 0x04E4}});
    EXPECT_EQ(Read(machine, block, "FileVersion"), "1");
    EXPECT_EQ(machine.fakeFileVersionInfo.queries,
              (std::vector<std::string>{"\\VarFileInfo\\Translation", "\\StringFileInfo\\040704B0\\FileVersion",
                                        "\\StringFileInfo\\040C04E4\\FileVersion",
                                        "\\StringFileInfo\\040904E4\\FileVersion"}));
}

// The lookup under language 0 finds no table 000004B0, so the user's language is fetched and
// written into the translation entry, and the search goes on with 041D04B0. The caller's block is
// changed by the read, which is why it must be writable.
TEST(VersionString, LanguageZeroBecomesTheUsersLanguageInTheBlock) {
    fake::FakeMachine machine;
    machine.fakeFileVersionInfo.userLanguage = 0x041D;
    auto block = BuildVersionBlock({{"041D04B0", {{"FileDescription", "Svensk"}}}}, {{0x0000, 0x04B0}});
    EXPECT_EQ(Read(machine, block, "FileDescription"), "Svensk");
    EXPECT_EQ(machine.fakeFileVersionInfo.languageCalls, 1);

    // The entry itself now names the user's language: the next read finds the table at once.
    void* table = nullptr;
    std::uint32_t bytes = 0;
    // VerQueryValueA answers with a pointer into the block, so the bytes seen here are the block's
    // own. Four bytes are one entry: a 16-bit language and a 16-bit code page, low byte first,
    // hence 0x1D before 0x04 for 0x041D.
    ASSERT_TRUE(machine.fileVersionInfo->VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &table, &bytes));
    ASSERT_EQ(bytes, 4u);
    EXPECT_EQ(static_cast<std::uint8_t*>(table)[0], 0x1D);
    EXPECT_EQ(static_cast<std::uint8_t*>(table)[1], 0x04);
    EXPECT_EQ(Read(machine, block, "FileDescription"), "Svensk");
    // Still one call after two reads: the stored entry spares the second one the question.
    EXPECT_EQ(machine.fakeFileVersionInfo.languageCalls, 1);
}

// The language is replaced only after the lookup under language 0 has missed. Here 000004B0 exists
// and answers, so the user's language is never asked for.
TEST(VersionString, LanguageZeroTableOfItsOwnNeedsNoLanguage) {
    fake::FakeMachine machine;
    auto block = BuildVersionBlock({{"000004B0", {{"FileVersion", "neutral"}}}}, {{0x0000, 0x04B0}});
    EXPECT_EQ(Read(machine, block, "FileVersion"), "neutral");
    EXPECT_EQ(machine.fakeFileVersionInfo.languageCalls, 0);
}

// The entry becomes 0x0407, but the block has no table 040704B0 either. The failed attempt costs
// one language call and must not end the search before the fallback.
TEST(VersionString, LanguageZeroWithoutTheUsersTableFallsBack) {
    fake::FakeMachine machine;
    machine.fakeFileVersionInfo.userLanguage = 0x0407;
    auto block = BuildVersionBlock({{"040904E4", {{"FileVersion", "us"}}}}, {{0x0000, 0x04B0}});
    EXPECT_EQ(Read(machine, block, "FileVersion"), "us");
    EXPECT_EQ(machine.fakeFileVersionInfo.languageCalls, 1);
}

// The value has 15 characters, so 16 bytes are the smallest buffer that holds it whole. Five bytes
// keep four characters, and one byte has room for the terminator alone.
TEST(VersionString, CutToAnyBufferAndAlwaysTerminated) {
    fake::FakeMachine machine;
    auto block = BuildVersionBlock({{"040904B0", {{"FileVersion", "10.0.18362.1350"}}}}, {{0x0409, 0x04B0}});
    EXPECT_EQ(Read(machine, block, "FileVersion", 5), "10.0");
    EXPECT_EQ(Read(machine, block, "FileVersion", 1), "");
    EXPECT_EQ(Read(machine, block, "FileVersion", 16), "10.0.18362.1350");
    char untouched = 'x';
    // With size 0 there is no room even for a terminator: the call reports failure and must leave
    // the byte behind the pointer alone.
    EXPECT_FALSE(GetVersionString(machine, block.data(), "FileVersion", &untouched, 0));
    EXPECT_EQ(untouched, 'x');
}

TEST(VersionString, WithoutABlockIsEmpty) {
    fake::FakeMachine machine;
    std::vector<std::uint8_t> none;
    // Set to true so that the call has to clear it. A null block is answered before any query is
    // made.
    bool found = true;
    EXPECT_EQ(Read(machine, none, "FileVersion", kVersionStringSize, &found), "");
    EXPECT_FALSE(found);
    EXPECT_TRUE(machine.fakeFileVersionInfo.queries.empty());
}

TEST(VersionString, ReadsAFilesBlock) {
    fake::FakeMachine machine;
    auto built = BuildVersionBlock({{"040904B0", {{"FileVersion", "2.0"}}}}, {{0x0409, 0x04B0}});
    machine.fakeFileVersionInfo.SetBlock("C:\\WINDOWS\\App.exe", built);
    // Old content that the read must replace, not append to.
    std::vector<std::uint8_t> block{1, 2, 3};
    // The path differs in letter case from the one the block was stored under, as Windows file
    // names may.
    EXPECT_EQ(ReadVersionBlock(machine, "c:\\windows\\app.exe", &block), VersionBlockRead::kRead);
    EXPECT_EQ(block, built);
    EXPECT_EQ(Read(machine, block, "FileVersion"), "2.0");

    // The block still holds the previous file's data here. Both unsuccessful results have to empty
    // it, or a caller would go on to read the wrong file's strings.
    EXPECT_EQ(ReadVersionBlock(machine, "C:\\WINDOWS\\none.exe", &block), VersionBlockRead::kNone);
    EXPECT_TRUE(block.empty());
    // The file does have a block, so the failure of the call itself must be told apart from a file
    // that has none.
    machine.fakeFileVersionInfo.infoFails = true;
    EXPECT_EQ(ReadVersionBlock(machine, "C:\\WINDOWS\\App.exe", &block), VersionBlockRead::kFailed);
    EXPECT_TRUE(block.empty());
}

// --- Real version resources ---------------------------------------------------------------

fs::path VersionDataDir() { return fs::path(FND_TESTDATA_DIR) / "versioninfo"; }

// Runs while the tests are being registered, before any test body. The error_code overload turns a
// missing directory into an empty walk instead of an exception that would end the whole program.
std::vector<std::string> RealBlocks() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(VersionDataDir(), error))
        if (entry.path().extension() == ".bin") names.push_back(entry.path().stem().string());
    // The order of a directory walk is unspecified; sorting keeps the tests in the same order
    // everywhere.
    std::sort(names.begin(), names.end());
    // A placeholder keeps the suite from being empty. Its files do not exist, so the test fails
    // with the message about the missing data instead of silently not running.
    if (names.empty()) names.push_back("none");
    return names;
}

// The strings of the decoder's first string table, in its order.
std::vector<std::pair<std::string, std::string>> ExpectedStrings(const fs::path& file, std::string* table) {
    std::ifstream in(file);
    std::vector<std::pair<std::string, std::string>> strings;
    std::string line;
    bool inTable = false;
    while (std::getline(in, line)) {
        // rfind at position 0 is a prefix test. The 12 characters of the prefix are cut off,
        // leaving the table's key for the failure message.
        if (line.rfind("StringTable ", 0) == 0) {
            // A second table may repeat the same names in another language, so reading stops at
            // its heading.
            if (inTable) break;
            inTable = true;
            *table = line.substr(12);
            continue;
        }
        if (!inTable) continue;
        // The strings are indented by two blanks; the first line that is not closes the table.
        if (line.rfind("  ", 0) != 0) break;
        const std::size_t eq = line.find(" =");
        if (eq == std::string::npos) continue;
        // For "  FileVersion = 1.0" eq is 13: the name is the 11 characters from position 2 and
        // the value starts at 16. A line that stops at " =" has an empty value, and the length
        // test keeps substr from throwing when nothing follows the sign.
        std::string value = line.size() > eq + 3 ? line.substr(eq + 3) : "";
        strings.emplace_back(line.substr(2, eq - 2), value);
    }
    return strings;
}

class RealBlock : public ::testing::TestWithParam<std::string> {};

TEST_P(RealBlock, GivesTheDecodersStrings) {
    const fs::path bin = VersionDataDir() / (GetParam() + ".bin");
    const fs::path expected = VersionDataDir() / "expected" / (GetParam() + ".pefile.txt");
    // Fatal, because the rest would only compare empty data.
    ASSERT_TRUE(fs::exists(bin) && fs::exists(expected)) << "the version resources are missing: " << bin << ", " << expected
                                                      << " (tests/data belongs to the checkout)";
    std::ifstream in(bin, std::ios::binary);
    std::vector<std::uint8_t> block((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string table;
    const auto strings = ExpectedStrings(expected, &table);
    ASSERT_FALSE(strings.empty()) << expected;

    fake::FakeMachine machine;
    int nonEmpty = 0;
    for (const auto& [name, value] : strings) {
        nonEmpty += !value.empty();
        // The expected file is UTF-8 while the function answers in the ANSI code page, so the
        // expectation takes the same conversion and the same cut to the buffer before the two are
        // compared.
        const std::string ansi = machine.fakeText.WideToAnsi(fake::Utf8ToUtf16(value));
        EXPECT_EQ(Read(machine, block, name.c_str()), ansi.substr(0, kVersionStringSize - 1))
            << name << " in table " << table;
    }
    // An empty expectation also matches an empty answer, so a misread file could pass the loop.
    // Three real values show that something was compared.
    EXPECT_GE(nonEmpty, 3) << "the decoder's output was not read";
    bool found = true;
    EXPECT_EQ(Read(machine, block, "NoSuchString", kVersionStringSize, &found), "");
    EXPECT_FALSE(found);
}

INSTANTIATE_TEST_SUITE_P(TestData, RealBlock, ::testing::ValuesIn(RealBlocks()), [](const auto& info) {
    std::string name = info.param;
    // GoogleTest takes only letters, digits and underscores in a name. The cast is needed because
    // isalnum is undefined for negative values. Two files that differ just in punctuation would
    // get the same name, which GoogleTest refuses.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

}  // namespace
}  // namespace fnd
