// The test runner's self-check (tests/runners/run.sh) sets FND_RUNNER_SELFCHECK: this test then
// skips on purpose, and the native runner must count it as skipped and list its reason, never
// count it as passed. In any other run it passes.
#include <cstdlib>

#include <gtest/gtest.h>

TEST(RunnerSelfCheck, SkipsWhenTheSelfCheckAsks) {
    if (std::getenv("FND_RUNNER_SELFCHECK") != nullptr) GTEST_SKIP() << "the runner's self-check asked for this skip";
    SUCCEED();
}
