#!/usr/bin/env bash
# Native unit tests of the portable core over the simulated machine, then the threaded ones
# under ThreadSanitizer.
set -uo pipefail
cd "$FND_ROOT/$FND_BUILD/host"
out=$(mktemp)
ctest --output-on-failure -j "$(nproc)" 2>&1 | tee "$out"
rc=${PIPESTATUS[0]}
line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$out" | tail -n 1)
total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
failed=$(sed -E 's/.*passed, ([0-9]+) tests failed.*/\1/' <<<"$line")
[ -n "$total" ] || { total=0; failed=1; }
echo "$((total - failed)) $failed" >"$FND_RESULTS/native"
rm -f "$out"
# The threaded tests once more under ThreadSanitizer (their own result line, "tsan").
bash "$FND_ROOT/tests/threads/run-tsan.sh" || rc=1
exit $rc
