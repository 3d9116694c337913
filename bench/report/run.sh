#!/usr/bin/env bash
# The quick report (fndreport.exe --quick: every inventory member, no benchmark) under Wine,
# timed from the shell, beside a bare `wine` start of a program that does nothing, with the
# same warm wineserver; then where one more quick report's time goes (FNDREPORT_PROFILE=1:
# process start, start-up, the concurrent gathering with each class group's own wall time,
# writing), how long the Wine server was busy during a quick report and during a bare start (the
# report's processes and threads all wait on that one server: its busy time is the floor of the
# gathering), and one full report's steps, each beside the duration its progress line announced.
# Prints figures only; it passes or fails nothing.
#   bench/report/run.sh [runs]      (default 5; the best run of each side is shown)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
: "${FND_ROOT:=$(cd "$here/../.." && pwd)}"
: "${FND_BUILD:=build}"
runs=${1:-5}
bin="$FND_ROOT/$FND_BUILD/win32/bin"
testbin="${FND_BENCH_TESTBIN:-$(dirname "$bin")/test-bin}"  # the benchmark clients
for f in "$bin/Fennodyne.dll" "$bin/fndreport.exe" "$testbin/fndbare.exe"; do
  [ -f "$f" ] || { echo "missing $f (make win32)"; exit 1; }
done
# shellcheck source=../../tests/wine/prefix.sh
source "$FND_ROOT/tests/wine/prefix.sh"
unset DISPLAY WAYLAND_DISPLAY
fnd_prefix_ready || { echo "the Wine prefix could not be made"; exit 1; }
wineserver -p
trap 'wineserver -k >/dev/null 2>&1' EXIT
fnd_install_component "$bin" >/dev/null 2>&1 || { echo "registering the component failed"; exit 1; }
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-};winebrowser.exe=d"
out=$(mktemp -d)
trap 'rm -rf "$out"; wineserver -k >/dev/null 2>&1' EXIT

seconds() {  # command... : wall time in seconds of one run
  local start end
  start=$(date +%s.%N)
  "$@" </dev/null >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}
best() { tr ' ' '\n' | grep . | sort -g | head -1; }

wine "$testbin/fndbare.exe" </dev/null >/dev/null 2>&1  # the first start warms the server
libs_exe="$testbin/fndbarelibs.exe"  # the same do-nothing program with the report's libraries
[ -f "$libs_exe" ] && wine "$libs_exe" </dev/null >/dev/null 2>&1
bare="" libs="" quick="" failed=""
for _ in $(seq "$runs"); do
  bare="$bare $(seconds wine "$testbin/fndbare.exe")"
  [ -f "$libs_exe" ] && libs="$libs $(seconds wine "$libs_exe")"
  rm -f "$out/report.json"
  t=$(cd "$out" && seconds wine "$bin/fndreport.exe" --yes --quick --out "$(fnd_winpath "$out")")
  # Only a run that wrote its report counts; another is shown, not used.
  if [ -f "$out/report.json" ]; then quick="$quick $t"; else failed="$failed $t"; fi
done
[ -n "$failed" ] && echo "note: quick report runs that wrote no report.json (not counted):$failed"
b=$(best <<<"$bare")
q=$(best <<<"$quick")
echo "quick report under Wine, seconds (best of $runs runs)"
printf '%-14s %10s   runs:%s\n' "bare start" "$b" "$bare"
if [ -n "$libs" ]; then
  l=$(best <<<"$libs")
  printf '%-14s %10s   runs:%s   (a do-nothing program loading ole32, oleaut32, user32, advapi32)\n' "bare+libraries" "$l" "$libs"
fi
printf '%-14s %10s   runs:%s\n' "quick report" "$q" "$quick"
awk -v q="$q" -v b="$b" 'BEGIN { if (b > 0) printf "ratio quick report / bare start: %.1f\n", q / b }'

# The same quick report once more, with its own account of where the time went.
echo "where the quick report's time goes (FNDREPORT_PROFILE=1), seconds"
(cd "$out" && FNDREPORT_PROFILE=1 wine "$bin/fndreport.exe" --yes --quick --out "$(fnd_winpath "$out")" \
  </dev/null >/dev/null 2>"$out/profile.txt")
tr -d '\r' <"$out/profile.txt" | sed -n 's/^profile: \(.*\) \([0-9.]*\) s$/\1|\2/p' | while IFS='|' read -r phase t; do
  printf 'profile %-16s %8s\n' "$phase" "$t"
done

# The Wine server's own processor time (its schedstat, nanoseconds) over one run of each.
server_pid() {
  local p
  for p in $(pgrep -x 'wineserver64|wineserver'); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && { echo "$p"; return; }
  done
}
server_busy() {  # command...: seconds the server ran during it
  local pid before after
  pid=$(server_pid)
  [ -n "$pid" ] && [ -r "/proc/$pid/schedstat" ] || { echo "-"; return; }
  before=$(cut -d' ' -f1 "/proc/$pid/schedstat")
  "$@" </dev/null >/dev/null 2>&1
  after=$(cut -d' ' -f1 "/proc/$pid/schedstat")
  awk -v a="$before" -v b="$after" 'BEGIN { printf "%.3f", (b - a) / 1e9 }'
}
echo "the Wine server's busy time, seconds"
printf 'server busy    quick report %s   bare start %s\n' \
  "$(cd "$out" && server_busy wine "$bin/fndreport.exe" --yes --quick --out "$(fnd_winpath "$out")")" \
  "$(server_busy wine "$testbin/fndbare.exe")"

# Every benchmark step of a full report (no network test) beside what its progress line said.
echo "full report: each step's time beside the duration its progress line announced, seconds"
rm -f "$out/report.json"
(cd "$out" && wine "$bin/fndreport.exe" --yes --out "$(fnd_winpath "$out")" </dev/null >/dev/null 2>&1)
if [ -f "$out/report.json" ]; then
  /usr/bin/python3 - "$out/report.json" <<'PY'
import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
for name, c in d["classes"].items():
    for member, b in c.get("benchmarks", {}).items():
        if "seconds" in b:
            print("step %-26s %8.2f   announced %g" % (name + "." + member, b["seconds"], b["estimate_seconds"]))
PY
else
  echo "note: the full report wrote no report.json"
fi
