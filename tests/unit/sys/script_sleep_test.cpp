/*
 * Runs ScriptSleep on a simulated machine that has three messages waiting, then reads the
 * machine's records: all three messages must have been pumped and exactly one sleep made, of the
 * length the case names.
 */
#include "sys/script_sleep.h"

#include <string>

#include <gtest/gtest.h>

#include "sim/fake_machine.h"

namespace fnd {
namespace {

struct SleepCase {
    int ms;
    std::uint32_t waited;
};
// GoogleTest finds this overload through the argument's namespace and uses it to print a failing
// case in words.
void PrintTo(const SleepCase& c, std::ostream* os) { *os << "Sleep " << c.ms << " ms waits " << c.waited << " ms"; }

class ScriptSleepTest : public ::testing::TestWithParam<SleepCase> {};

TEST_P(ScriptSleepTest, EmptiesTheQueueThenWaits) {
    fake::FakeMachine machine;
    machine.fakeUi.pendingMessages = 3;
    ScriptSleep(machine, GetParam().ms);
    EXPECT_EQ(machine.fakeUi.pumped, 3);
    ASSERT_EQ(machine.fakeTiming.sleeps.size(), 1u);
    EXPECT_EQ(machine.fakeTiming.sleeps[0], GetParam().waited);
}

// A negative wait would be an endless one for Sleep(DWORD): it does not block.
INSTANTIATE_TEST_SUITE_P(Waits, ScriptSleepTest,
                         ::testing::Values(SleepCase{250, 250}, SleepCase{0, 0}, SleepCase{-1, 0},
                                           SleepCase{-2147483647 - 1, 0}),
                         [](const auto& info) {
                             const int ms = info.param.ms;
                             // Widened before the sign is turned, because negating the smallest
                             // int overflows: it becomes Minus2147483648ms. The word stands for
                             // the minus sign, which a test name cannot hold.
                             return (ms < 0 ? "Minus" + std::to_string(-static_cast<long long>(ms)) : std::to_string(ms)) + "ms";
                         });

}  // namespace
}  // namespace fnd
