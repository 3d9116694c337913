#!/usr/bin/env bash
# The processor benchmarks under Wine, printed beside their native references:
#  - IntSpeed of the component against the same Dhrystone code built natively at the same
#    optimisation level, and against that code linked into a plain Win32 program (targets: at
#    least 1.0 of the 32-bit native build and 0.98 of the plain program; the component adds
#    nothing to the measured loop). The 32-bit native build is the reference (the component is
#    32-bit code; 64-bit code has other records and registers); the benchmark carries its own
#    string comparison, so no C library's strcmp is timed on either side, and it places its
#    code, records, globals and frame the same way on every side (src/cpu/dhrystone.cpp).
#    Each side is scored as the component scores IntSpeed (ten timed runs averaged) and its
#    best measurement is shown: on a busy machine the best is the one the others disturbed
#    least. What moves a measurement here is not the code or its data but the machine: the
#    same loop runs 71.7 cycles an iteration for seconds, then 74 or 77 for a while, on one
#    processor and in one process alike (a virtual machine's processors share their cores
#    and clocks with others). So the sides take turns within every round: the native program
#    measures a few times (three by default) in one process, then one client process
#    alternates the component's IntSpeed with the plain program's as often, all on one processor (taskset; the last one
#    this shell may use, FND_BENCH_CPU to choose another), and each side's best comes from
#    the same number of measurements taken at the same times. (With one process per
#    measurement every native measurement was its process's first, which scores 1 to 3 %
#    below the next ones here, where the client's sides follow Wine's start or each other.)
#    Every side times each run as the component does: the native programs give up their time
#    slice before each run, as the component's Sleep(0) does, and the plain program repeats
#    the component's message peek, Sleep(0) and priority calls. The figures of every
#    measurement are printed after the best, so a run shows its spread;
#  - the clock measurement (TestClockFrequency) against the host's TSC frequency, over five
#    runs.
# Needs `make host win32`. Prints only; it never fails a test run.
#   bench/cpu/run.sh [rounds [per]]   (IntSpeed rounds, default 16, of `per` measurements of
#                                      each side, default 3)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
: "${FND_ROOT:=$(cd "$here/../.." && pwd)}"
: "${FND_BUILD:=build}"
runs=${1:-16}
per=${2:-3}
source "$FND_ROOT/tests/wine/prefix.sh"
bin="$FND_ROOT/$FND_BUILD/win32/bin"
testbin="${FND_BENCH_TESTBIN:-$(dirname "$bin")/test-bin}"  # the benchmark clients
native="$FND_ROOT/$FND_BUILD/host/fnd_cpu_native"
native32="$FND_ROOT/$FND_BUILD/host/fnd_dhrystone32"  # only with g++-multilib
for f in "$bin/Fennodyne.dll" "$testbin/cpuclient.exe" "$native"; do
  [ -e "$f" ] || { echo "missing $f (make host win32)"; exit 1; }
done
mkdir -p "$FND_ROOT/$FND_BUILD/wine/tmp"
FND_WINE_TMP="$FND_ROOT/$FND_BUILD/wine/tmp"
fnd_prefix_ready || { echo "the Wine prefix could not be made"; exit 1; }
wineserver -p
trap 'wineserver -k >/dev/null 2>&1' EXIT
dll=$(fnd_winpath "$bin/Fennodyne.dll")
wine regsvr32 /s "$dll" </dev/null >/dev/null 2>&1 || { echo "regsvr32 failed"; exit 1; }

value() { sed -n "s/^$2=//p" <<<"$1" | head -n 1; }
values() { sed -n "s/^$2=//p" <<<"$1" | tr '\n' ' ' | sed 's/^/ /; s/ $//'; }
best() { tr ' ' '\n' | sort -g | tail -n 1; }

# One processor for every side: the last one this shell may run on, or FND_BENCH_CPU.
pin=()
if command -v taskset >/dev/null; then
  cpu=${FND_BENCH_CPU:-$(taskset -cp $$ 2>/dev/null | sed 's/.*: *//' | tr ',' '\n' | tail -n 1 | sed 's/.*-//')}
  [ -n "$cpu" ] && taskset -c "$cpu" true 2>/dev/null && pin=(taskset -c "$cpu")
fi
members=()
for ((k = 0; k < per; k++)); do members+=(IntSpeed IntSpeed.plain); done

echo "== IntSpeed (thousands of Dhrystone 2.1 iterations per second), best of $runs rounds of $per" \
  "measurements per side${pin:+, on processor $cpu}"
native_scores="" native32_scores="" wine_scores="" plain_scores=""
for ((i = 0; i < runs; i++)); do
  native_scores+=" $(value "$("${pin[@]}" "$native" dhrystone)" IntSpeed.native)"
  [ -x "$native32" ] && native32_scores+="$(values "$("${pin[@]}" "$native32" "$per")" IntSpeed.native)"
  out=$("${pin[@]}" wine "$testbin/cpuclient.exe" "$dll" "${members[@]}" </dev/null 2>/dev/null | tr -d '\r')
  wine_scores+="$(values "$out" IntSpeed)"
  plain_scores+="$(values "$out" IntSpeed.plain)"
done
n=$(best <<<"$native_scores"); w=$(best <<<"$wine_scores"); p=$(best <<<"$plain_scores")
printf '  native 64-bit (same code and -O level)      %10.1f   runs:%s\n' "$n" "$native_scores"
n32=0
if [ -n "$native32_scores" ]; then
  n32=$(best <<<"$native32_scores")
  printf '  native 32-bit (same code and -O level)      %10.1f   runs:%s\n' "$n32" "$native32_scores"
fi
printf '  plain Win32 program under Wine              %10.1f   runs:%s\n' "$p" "$plain_scores"
printf '  component IntSpeed under Wine               %10.1f   runs:%s\n' "$w" "$wine_scores"
awk -v w="$w" -v n="$n" -v n32="$n32" -v p="$p" 'BEGIN {
  if (n32 > 0) printf "  ratio component / native 32-bit: %.3f   (target >= 1.0)\n", w / n32
  else printf "  ratio component / native 64-bit: %.3f   (no 32-bit native build here)\n", w / n
  printf "  also: component / native 64-bit %.3f, component / plain Win32 program %.3f   (target >= 0.98)\n", w / n, w / p }'

# The instructions each side times: the component's build of the file against the native one
# (the ABI's return of the result record, outside the loop, is all that may differ).
obj_win="$FND_ROOT/$FND_BUILD/win32/CMakeFiles/fndcore.dir/src/cpu/dhrystone.cpp.obj"
obj_native="$FND_ROOT/$FND_BUILD/host/CMakeFiles/fnd_dhrystone32.dir/src/cpu/dhrystone.cpp.o"
if [ -f "$obj_win" ] && [ -f "$obj_native" ] && command -v i686-w64-mingw32-objdump >/dev/null && command -v objdump >/dev/null; then
  echo "== the timed code: the component's Dhrystone routines against the native 32-bit build's"
  /usr/bin/python3 "$here/same_code.py" i686-w64-mingw32-objdump "$obj_win" objdump "$obj_native"
fi

clock_runs=5
echo "== TestClockFrequency against the host's TSC frequency, $clock_runs runs"
host=$("$native" tsc)
tsc=$(value "$host" tsc.kernel)
src="kernel calibration"
[ -n "$tsc" ] || { tsc=$(value "$host" tsc.measured); src="measured natively"; }
members=()
for ((i = 0; i < clock_runs; i++)); do members+=(TestClockFrequency); done
out=$(wine "$testbin/cpuclient.exe" "$dll" ClockFrequency "${members[@]}" </dev/null 2>/dev/null | tr -d '\r')
printf '  host TSC (%s): %s MHz   ClockFrequency: %s MHz\n' "$src" "$tsc" "$(value "$out" ClockFrequency)"
grep '^TestClockFrequency=' <<<"$out" | sed 's/.*=//' | awk -v t="$tsc" '
  { d = ($1 - t) / t * 100; s += d; a = d < 0 ? -d : d; if (a > m) m = a
    printf "  run %d: %5d MHz  deviation %+.3f %%\n", NR, $1, d }
  END { if (NR) printf "  mean deviation %+.3f %%, largest %.3f %%\n", s / NR, m }'
out=$(wine "$testbin/cpuclient.exe" "$dll" divide.cycles </dev/null 2>/dev/null | tr -d '\r')
printf '  divide loop: %s counter cycles per 32-bit DIV here (the class table assumes 13 to 41)\n' \
  "$(value "$out" divide.cycles)"
