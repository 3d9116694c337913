#!/usr/bin/env bash
# The runners' own self-check: each runner is run on a small set of cases into a results folder
# of its own, with FND_RUNNER_SELFCHECK=1 (the switch under which tests/unit/runner and
# tests/runners/wine-cases skip on purpose), and what it reports is held against what it ran.
#   tests/runners/run.sh native   the native runner, the fuzz runner's narrowing, the summary lines
#   tests/runners/run.sh wine     the Wine runner (needs make win32)
# Writes "PASSED FAILED SKIPPED" into $FND_RESULTS/runners-<part>.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
: "${FND_ROOT:=$(cd "$here/../.." && pwd)}"
: "${FND_BUILD:=build}"
: "${FND_RESULTS:=$FND_ROOT/$FND_BUILD/test-results}"
export FND_ROOT FND_BUILD
part=${1:-native}
suite=runners-$part
work="$FND_ROOT/$FND_BUILD/runners-selfcheck/$part"
rm -rf "$work"
mkdir -p "$work" "$FND_RESULTS"

passed=0
failed=0
ok() { echo "ok $1"; passed=$((passed + 1)); }
not_ok() { echo "not ok $1: $2"; failed=$((failed + 1)); }
check() {  # name expected actual
  if [ -n "$2" ] && [ "$2" = "$3" ]; then ok "$1"; else not_ok "$1" "expected '$2', got '$3'"; fi
}
has_line() {  # name file fixed-line
  if grep -qxF -- "$3" "$2"; then ok "$1"; else not_ok "$1" "no line '$3' in: $(tail -n 8 "$2" | tr '\n' '|')"; fi
}

if [ "$part" = native ]; then
  # The native runner: the test that skips on purpose is counted skipped, with its reason.
  FND_RESULTS="$work/native" FND_RUNNER_SELFCHECK=1 FND_NATIVE_TESTS='^RunnerSelfCheck\.' \
    bash "$FND_ROOT/tests/run-native.sh" >"$work/native.log" 2>&1
  check runners-native-exit 0 "$?"
  check runners-native-counts "0 0 1" "$(cat "$work/native/native" 2>/dev/null)"
  has_line runners-native-skip-reason "$work/native/native.skips" \
    "RunnerSelfCheck.SkipsWhenTheSelfCheckAsks: the runner's self-check asked for this skip"
  # ... and passes when nobody asks.
  FND_RESULTS="$work/native-plain" FND_NATIVE_TESTS='^RunnerSelfCheck\.' \
    bash "$FND_ROOT/tests/run-native.sh" >"$work/native-plain.log" 2>&1
  check runners-native-plain "1 0 0" "$(cat "$work/native-plain/native" 2>/dev/null)"

  # The fuzz runner: a narrowed run with no target left fails, and says how many ran.
  FND_RESULTS="$work/fuzz" FND_FUZZ_TARGETS=no_such_fuzz bash "$FND_ROOT/tests/fuzz/run.sh" >"$work/fuzz.log" 2>&1
  rc=$?
  if [ "$rc" -ne 0 ]; then ok runners-fuzz-nothing-left-fails; else not_ok runners-fuzz-nothing-left-fails "exit 0"; fi
  if grep -qE '^fuzz: ran 0 of [0-9]+ targets \(FND_FUZZ_TARGETS\)$' "$work/fuzz.log"; then
    ok runners-fuzz-says-what-ran
  else
    not_ok runners-fuzz-says-what-ran "$(tr '\n' '|' <"$work/fuzz.log")"
  fi

  # The closing lines: every skip with its reason, then the total as the last line.
  mkdir -p "$work/summary"
  echo "5 0 1" >"$work/summary/alpha"
  echo "a.test: no tool here" >"$work/summary/alpha.skips"
  echo "2 1 1" >"$work/summary/beta"
  echo "b-case: no right here" >"$work/summary/beta.skips"
  bash "$FND_ROOT/tests/summary.sh" "$work/summary" >"$work/summary.log" 2>&1
  rc=$?
  if [ "$rc" -ne 0 ]; then ok runners-summary-fails-on-failure; else not_ok runners-summary-fails-on-failure "exit 0"; fi
  check runners-summary-last-line "total: 7 passed, 1 failed, 2 skipped" "$(tail -n 1 "$work/summary.log")"
  check runners-summary-skip-lines "skipped: alpha: a.test: no tool here|skipped: beta: b-case: no right here" \
    "$(tail -n 3 "$work/summary.log" | head -n 2 | paste -sd '|')"
elif [ "$part" = wine ]; then
  # A narrowed run with no case left fails before it sets anything up.
  FND_RESULTS="$work/none" FND_WINE_CASES=no_such_case bash "$FND_ROOT/tests/wine/run.sh" >"$work/none.log" 2>&1
  rc=$?
  if [ "$rc" -ne 0 ] && grep -q "leaves no case to run" "$work/none.log"; then
    ok runners-wine-nothing-left-fails
  else
    not_ok runners-wine-nothing-left-fails "exit $rc: $(tr '\n' '|' <"$work/none.log")"
  fi
  # Two of the three self-check cases: one result and one skip on purpose, and one that reports
  # nothing. Passed: the setup, the result, the temporary-file check; failed: the silent case.
  FND_RESULTS="$work/wine" FND_RUNNER_SELFCHECK=1 FND_WINE_CASES="skips silent" FND_WINE_CASES_DIR="$here/wine-cases" \
    FND_WINE_SUITE=wine-selfcheck bash "$FND_ROOT/tests/wine/run.sh" >"$work/wine.log" 2>&1
  rc=$?
  if [ "$rc" -ne 0 ]; then ok runners-wine-exit-fails; else not_ok runners-wine-exit-fails "exit 0"; fi
  check runners-wine-counts "3 1 1" "$(cat "$work/wine/wine-selfcheck" 2>/dev/null)"
  has_line runners-wine-skip-reason "$work/wine/wine-selfcheck.skips" \
    "runner-selfcheck-skip: the runner's self-check asked for this skip"
  has_line runners-wine-silent-case-fails "$work/wine.log" "not ok silent: the case exited 0 and reported no result"
  has_line runners-wine-narrowed-start "$work/wine.log" "wine-selfcheck: narrowed by FND_WINE_CASES: 2 of 3 cases"
  has_line runners-wine-narrowed-end "$work/wine.log" "wine-selfcheck: ran 2 of 3 cases (FND_WINE_CASES)"
  if grep -q runner-selfcheck-unselected "$work/wine.log"; then
    not_ok runners-wine-unselected-not-run "the case left out ran"
  else
    ok runners-wine-unselected-not-run
  fi
else
  echo "usage: tests/runners/run.sh native|wine" >&2
  exit 2
fi

echo "$passed $failed 0" >"$FND_RESULTS/$suite"
echo "$suite: $passed passed, $failed failed (logs in $work)"
[ "$failed" -eq 0 ]
