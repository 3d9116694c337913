#!/usr/bin/env bash
# The memory throughput benchmark: the three phase rates of the throughput test under Wine
# beside the same kernels, block sizes and calibration built natively on the host, and beside
# the host's memory copy bandwidth (mbw), as ratios; then the component's own MemSpeed.
# It prints figures only; nothing here passes or fails.
#
#   bench/memory/run.sh [rounds]     (default 3; the best round of each side is shown)
# Needs `make host win32` first (FND_BENCH_HOST and FND_BENCH_BIN name other build folders).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
: "${FND_ROOT:=$(cd "$here/../.." && pwd)}"
: "${FND_BUILD:=build}"
rounds=${1:-3}
native="${FND_BENCH_HOST:-$FND_ROOT/$FND_BUILD/host}/fnd_memspeed_reference"
bin="${FND_BENCH_BIN:-$FND_ROOT/$FND_BUILD/win32/bin}"
testbin="${FND_BENCH_TESTBIN:-$(dirname "$bin")/test-bin}"  # the benchmark clients
client="$testbin/memclient.exe"
for f in "$native" "$client" "$bin/Fennodyne.dll"; do
  [ -f "$f" ] || { echo "missing $f (make host win32)"; exit 1; }
done
# shellcheck source=../../tests/wine/prefix.sh
source "$FND_ROOT/tests/wine/prefix.sh"
unset DISPLAY WAYLAND_DISPLAY
fnd_prefix_ready || { echo "the Wine prefix could not be made"; exit 1; }
winbin=$(fnd_winpath "$bin")
wine regsvr32 /s "$winbin\\Fennodyne.dll" </dev/null >/dev/null 2>&1 || { echo "regsvr32 failed"; exit 1; }

best() {  # current candidate -> larger of the two
  awk -v a="$1" -v b="$2" 'BEGIN { print (b > a ? b : a) }'
}
nr=0 nw=0 nc=0 wr=0 ww=0 wc=0
for ((i = 1; i <= rounds; i++)); do
  out=$("$native" 1)
  nr=$(best "$nr" "$(awk '$1 == "read" { print $2 }' <<<"$out")")
  nw=$(best "$nw" "$(awk '$1 == "write" { print $2 }' <<<"$out")")
  nc=$(best "$nc" "$(awk '$1 == "copy" { print $2 }' <<<"$out")")
  out=$(wine "$client" "$winbin\\Fennodyne.dll" phases </dev/null 2>/dev/null | tr -d '\r')
  wr=$(best "$wr" "$(sed -n 's/^phases.read=//p' <<<"$out")")
  ww=$(best "$ww" "$(sed -n 's/^phases.write=//p' <<<"$out")")
  wc=$(best "$wc" "$(sed -n 's/^phases.copy=//p' <<<"$out")")
done
mbw_copy=0
if command -v mbw >/dev/null; then
  mbw_copy=$(mbw -q -n 5 -t0 64 2>/dev/null | awk '$1 == "AVG" { for (i = 1; i <= NF; i++) if ($i == "Copy:") print $(i + 1) }')
fi
memspeed=$(wine "$client" "$winbin\\Fennodyne.dll" MemSpeed </dev/null 2>/dev/null | tr -d '\r' | sed -n 's/^MemSpeed=//p')

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
echo "memory throughput, MB/s (best of $rounds rounds)"
printf '%-6s %12s %12s %8s\n' phase wine native ratio
printf '%-6s %12s %12s %8s\n' read "$wr" "$nr" "$(ratio "$wr" "$nr")"
printf '%-6s %12s %12s %8s\n' write "$ww" "$nw" "$(ratio "$ww" "$nw")"
printf '%-6s %12s %12s %8s\n' copy "$wc" "$nc" "$(ratio "$wc" "$nc")"
printf 'host memcpy bandwidth (mbw, 64 MiB arrays): %s MiB/s; copy phase under Wine / mbw: %s\n' \
  "${mbw_copy:-?}" "$(ratio "$wc" "${mbw_copy:-0}")"
printf 'Fennodyne.memory MemSpeed under Wine: %s\n' "${memspeed:-?}"
echo "target: read and write under Wine within 10 % of native (ratio 0.90 or more)"
