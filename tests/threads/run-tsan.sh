#!/usr/bin/env bash
# The threaded tests of the process-wide state once more, built with ThreadSanitizer in a host
# build of their own ($FND_BUILD/host-tsan, only the core, the simulated machine and these
# tests). A data race fails the run as a failed test does. Writes "PASSED FAILED SKIPPED" into
# $FND_RESULTS/tsan and a skipped test's name into $FND_RESULTS/tsan.skips.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
: "${FND_ROOT:=$(cd "$here/../.." && pwd)}"
: "${FND_BUILD:=build}"
: "${FND_RESULTS:=$FND_ROOT/$FND_BUILD/test-results}"
mkdir -p "$FND_RESULTS"
dir="$FND_ROOT/$FND_BUILD/host-tsan"
log="$dir/tsan-run.log"
mkdir -p "$dir"

if ! cmake -S "$FND_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFND_SANITIZE_THREAD=ON >"$dir/configure.log" 2>&1 ||
   ! cmake --build "$dir" --target fnd_thread_tests -j "$(nproc)" >"$dir/build.log" 2>&1; then
  echo "not ok tsan: the ThreadSanitizer build failed (see $dir/build.log)"
  echo "0 1 0" >"$FND_RESULTS/tsan"
  exit 1
fi

TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  "$dir/fnd_thread_tests" --gtest_color=no >"$log" 2>&1
rc=$?
passed=$(grep -c '^\[       OK \]' "$log")
failed=$(grep -cE '^\[  FAILED  \] .*\([0-9]+ ms\)$' "$log")
grep -E '^\[  SKIPPED \] .*\([0-9]+ ms\)$' "$log" | sed -E 's/^\[  SKIPPED \] ([^ ]+).*/\1: skipped under ThreadSanitizer/' >"$FND_RESULTS/tsan.skips"
skipped=$(grep -c . "$FND_RESULTS/tsan.skips")
if grep -q 'WARNING: ThreadSanitizer' "$log" || { [ "$rc" -ne 0 ] && [ "$failed" -eq 0 ]; }; then
  grep -A30 'WARNING: ThreadSanitizer' "$log" | head -n 60
  failed=$((failed + 1))
fi
echo "tsan: $passed passed, $failed failed, $skipped skipped (log: $log)"
echo "$passed $failed $skipped" >"$FND_RESULTS/tsan"
[ "$failed" -eq 0 ]
