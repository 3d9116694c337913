#!/usr/bin/env bash
# The closing lines of a test run, from the result files of its suites (tests/run-all.sh):
# one line per suite, one line per skipped test with its reason, then
#   total: N passed, N failed, N skipped
# Exits non-zero when anything failed.
#   tests/summary.sh RESULTS-FOLDER
set -uo pipefail
results=${1:?results folder}
passed=0; failed=0; skipped=0
echo "=== summary"
shopt -s nullglob
for f in "$results"/*; do
  case $f in *.skips) continue ;; esac
  read -r p q s <"$f"
  p=${p:-0}; q=${q:-1}; s=${s:-0}
  printf '%-14s %5d passed, %d failed, %d skipped\n' "$(basename "$f")" "$p" "$q" "$s"
  passed=$((passed + p)); failed=$((failed + q)); skipped=$((skipped + s))
done
for f in "$results"/*.skips; do
  suite=$(basename "$f" .skips)
  while IFS= read -r line; do
    [ -n "$line" ] && echo "skipped: $suite: $line"
  done <"$f"
done
echo "total: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
