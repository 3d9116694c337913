// Every area the machine declares is wired: in the process's real machine (an area left out
// would be a null call inside the component) and in the simulated one.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string ReadSource(const std::string& relative) {
    std::ifstream in(std::string(FND_SOURCE_DIR) + "/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::set<std::string> Matches(const std::string& text, const std::regex& pattern) {
    std::set<std::string> names;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) names.insert((*it)[1]);
    return names;
}

const std::set<std::string>& DeclaredAreas() {
    static const std::set<std::string> areas =
        Matches(ReadSource("src/platform/machine.h"), std::regex(R"(\n\s*\w+\*\s+(\w+)\s*=\s*nullptr;)"));
    return areas;
}

TEST(MachineWiring, DeclaresAreas) { EXPECT_GE(DeclaredAreas().size(), 8u); }

TEST(MachineWiring, RealMachineWiresEveryArea) {
    const auto wired =
        Matches(ReadSource("src/platform/win32/win32_machine.cpp"), std::regex(R"(\bm\.(\w+)\s*=\s*&)"));
    EXPECT_EQ(wired, DeclaredAreas());
}

// A simulated area names the slots it fills first among its arguments; one may fill two.
TEST(MachineWiring, SimulatedMachineWiresEveryArea) {
    const auto arguments = Matches(ReadSource("src/sim/fake_machine.h"),
                                   std::regex(R"(\n\s*Plugged<\w+>\s+\w+\{([^}]*)\};)"));
    std::set<std::string> wired;
    for (const std::string& list : arguments) {
        const auto names = Matches("," + list, std::regex(R"(,\s*(\w+))"));
        wired.insert(names.begin(), names.end());
    }
    for (const std::string& area : DeclaredAreas()) EXPECT_TRUE(wired.count(area)) << area << " is not wired";
}

}  // namespace
