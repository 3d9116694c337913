// Index building, string numbers and string tables over crafted tables.
#include <gtest/gtest.h>

#include "smbios/smbios.h"
#include "smbios_support.h"

namespace fnd::test {
namespace {

// Feeds hand-made SMBIOS tables to the parser and checks which structures it indexes and which
// strings it finds. Each test assigns bytes to a table, which builds an index of pointers to the
// structure starts, and then compares types, offsets or strings reached through those pointers.
// The index and the string table are both null-terminated and limited in size, and the tests pin
// the limit as well as the terminator. Malformed input is expected to end the walk early and keep
// what was indexed before it.
std::vector<int> TypesOf(const SmbiosTable& table) {
    std::vector<int> types;
    for (int i = 0; i < table.index().count; ++i) types.push_back(table.index().entries[i][0]);
    return types;
}

// Index entries are pointers, so they are turned into offsets from the table's own data(). That
// holds wherever the table keeps its bytes.
std::vector<std::size_t> OffsetsOf(const SmbiosTable& table) {
    std::vector<std::size_t> offsets;
    for (int i = 0; i < table.index().count; ++i)
        offsets.push_back(static_cast<std::size_t>(table.index().entries[i] - table.data()));
    return offsets;
}

struct IndexCase {
    const char* name;
    Bytes table;
    std::vector<int> types;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// IndexCase. Without it a failure would not show the case by its name.
void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.name; }

class IndexRules : public ::testing::TestWithParam<IndexCase> {};

TEST_P(IndexRules, IndexesTheExpectedStructures) {
    SmbiosTable table;
    // For the Empty case the size is 0 and data() may be null, so Assign has to cope with both.
    table.Assign(GetParam().table.data(), GetParam().table.size());
    EXPECT_EQ(TypesOf(table), GetParam().types);
    // The slot after the last structure must be null; for an empty index that is entries[0].
    EXPECT_EQ(table.index().entries[table.index().count], nullptr);
}

// One structure with a string and one without, so the walk has to get past both a filled and an
// empty string-set.
const Bytes kSystem = Structure(1, 1, Formatted(8, {{4, 1}}), {"Maker"});
const Bytes kChassis = Structure(3, 2, Formatted(9, {}));

// A structure header is four bytes, so a length byte below 4 ends the walk: {0, 2} after kSystem
// reads as type 0 with length 2 and leaves just {1}. A length of exactly 4 is accepted, as in {0,
// 4, 0, 0, 0, 0}, whose last two zeros are its empty string-set; the zeros after that are padding,
// because a type 0 has now been seen. A structure whose string-set runs off the end is still
// indexed, but a lone type byte with no length byte is not.
INSTANTIATE_TEST_SUITE_P(
    Tables, IndexRules,
    ::testing::Values(
        IndexCase{"FormattedLengthBelowFourStops", Concat({{1, 3, 0, 0, 0, 0}, kSystem}), {}},
        IndexCase{"LengthFourIsAStructure", Concat({{8, 4, 0, 0, 0, 0}, kSystem, EndOfTable()}), {8, 1}},
        IndexCase{"EndOfTableIsNotIndexedNorWhatFollows", Concat({kSystem, EndOfTable(), kChassis}), {1}},
        IndexCase{"NoEndOfTableStopsAtTheEnd", Concat({kSystem, kChassis}), {1, 3}},
        // Type 5 followed by 05 12: no string-set, the next structure starts right there.
        IndexCase{"Type5WithoutStringSet", Concat({{5, 15, 0, 0, 3, 4, 5, 5, 10, 0, 0, 0, 0, 0, 0},
                                                   Structure(18, 7, Formatted(23, {})), EndOfTable()}),
                  {5, 18}},
        // Followed by 20 00 its string-set is skipped as usual.
        IndexCase{"Type5WithBlankString", Concat({{5, 15, 0, 0, 3, 4, 5, 5, 10, 0, 0, 0, 0, 0, 0, 0x20, 0, 0},
                                                  kChassis, EndOfTable()}),
                  {5, 3}},
        IndexCase{"Type5WithEmptyStringSet", Concat({Structure(5, 1, Formatted(15, {})), kChassis}), {5, 3}},
        // After a type 0, zero bytes between structures are passed over.
        IndexCase{"ZerosSkippedAfterBios", Concat({Structure(0, 0, Formatted(18, {})), {0, 0, 0}, kSystem, {0},
                                                   kChassis, EndOfTable()}),
                  {0, 1, 3}},
        // A zero followed by a BIOS structure's length is a further BIOS structure, not padding
        // (machines with option ROMs list several in a row).
        IndexCase{"BiosStructuresInARow", Concat({Structure(0, 0, Formatted(19, {})), Structure(0, 1, Formatted(19, {})),
                                                  Structure(0, 2, Formatted(18, {})), kSystem, EndOfTable()}),
                  {0, 0, 0, 1}},
        IndexCase{"PaddingThenBios", Concat({Structure(0, 0, Formatted(19, {})), {0, 0}, Structure(0, 1, Formatted(19, {})),
                                             kSystem}),
                  {0, 0, 1}},
        // Without one, a zero byte starts a type 0 structure whose length byte decides.
        IndexCase{"ZeroStartsBiosWhenNoneSeen", Concat({kSystem, {0, 2}, kChassis}), {1}},
        IndexCase{"ZeroStartsBiosAndThenSkipsZeros", Concat({kSystem, {0, 4, 0, 0, 0, 0}, {0, 0}, kChassis}),
                  {1, 0, 3}},
        IndexCase{"TruncatedStringSet", Concat({kSystem, {3, 9, 2, 0, 0, 0, 0, 0, 0, 'A', 'B'}}), {1, 3}},
        IndexCase{"LengthByteBeyondTheEnd", Concat({kSystem, {3}}), {1}},
        IndexCase{"Empty", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SmbiosIndex, KeepsAtMost127Structures) {
    Bytes all;
    for (int i = 0; i < 130; ++i) {
        // Types cycle through 1 to 3, which keeps clear of the special handling of types 0 and 5.
        // The handle is the running number, so it tells later which structure was kept.
        const Bytes s = Structure(static_cast<std::uint8_t>(i % 3 + 1), static_cast<std::uint16_t>(i), Formatted(6, {}));
        all.insert(all.end(), s.begin(), s.end());
    }
    const Bytes end = EndOfTable();
    all.insert(all.end(), end.begin(), end.end());
    SmbiosTable table;
    table.Assign(all.data(), all.size());
    ASSERT_EQ(table.index().count, 127);
    EXPECT_EQ(table.index().entries[127], nullptr);
    const std::uint8_t* last = table.index().entries[126];
    // The handle is little-endian at offsets 2 and 3. Counting from 0, the 127th structure has
    // handle 126, so the first 127 are kept and the last three dropped.
    EXPECT_EQ(last[2] | (last[3] << 8), 126);
}

TEST(SmbiosIndex, StructuresStartWhereTheStringSetEnds) {
    const Bytes t = Concat({kSystem, kChassis, EndOfTable()});
    SmbiosTable table;
    table.Assign(t.data(), t.size());
    // kSystem.size() includes its string-set and closing zeros, so the second offset is right only
    // if the walk skipped them all.
    EXPECT_EQ(OffsetsOf(table), (std::vector<std::size_t>{0, kSystem.size()}));
}

struct StringCase {
    const char* name;
    std::vector<std::string> strings;
    int n;
    const char* expected;  // null: none
};

class StringNumbers : public ::testing::TestWithParam<StringCase> {};

// The lookup gets only the structure's address and no end of data, so it relies on the string-set
// being closed by its zeros.
TEST_P(StringNumbers, FindsTheNthString) {
    const Bytes t = Structure(1, 1, Formatted(8, {}), GetParam().strings);
    SmbiosTable table;
    table.Assign(t.data(), t.size());
    const char* s = SmbiosStringByNumber(table.index().entries[0], GetParam().n);
    if (GetParam().expected == nullptr) {
        EXPECT_EQ(s, nullptr);
    } else {
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s, GetParam().expected);
    }
}

// String numbers start at 1. An empty set still reads as one empty string, so number 1 gives ""
// and number 2 nothing. 257 cut to a byte would be 1 and wrongly find "A".
INSTANTIATE_TEST_SUITE_P(Numbers, StringNumbers,
                         ::testing::Values(StringCase{"Zero", {"A"}, 0, nullptr},
                                           StringCase{"Negative", {"A"}, -1, nullptr},
                                           StringCase{"First", {"A", "B"}, 1, "A"},
                                           StringCase{"Last", {"A", "B"}, 2, "B"},
                                           StringCase{"PastTheSet", {"A"}, 2, nullptr},
                                           StringCase{"OneOfAnEmptySetIsEmpty", {}, 1, ""},
                                           StringCase{"TwoOfAnEmptySet", {}, 2, nullptr},
                                           StringCase{"Beyond256", {"A"}, 257, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// Of 70 strings s1 to s63 fill slots 0 to 62, and slot 63 is kept for the closing null.
TEST(SmbiosStringTable, RecordsAtMost63Strings) {
    std::vector<std::string> strings;
    for (int i = 1; i <= 70; ++i) strings.push_back("s" + std::to_string(i));
    const Bytes t = Structure(11, 1, {70}, strings);
    SmbiosTable table;
    table.Assign(t.data(), t.size());
    smbios::StringTable st;
    BuildStringTable(table.index().entries[0], &st);
    EXPECT_STREQ(st.entries[0], "s1");
    EXPECT_STREQ(st.entries[62], "s63");
    EXPECT_EQ(st.entries[63], nullptr);
}

// Agrees with the lookup by number, where string 1 of an empty set is also "".
TEST(SmbiosStringTable, EmptySetRecordsOneEmptyString) {
    const Bytes t = Structure(1, 1, Formatted(8, {}));
    SmbiosTable table;
    table.Assign(t.data(), t.size());
    smbios::StringTable st;
    BuildStringTable(table.index().entries[0], &st);
    EXPECT_STREQ(st.entries[0], "");
    EXPECT_EQ(st.entries[1], nullptr);
}

TEST(SmbiosStringTable, Type5WithoutStringSetHasNone) {
    // The 15 formatted bytes end just before 5, 12. Those two are not a string-set, and no zero
    // follows them, so reading them as text would run past the data. The result is no string at
    // all, unlike the empty set above.
    const Bytes t = {5, 15, 0, 0, 3, 4, 5, 5, 10, 0, 0, 0, 0, 0, 0, 5, 12};
    SmbiosTable table;
    table.Assign(t.data(), t.size());
    smbios::StringTable st;
    BuildStringTable(table.index().entries[0], &st);
    EXPECT_EQ(st.entries[0], nullptr);
}

}  // namespace
}  // namespace fnd::test
