// Dhrystone 2.1 ends every run with the final values its own report lists; the array element
// [8][7] counts the iterations that really ran.
#include <gtest/gtest.h>

#include "cpu/dhrystone.h"

namespace fnd::cpu {
namespace {

// Runs the benchmark with several iteration counts and compares the state it returns with fixed
// values. Only the array counter may depend on the count: it ends at the number of runs plus 10,
// for example 5010 after 5000. Any other difference means that the work was changed or optimised
// away, which would make the timing meaningless. The allocation flag is asserted first because the
// record fields depend on it.
TEST(Dhrystone, FinalValuesOfTheBenchmark) {
    for (std::int32_t runs : {1, 10, 5000}) {
        SCOPED_TRACE(runs);
        const DhrystoneResult r = Dhrystone(runs);
        ASSERT_TRUE(r.allocated);
        EXPECT_EQ(r.intGlob, 5);
        EXPECT_EQ(r.boolGlob, 1);
        EXPECT_EQ(r.ch1Glob, 'A');
        EXPECT_EQ(r.ch2Glob, 'B');
        EXPECT_EQ(r.arr1Glob8, 7);
        EXPECT_EQ(r.arr2Glob8_7, runs + 10);
        EXPECT_EQ(r.ptrGlobDiscr, 0);
        EXPECT_EQ(r.ptrGlobEnumComp, 2);
        EXPECT_EQ(r.ptrGlobIntComp, 17);
        EXPECT_STREQ(r.ptrGlobStrComp, "DHRYSTONE PROGRAM, SOME STRING");
        EXPECT_EQ(r.nextDiscr, 0);
        EXPECT_EQ(r.nextEnumComp, 1);
        EXPECT_EQ(r.nextIntComp, 18);
        EXPECT_STREQ(r.nextStrComp, "DHRYSTONE PROGRAM, SOME STRING");
        EXPECT_EQ(r.int1Loc, 5);
        EXPECT_EQ(r.int2Loc, 13);
        EXPECT_EQ(r.int3Loc, 7);
        EXPECT_EQ(r.enumLoc, 1);
        EXPECT_STREQ(r.str1Loc, "DHRYSTONE PROGRAM, 1'ST STRING");
        EXPECT_STREQ(r.str2Loc, "DHRYSTONE PROGRAM, 2'ND STRING");
    }
}

// The score assumes this amount of work, so 2,000,000 + 10 guards the constant.
TEST(Dhrystone, TheTimedRunExecutesTwoMillionIterations) {
    EXPECT_EQ(Dhrystone(kDhrystoneRuns).arr2Glob8_7, 2000010);
}

}  // namespace
}  // namespace fnd::cpu
