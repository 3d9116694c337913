// The bus-step rounding of measured clocks and the reading of firmware numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cpu/clock.h"

namespace fnd::cpu {
namespace {

TEST(RoundMhz, SnapsToABusStepWithinOnePercent) {
    struct Case {
        double mhz;
        int expected;
    } cases[] = {
        {1700.3, 1700},   // step 50
        {733.0, 733},     // 66.6666666 x 11 = 733.3333326, plus 0.4, truncated
        {866.0, 867},     // 866.6666658 + 0.4
        {2394.0, 2400},   // 133.3333333 x 18 = 2399.9999994 deviates a hair less than 2400
        {450.2, 450},
        {47.0, 47},       // no step within 1 %
        {0.0, 0},
        {99.8, 100},      // 25 x 4 within 1 %; 33.3333333 x 3 deviates more
        {366.0, 367},     // up to 385 the low steps: 33.3333333 x 11
        {386.0, 386},     // above 385 only 50 and 66.6666666: both 3.6 % away
        {1880.0, 1867},   // up to 1900 the middle steps: 66.6666666 x 28
        {1966.0, 1966},   // above 1900 only 100 and 133.3333333 (50 x 39 would be within 1 %)
        {2596.1, 2600},   // 100 x 26 (0.15 %) beats 133.3333333 x 19 (2.4 %)
    };
    for (const Case& c : cases) EXPECT_EQ(RoundMhz(c.mhz), c.expected) << c.mhz;
}

TEST(RoundMhz, ValuesThatAreNotAClockGiveZero) {
    EXPECT_EQ(RoundMhz(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(RoundMhz(std::nan("")), 0);
    EXPECT_EQ(RoundMhz(1e30), 0);
}

TEST(LeadingNumber, ReadsAsAtoiDoes) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"1400", 1400}, {"1400 MHz", 1400}, {"  133", 133}, {"\t-5", -5}, {"+7x", 7}, {"MHz", 0},
        {"", 0},        {"0", 0},           {"99999999999", std::numeric_limits<int>::max()},
        {"-99999999999", std::numeric_limits<int>::min()},
    };
    for (const Case& c : cases) EXPECT_EQ(LeadingNumber(c.text), c.expected) << c.text;
    EXPECT_EQ(LeadingNumber(nullptr), 0);
}

}  // namespace
}  // namespace fnd::cpu
