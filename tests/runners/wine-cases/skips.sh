#!/usr/bin/env bash
# The Wine runner's self-check: one result, and under FND_RUNNER_SELFCHECK one skip on purpose.
source "$(dirname "$0")/../../wine/lib.sh"
check runner-selfcheck-ok 1 1
if [ "${FND_RUNNER_SELFCHECK:-}" = 1 ]; then
  skip runner-selfcheck-skip "the runner's self-check asked for this skip"
else
  ok runner-selfcheck-skip
fi
