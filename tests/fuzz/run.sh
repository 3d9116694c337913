#!/usr/bin/env bash
# The fuzz suite: every tests/fuzz/*_fuzz.cpp is a libFuzzer target, built here with clang++
# and the address and undefined-behaviour sanitizers into $FND_BUILD/fuzz, then run. A target
# names the sources it needs on one line of its own:
#     // fuzz-sources: src/smbios/*.cpp src/sim/fake_ui.cpp
# (globs relative to the repository). Seeds: tests/fuzz/corpus/<target>/ when present, and the
# folders a target names on a line "// fuzz-seeds: <folders relative to the repository>"; its
# own libFuzzer options on a line "// fuzz-options: -max_len=4096", and the libraries it links
# on a line "// fuzz-libs: -lcrypto". Each
# target's corpus ($FND_BUILD/fuzz/<target>-corpus) is kept between runs, so campaigns add up.
# Writes "PASSED FAILED SKIPPED" into $FND_RESULTS/fuzz (a target is never skipped: one that
# cannot build or run fails) and says how many targets ran.
#
#   tests/fuzz/run.sh                     the short runs of make test: FND_FUZZ_SECONDS (20) each,
#                                         FND_FUZZ_JOBS (4) targets at a time
#   tests/fuzz/run.sh campaign            make fuzz: every target until FND_FUZZ_RUNS executions
#                                         (10,000,000), within a fixed total budget of
#                                         FND_FUZZ_BUDGET seconds (3600) shared out evenly; one
#                                         table of executions and coverage per target
#   FND_FUZZ_TARGETS="site_fuzz" ...      only these targets, said at the start and the end ("ran 1
#                                         of 10 targets"); a name that is no target fails, and so
#                                         does a run with no target left
set -uo pipefail
shopt -s nullglob

here=$(cd "$(dirname "$0")" && pwd)
: "${FND_ROOT:=$(cd "$here/../.." && pwd)}"
: "${FND_BUILD:=build}"
: "${FND_RESULTS:=$FND_ROOT/$FND_BUILD/test-results}"
mode=${1:-short}
seconds=${FND_FUZZ_SECONDS:-20}
jobs=${FND_FUZZ_JOBS:-4}
out="$FND_ROOT/$FND_BUILD/fuzz"
mkdir -p "$out" "$FND_RESULTS"

passed=0
failed=0
ran=0
narrowed=""
: >"$FND_RESULTS/fuzz.skips"
report() {
  echo "$passed $failed 0" >"$FND_RESULTS/fuzz"
  echo "fuzz: ran $ran of ${#all_targets[@]} targets${narrowed:+ ($narrowed)}"
  echo "fuzz: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
all_targets=("$here"/*_fuzz.cpp)

if ! command -v clang++ >/dev/null; then
  echo "not ok fuzz: clang++ is not installed (scripts/install-deps.sh)"
  failed=1
  report
  exit 1
fi

targets=()
for target in "${all_targets[@]}"; do
  name=$(basename "$target" .cpp)
  if [ -n "${FND_FUZZ_TARGETS:-}" ] && ! grep -qxF -- "$name" < <(tr ' ' '\n' <<<"$FND_FUZZ_TARGETS"); then continue; fi
  targets+=("$target")
done
if [ -n "${FND_FUZZ_TARGETS:-}" ]; then
  narrowed="FND_FUZZ_TARGETS"
  echo "fuzz: narrowed by FND_FUZZ_TARGETS: ${#targets[@]} of ${#all_targets[@]} targets"
  for want in $FND_FUZZ_TARGETS; do
    if [ ! -f "$here/$want.cpp" ] || [[ "$want" != *_fuzz ]]; then
      echo "not ok fuzz-targets: FND_FUZZ_TARGETS names '$want', which is no target of tests/fuzz"
      failed=$((failed + 1))
    fi
  done
fi
if [ "${#targets[@]}" -eq 0 ]; then
  echo "not ok fuzz-targets: no target to run${FND_FUZZ_TARGETS:+ (FND_FUZZ_TARGETS='$FND_FUZZ_TARGETS')}"
  failed=$((failed + 1))
  report
  exit 1
fi

# Builds one target; its log says why when it fails.
build_target() {  # target.cpp
  local target=$1 name glob sources=() libs
  name=$(basename "$target" .cpp)
  for glob in $(sed -n 's|^// fuzz-sources: ||p' "$target"); do
    sources+=("$FND_ROOT"/$glob)
  done
  read -r -a libs <<<"$(sed -n 's|^// fuzz-libs: ||p' "$target")"
  clang++ -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I "$FND_ROOT/src" -I "$FND_ROOT/tests" -I "$FND_ROOT/$FND_BUILD/host/generated" \
    -o "$out/$name" "$target" "${sources[@]}" "${libs[@]}" >"$out/$name.log" 2>&1 && touch "$out/$name.built"
}

# Runs one built target: `budget` seconds at most, `runs` executions at most (0: no limit).
run_target() {  # target.cpp budget runs
  local target=$1 budget=$2 runs=$3 name seeds=() folder
  name=$(basename "$target" .cpp)
  [ -d "$here/corpus/$name" ] && seeds+=("$here/corpus/$name")
  for folder in $(sed -n 's|^// fuzz-seeds: ||p' "$target"); do
    [ -d "$FND_ROOT/$folder" ] && seeds+=("$FND_ROOT/$folder")
  done
  mkdir -p "$out/$name-corpus"
  local limit=() options
  [ "$runs" -gt 0 ] && limit=(-runs="$runs")
  # A target's own libFuzzer options (a line "// fuzz-options: -max_len=4096") come last.
  read -r -a options <<<"$(sed -n 's|^// fuzz-options: ||p' "$target")"
  (cd "$out" && "$out/$name" -max_total_time="$budget" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 \
    -max_len="${FND_FUZZ_MAX_LEN:-20000}" -print_final_stats=1 "${options[@]}" "$out/$name-corpus" "${seeds[@]}" \
    >>"$out/$name.log" 2>&1)
}

# One line per finished target: result, executions, coverage.
summarise() {  # target.cpp rc
  local name runs cov ft corpus
  name=$(basename "$1" .cpp)
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/$name.log" | tail -1 | grep -o '[0-9]*$')
  cov=$(grep -oE 'cov: [0-9]+' "$out/$name.log" | tail -1 | grep -oE '[0-9]+')
  ft=$(grep -oE 'ft: [0-9]+' "$out/$name.log" | tail -1 | grep -oE '[0-9]+')
  corpus=$(find "$out/$name-corpus" -type f | wc -l)
  printf '%s %s %s %s %s\n' "$name" "${runs:-0}" "${cov:-0}" "${ft:-0}" "$corpus" >"$out/$name.summary"
  grep 'stat::average_exec_per_sec' "$out/$name.log" | tail -1 >"$out/$name.speed"
  if [ "$2" -eq 0 ]; then
    echo "ok $name (${runs:-0} runs, coverage ${cov:-0} edges, ${ft:-0} features)"
  else
    echo "not ok $name: the fuzzer found a fault (see $out/$name.log)"
    tail -n 30 "$out/$name.log"
  fi
}

# Build every target first, up to `jobs` at a time.
built=()
pids=()
for target in "${targets[@]}"; do
  rm -f "$out/$(basename "$target" .cpp).built"
  build_target "$target" &
  pids+=($!)
  if [ "${#pids[@]}" -ge "$jobs" ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
done
wait
for target in "${targets[@]}"; do
  name=$(basename "$target" .cpp)
  if [ -f "$out/$name.built" ]; then
    built+=("$target")
  else
    echo "not ok $name: build failed (see $out/$name.log)"
    failed=$((failed + 1))
  fi
done

if [ "$mode" = campaign ]; then
  budget=${FND_FUZZ_BUDGET:-3600}
  runs=${FND_FUZZ_RUNS:-10000000}
  [ "${#built[@]}" -gt 0 ] || { report; exit 1; }
  # `jobs` targets run side by side. Each gets, when it starts, an even share of the time left;
  # a target that reaches its executions early leaves its time to those after it.
  deadline=$((SECONDS + budget))
  # The fastest targets of the last run first: they reach their executions early and leave
  # their time to the slow ones that start last.
  ordered=()
  while read -r _ target; do ordered+=("$target"); done < <(
    for target in "${built[@]}"; do
      name=$(basename "$target" .cpp)
      speed=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$out/$name.speed" 2>/dev/null | grep -o '[0-9]*$')
      echo "${speed:-999999999} $target"
    done | sort -rn)
  built=("${ordered[@]}")
  echo "fuzz campaign: ${#built[@]} targets, $runs executions each at most, ${budget} s in all, $jobs at a time"
else
  share=$seconds
  runs=0
fi

running=()
left=${#built[@]}
share_now() {
  if [ "$mode" != campaign ]; then echo "$share"; return; fi
  local rest=$((deadline - SECONDS)) slots
  slots=$(( (left + jobs - 1) / jobs ))
  [ "$slots" -gt 0 ] || slots=1
  local s=$(( rest / slots ))
  [ "$s" -ge 10 ] || s=10
  echo "$s"
}
finish_one() {
  local entry=${running[0]} pid target
  pid=${entry%%:*}
  target=${entry#*:}
  wait "$pid"
  local rc=$?
  summarise "$target" "$rc"
  ran=$((ran + 1))
  if [ "$rc" -eq 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
  running=("${running[@]:1}")
}
for target in "${built[@]}"; do
  name=$(basename "$target" .cpp)
  run_target "$target" "$(share_now)" "$runs" &
  running+=("$!:$target")
  left=$((left - 1))
  if [ "${#running[@]}" -ge "$jobs" ]; then finish_one; fi
done
while [ "${#running[@]}" -gt 0 ]; do finish_one; done

if [ "$mode" = campaign ]; then
  echo
  printf '%-16s %14s %10s %10s %8s\n' target executions coverage features corpus
  for target in "${built[@]}"; do
    name=$(basename "$target" .cpp)
    [ -f "$out/$name.summary" ] || continue
    read -r n r c f k <"$out/$name.summary"
    printf '%-16s %14s %10s %10s %8s\n' "$n" "$r" "$c" "$f" "$k"
  done
fi

report
