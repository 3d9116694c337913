#!/usr/bin/env bash
# Runs the test suites and prints one closing line for all of them.
#   tests/run-all.sh            every suite
#   tests/run-all.sh native     native unit tests (and fuzz runs)
#   tests/run-all.sh wine       Wine tests (the 32-bit prefix, then the 64-bit group)
#   tests/run-all.sh wine64     the 64-bit group only
#
# A suite script reports by writing one line "PASSED FAILED SKIPPED" into $FND_RESULTS/<suite>
# and, for every test it did not run, one line "<test>: <reason>" into $FND_RESULTS/<suite>.skips.
# The closing lines are one line per skip with its reason, then
#   total: N passed, N failed, N skipped
# A skip is never a pass; the run exits non-zero when anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
export FND_ROOT=$root
export FND_BUILD=${BUILD:-build}
export FND_RESULTS=$root/$FND_BUILD/test-results
rm -rf "$FND_RESULTS"; mkdir -p "$FND_RESULTS"

want=${1:-all}
status=0

run_suite() {  # name script
  local name=$1 script=$2
  echo "=== $name"
  # shellcheck disable=SC2086  # the script and its arguments
  if ! bash $script; then status=1; fi
  if [ ! -s "$FND_RESULTS/$name" ]; then
    echo "$name: the suite reported no result"
    echo "0 1 0" >"$FND_RESULTS/$name"
    status=1
  fi
}

if [ "$want" = all ] || [ "$want" = native ]; then
  run_suite native tests/run-native.sh
  run_suite runners-native "tests/runners/run.sh native"
  for f in tests/fuzz/run.sh; do [ -f "$f" ] && run_suite fuzz "$f"; done
fi
if [ "$want" = all ] || [ "$want" = wine ]; then
  run_suite runners-wine "tests/runners/run.sh wine"
  run_suite wine tests/wine/run.sh
fi
if [ "$want" = all ] || [ "$want" = wine ] || [ "$want" = wine64 ]; then
  FND_WINE_ARCH=x64 run_suite wine64 tests/wine/run.sh
fi

bash tests/summary.sh "$FND_RESULTS" || status=1
exit $status
