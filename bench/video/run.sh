#!/usr/bin/env bash
# The drawing benchmark under Wine (null graphics driver): each of the five tests' nominal
# pixel rates beside the raw rate of the plain calls they are made of, PatBlt and BitBlt of the
# whole client area, measured in the same process, as ratios (how far a test's drawing falls
# short of the plain blit rate); then the component's own VidSpeed through COM beside the score
# of the same code linked into the plain program.
# It prints figures only; nothing here passes or fails.
#
#   bench/video/run.sh [rounds]     (default 3; the best round of each figure is shown)
# Needs `make win32` first (FND_BENCH_BIN names another build folder).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
: "${FND_ROOT:=$(cd "$here/../.." && pwd)}"
: "${FND_BUILD:=build}"
rounds=${1:-3}
bin="${FND_BENCH_BIN:-$FND_ROOT/$FND_BUILD/win32/bin}"
testbin="${FND_BENCH_TESTBIN:-$(dirname "$bin")/test-bin}"  # the benchmark clients
for f in "$testbin/videobench.exe" "$testbin/videoclient.exe" "$bin/Fennodyne.dll"; do
  [ -f "$f" ] || { echo "missing $f (make win32)"; exit 1; }
done
# shellcheck source=../../tests/wine/prefix.sh
source "$FND_ROOT/tests/wine/prefix.sh"
unset DISPLAY WAYLAND_DISPLAY
fnd_prefix_ready || { echo "the Wine prefix could not be made"; exit 1; }
wineserver -p
trap 'wineserver -k >/dev/null 2>&1' EXIT
winbin=$(fnd_winpath "$bin")
wine regsvr32 /s "$winbin\\Fennodyne.dll" </dev/null >/dev/null 2>&1 || { echo "regsvr32 failed"; exit 1; }

out=$(timeout -k 5 600 wine "$testbin/videobench.exe" "$rounds" </dev/null 2>/dev/null | tr -d '\r')
best() {  # name: the largest value of round.N.<name>
  sed -n "s/^round\.[0-9]*\.$1=//p" <<<"$out" | sort -g | tail -n 1
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "-" }'; }
pat=$(best raw.patblt)
blt=$(best raw.bitblt)
area=$(sed -n 's/^round\.1\.area=//p' <<<"$out")
echo "drawing benchmark under Wine, client area $area, million nominal pixels per second (best of $rounds rounds)"
printf '%-22s %10s %12s %12s\n' test rate "/ PatBlt" "/ BitBlt"
for test in scroll dib line pattern text; do
  rate=$(best "$test")
  printf '%-22s %10s %12s %12s\n' "$test" "$rate" "$(ratio "$rate" "$pat")" "$(ratio "$rate" "$blt")"
done
printf '%-22s %10s\n' "raw PatBlt" "$pat" "raw BitBlt (DIB)" "$blt"
score=$(best VidSpeed)
# Two calls in one process: the first also pays for Wine's first use of the fonts and contexts.
com=$(timeout -k 5 300 wine "$testbin/videoclient.exe" "$winbin\\Fennodyne.dll" VidSpeed VidSpeed </dev/null 2>/dev/null |
  tr -d '\r' | sed -n 's/^VidSpeed=//p' | sort -g | tail -n 1)
printf 'score of the linked-in code: %s; Fennodyne.video VidSpeed through COM: %s (ratio %s)\n' \
  "$score" "${com:-?}" "$(ratio "${com:-0}" "$score")"
echo "the score sums nominal pixels over the summed time of all five tests, so the slow line and text tests weigh most"
