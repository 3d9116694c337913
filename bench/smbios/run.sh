#!/usr/bin/env bash
# SMBIOS benchmarks: one query natively (build/host/fnd_smbios_bench), and under Wine the cost
# of a process's first SMBIOSstring (acquisition through fndbios.exe included) beside the cost
# of a bare process start. Prints results only; it passes or fails nothing.
#   bench/smbios/run.sh [runs]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export FND_ROOT=${FND_ROOT:-$(cd "$here/../.." && pwd)}
export FND_BUILD=${FND_BUILD:-build}
runs=${1:-5}

native="$FND_ROOT/$FND_BUILD/host/fnd_smbios_bench"
if [ -x "$native" ]; then
  "$native" --benchmark_min_time=0.2
else
  echo "native: $native is missing (make host)"
fi

bin="$FND_ROOT/$FND_BUILD/win32/bin"
testbin="${FND_BENCH_TESTBIN:-$(dirname "$bin")/test-bin}"  # the benchmark clients
[ -f "$testbin/smbiosclient.exe" ] || { echo "wine: $testbin/smbiosclient.exe is missing (make win32)"; exit 0; }
source "$FND_ROOT/tests/wine/prefix.sh"
fnd_prefix_ready || { echo "wine: no prefix"; exit 0; }
wineserver -p 2>/dev/null
wine regsvr32 /s "$(fnd_winpath "$bin/Fennodyne.dll")" >/dev/null 2>&1
cp "$bin/fndbios.exe" "$WINEPREFIX/drive_c/windows/system32/fndbios.exe"
dll="$(fnd_winpath "$bin/Fennodyne.dll")"
echo "wine: first SMBIOSstring of a process (acquisition included) and a bare process start, microseconds"
for i in $(seq "$runs"); do
  wine "$testbin/smbiosclient.exe" "$dll" first.us spawn.us </dev/null 2>/dev/null | tr -d '\r' | tr '\n' ' '
  echo
done
wineserver -k 2>/dev/null
exit 0
