#!/usr/bin/env bash
# The fuzz suite: every tests/fuzz/*_fuzz.cpp is a libFuzzer target, built here with clang++
# and the address and undefined-behaviour sanitizers into $FND_BUILD/fuzz, then run for a
# bounded time. A target names the core sources it needs on one line of its own:
#     // fuzz-sources: src/smbios/*.cpp src/other/file.cpp
# (globs relative to the repository). Seeds: tests/fuzz/corpus/<target>/ when present, and the
# folders a target names on a line "// fuzz-seeds: <folders relative to the repository>".
# Writes "PASSED FAILED" into $FND_RESULTS/fuzz.
#   FND_FUZZ_SECONDS=60 tests/fuzz/run.sh      longer runs
set -uo pipefail
shopt -s nullglob

here=$(cd "$(dirname "$0")" && pwd)
: "${FND_ROOT:=$(cd "$here/../.." && pwd)}"
: "${FND_BUILD:=build}"
: "${FND_RESULTS:=$FND_ROOT/$FND_BUILD/test-results}"
seconds=${FND_FUZZ_SECONDS:-20}
out="$FND_ROOT/$FND_BUILD/fuzz"
mkdir -p "$out" "$FND_RESULTS"

passed=0
failed=0
report() {
  echo "$passed $failed" >"$FND_RESULTS/fuzz"
  echo "fuzz: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

if ! command -v clang++ >/dev/null; then
  echo "not ok fuzz: clang++ is not installed (scripts/install-deps.sh)"
  failed=1
  report
  exit 1
fi

for target in "$here"/*_fuzz.cpp; do
  name=$(basename "$target" .cpp)
  sources=()
  for glob in $(sed -n 's|^// fuzz-sources: ||p' "$target"); do
    sources+=("$FND_ROOT"/$glob)
  done
  seeds=()
  [ -d "$here/corpus/$name" ] && seeds+=("$here/corpus/$name")
  for folder in $(sed -n 's|^// fuzz-seeds: ||p' "$target"); do
    [ -d "$FND_ROOT/$folder" ] && seeds+=("$FND_ROOT/$folder")
  done
  binary="$out/$name"
  log="$out/$name.log"
  if ! clang++ -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
      -I "$FND_ROOT/src" -o "$binary" "$target" "${sources[@]}" >"$log" 2>&1; then
    echo "not ok $name: build failed (see $log)"
    failed=$((failed + 1))
    continue
  fi
  corpus="$out/$name-corpus"
  mkdir -p "$corpus"
  if (cd "$out" && "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=${FND_FUZZ_MAX_LEN:-20000} -print_final_stats=1 \
      "$corpus" "${seeds[@]}" >>"$log" 2>&1); then
    echo "ok $name ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs)"
    passed=$((passed + 1))
  else
    echo "not ok $name: the fuzzer found a fault (see $log)"
    tail -n 30 "$log"
    failed=$((failed + 1))
  fi
done

report
