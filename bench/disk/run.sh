#!/usr/bin/env bash
# The disk throughput benchmark: CachedSpeed and UncachedSpeed under Wine beside the same
# access pattern run natively by fio on the same folder (buffered, and O_DIRECT for the
# uncached test), as ratios. It prints figures only; nothing here passes or fails.
#
#   bench/disk/run.sh [rounds]       (default 3; the best round of each side is shown)
# Needs `make win32` first (FND_BENCH_BIN names another bin folder) and fio.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
: "${FND_ROOT:=$(cd "$here/../.." && pwd)}"
: "${FND_BUILD:=build}"
rounds=${1:-3}
bin="${FND_BENCH_BIN:-$FND_ROOT/$FND_BUILD/win32/bin}"
testbin="${FND_BENCH_TESTBIN:-$(dirname "$bin")/test-bin}"  # the benchmark clients
client="$testbin/diskclient.exe"
for f in "$client" "$bin/Fennodyne.dll"; do
  [ -f "$f" ] || { echo "missing $f (make win32)"; exit 1; }
done
command -v fio >/dev/null || { echo "fio is not installed (scripts/install-deps.sh)"; exit 1; }
# shellcheck source=../../tests/wine/prefix.sh
source "$FND_ROOT/tests/wine/prefix.sh"
unset DISPLAY WAYLAND_DISPLAY
fnd_prefix_ready || { echo "the Wine prefix could not be made"; exit 1; }
winbin=$(fnd_winpath "$bin")
wine regsvr32 /s "$winbin\\Fennodyne.dll" </dev/null >/dev/null 2>&1 || { echo "regsvr32 failed"; exit 1; }

# The component's file goes into drive C's current folder; the native side works in the root
# of the prefix's drive C, on the same file system. Wine does not honour
# FILE_FLAG_NO_BUFFERING, so the uncached ratio shows what the host's cache gives it.
folder=$(realpath "$WINEPREFIX/drive_c")

# The component's pattern in 4096-byte blocks: B blocks written, read P times, B/8 random
# writes, N random reads. A fast processor (as Wine reports it) gives the larger file.
native() {  # blocks passes randomReads direct
  local blocks=$1 passes=$2 reads=$3 direct=$4 job="$FND_ROOT/$FND_BUILD/bench-disk.fio"
  mkdir -p "$(dirname "$job")"
  cat >"$job" <<JOB
[global]
directory=$folder
filename=fnd-disk-bench.bin
bs=4k
size=$((blocks * 4))k
ioengine=psync
direct=$direct
randrepeat=1
norandommap=1
stonewall
[seqwrite]
rw=write
[seqread]
rw=read
loops=$passes
[randwrite]
rw=randwrite
number_ios=$((blocks / 8))
[randread]
rw=randread
number_ios=$reads
JOB
  fio --output-format=json "$job" 2>/dev/null | python3 -c '
import json, sys
jobs = json.load(sys.stdin)["jobs"]
moved = seconds = 0.0
for job in jobs:
    for side in ("read", "write"):
        part = job[side]
        moved += part["io_bytes"]
        seconds += part["lat_ns"]["mean"] * part["total_ios"] / 1e9
print("%.3f" % (moved / 1048576 / seconds if seconds > 0 else 0))'
  rm -f "$folder/fnd-disk-bench.bin" "$job"
}

best() { awk -v a="$1" -v b="$2" 'BEGIN { print (b + 0 > a + 0 ? b : a) }'; }
wc=0 wu=0 nc=0 nu=0
for ((i = 1; i <= rounds; i++)); do
  out=$(wine "$client" "$winbin\\Fennodyne.dll" CachedSpeed UncachedSpeed </dev/null 2>/dev/null | tr -d '\r')
  wc=$(best "$wc" "$(sed -n 's/^CachedSpeed=//p' <<<"$out")")
  wu=$(best "$wu" "$(sed -n 's/^UncachedSpeed=//p' <<<"$out")")
  nc=$(best "$nc" "$(native 256 8 128 0)")
  nu=$(best "$nu" "$(native 4096 1 512 1)")
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
echo "disk throughput, MB/s (best of $rounds rounds; native: fio on $folder)"
printf '%-9s %12s %12s %8s\n' test wine native ratio
printf '%-9s %12s %12s %8s\n' cached "$wc" "$nc" "$(ratio "$wc" "$nc")"
printf '%-9s %12s %12s %8s\n' uncached "$wu" "$nu" "$(ratio "$wu" "$nu")"
