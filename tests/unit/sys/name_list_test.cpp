// One-line name lists: separators between names or after each, and a list handed over leaves
// an empty one behind.
#include "sys/name_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fnd {
namespace {

// Checks that NameList puts "; " between names with Add or after each name with AddFollowed, and
// that Take hands the text over and leaves the list empty.
struct ListCase {
    const char* name;
    std::vector<const char*> names;
    bool followed;
    const char* expected;
};

class NameLists : public ::testing::TestWithParam<ListCase> {};

TEST_P(NameLists, JoinsTheNames) {
    NameList list;
    // With no names the loop is skipped, so Take also meets a list that nothing was added to.
    for (const char* n : GetParam().names) GetParam().followed ? list.AddFollowed(n) : list.Add(n);
    EXPECT_EQ(list.Take(), GetParam().expected);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.Take(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Lists, NameLists,
    ::testing::Values(ListCase{"Between", {"Alpha", "Beta", "Gamma"}, false, "Alpha; Beta; Gamma"},
                      ListCase{"OneName", {"Alpha"}, false, "Alpha"}, ListCase{"None", {}, false, ""},
                      ListCase{"AfterEach", {"Program Manager", "Untitled - Notepad"}, true,
                               "Program Manager; Untitled - Notepad; "},
                      ListCase{"AfterTheOnlyOne", {"Title"}, true, "Title; "}),
    [](const auto& info) { return std::string(info.param.name); });

// The second name gets no separator in front: after Take the list treats it as a first name, while
// the text handed over earlier keeps its value.
TEST(NameLists, ListStartsAgainAfterItIsHandedOver) {
    NameList list;
    list.Add("First");
    const std::string handed = list.Take();
    list.Add("Second");
    EXPECT_EQ(handed, "First");
    EXPECT_EQ(list.text(), "Second");
}

}  // namespace
}  // namespace fnd
