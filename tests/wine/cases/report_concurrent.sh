#!/usr/bin/env bash
# The quick report gathered concurrently (class groups on threads of their own) against the same
# report gathered serially (FNDREPORT_SERIAL=1) in the same prefix: the same report.json, key for
# key and in the same order, except what depends on the moment (the time, the core a CPUID leaf
# ran on, free memory and disk space, the running processes' order and their access times); the
# firmware reader is never among the running applications; the profile names every group; a
# member that crashes on a gathering thread is named in the report written then. (A refused
# consent with the concurrent quick report: the refused cases of report.sh.)
source "$(dirname "$0")/../lib.sh"
need_bin report_concurrent fndreport.exe
py=/usr/bin/python3
tmp=$FND_WINE_TMP/report_concurrent
rm -rf "$tmp"
mkdir -p "$tmp"
exe="$FND_BIN/fndreport.exe"

run() {  # dir env-assignment...
  local dir=$1
  shift
  mkdir -p "$dir"
  (cd "$dir" && env "$@" timeout -k 5 240 wine "$exe" --yes --quick --out "$(winpath "$dir")" \
    </dev/null >stdout.txt 2>stderr.txt)
  echo $? >"$dir/rc"
  tr -d '\r' <"$dir/stderr.txt" >"$dir/stderr"
}

run "$tmp/concurrent" FNDREPORT_PROFILE=1
run "$tmp/serial" FNDREPORT_SERIAL=1 FNDREPORT_PROFILE=1
for side in concurrent serial; do
  if [ "$(cat "$tmp/$side/rc")" != 0 ] || [ ! -f "$tmp/$side/report.json" ]; then
    not_ok "report-concurrent-$side-ran" "exit $(cat "$tmp/$side/rc"): $(tail -n 3 "$tmp/$side/stderr" | tr '\n' ' ')"
    exit 0
  fi
done
ok report-concurrent-both-ran

if out=$("$py" - "$tmp/concurrent/report.json" "$tmp/serial/report.json" 2>&1 <<'PY'
import json, re, sys
a, b = (json.load(open(p, encoding="utf-8")) for p in sys.argv[1:3])
# What depends on the moment of the call, not on how the report was gathered.
moment = [r"^/generated$", r'^/classes/cpu/members/CpuInfo\("Cpuid1"\)/value$',
          r"^/classes/memory/members/(AvailPhys|AvailPageFile|AvailVirtual|MemoryLoad|FreeMem\w*)/value$",
          r"^/classes/memory/members/[^/]*[Ff]ree[^/]*/value$",
          r"^/classes/disk/(members|lists/drives/rows/\d+/values)/(Free|Used)/value$",
          r"^/summary/(drives|memory)/lines/\d+/value$"]
apps = "/classes/sys/lists/applications"
problems = []
def walk(x, y, path):
    if path == apps + "/rows":
        return
    if any(re.search(m, path) for m in moment):
        return
    if type(x) != type(y):
        problems.append("%s: %s against %s" % (path, type(x).__name__, type(y).__name__))
    elif isinstance(x, dict):
        if list(x) != list(y):
            problems.append("%s: keys %s against %s" % (path, list(x)[:12], list(y)[:12]))
        for k in x:
            if k in y: walk(x[k], y[k], path + "/" + k)
    elif isinstance(x, list):
        if len(x) != len(y): problems.append("%s: %d items against %d" % (path, len(x), len(y)))
        for i, (p, q) in enumerate(zip(x, y)): walk(p, q, "%s/%d" % (path, i))
    elif x != y:
        problems.append("%s: %r against %r" % (path, str(x)[:60], str(y)[:60]))
walk(a, b, "")
# The applications: those not running exactly so, in the same order; the running ones by name
# (the processes' order and Wine's short-lived helpers change from run to run).
def rows(d):
    out = []
    for r in d["classes"]["sys"]["lists"]["applications"]["rows"]:
        v = {k: c.get("value") for k, c in r["values"].items()}
        out.append(v)
    return out
ra, rb = rows(a), rows(b)
still = lambda rs: [r for r in rs if r.get("Running") != "1"]
if still(ra) != still(rb):
    problems.append("the applications that are not running differ")
names = lambda rs: {str(r.get("FileName")).split("\\")[-1].lower() for r in rs if r.get("Running") == "1"}
for side, rs in (("concurrent", ra), ("serial", rb)):
    if "fndbios.exe" in names(rs): problems.append("the %s report lists the firmware reader as running" % side)
    if "fndreport.exe" not in names(rs): problems.append("the %s report does not list itself as running" % side)
if not ra: problems.append("no applications at all")
if problems:
    print("; ".join(problems[:8]))
    sys.exit(1)
print("%d applications" % len(ra))
PY
); then
  ok "report-concurrent-same-as-serial ($out)"
else
  not_ok report-concurrent-same-as-serial "$out"
fi

missing=""
for group in "memory" "cpu" "disk CDDrive video" "sound email" "sys" "sys BIOSID" "sys devices" "sys applications"; do
  grep -q "^profile:   group $group [0-9.]* s$" "$tmp/concurrent/stderr" || missing+=" [$group]"
done
if grep -q "^profile: gathering concurrently " "$tmp/concurrent/stderr" && [ -z "$missing" ]; then
  ok report-concurrent-profile-groups
else
  not_ok report-concurrent-profile-groups "missing:${missing:- the concurrent phase}"
fi
if ! grep -q "gathering concurrently" "$tmp/serial/stderr" && grep -q "^profile: sys [0-9.]* s$" "$tmp/serial/stderr"; then
  ok report-concurrent-serial-path
else
  not_ok report-concurrent-serial-path "FNDREPORT_SERIAL=1 did not gather class by class"
fi

# A member that brings the process down on a gathering thread (reportdouble.dll as Fennodyne.cpu,
# gathered beside sys): the report is still written, names that member and holds what its class
# had answered before it.
if [ -f "$FND_TESTBIN/reportdouble.dll" ]; then
  dll="$FND_WINBIN\\Fennodyne.dll"
  double_clsid='{5E1F3C8A-6B2D-4F70-9A41-3C5D7E9B1F26}'
  restore() {
    wine reg delete "HKCR\\CLSID\\$double_clsid" /f </dev/null >/dev/null 2>&1
    wine regsvr32 /s "$dll" </dev/null >/dev/null 2>&1
  }
  trap restore EXIT
  wine reg add "HKCR\\CLSID\\$double_clsid\\InprocServer32" /ve /d "$FND_WINTESTBIN\\reportdouble.dll" /f </dev/null >/dev/null 2>&1 &&
    wine reg add "HKCR\\CLSID\\$double_clsid\\InprocServer32" /v ThreadingModel /d Apartment /f </dev/null >/dev/null 2>&1 &&
    wine reg add 'HKCR\Fennodyne.cpu\CLSID' /ve /d "$double_clsid" /f </dev/null >/dev/null 2>&1
  crash=$tmp/crash
  mkdir -p "$crash"
  (cd "$crash" && timeout -k 5 240 wine "$exe" --yes --quick --only cpu,sys --out "$(winpath "$crash")" \
    </dev/null >stdout.txt 2>stderr.txt)
  echo $? >"$crash/rc"
  restore
  trap - EXIT
  if [ "$(cat "$crash/rc")" != 4 ] || [ ! -f "$crash/report.json" ]; then
    not_ok report-concurrent-crash "exit $(cat "$crash/rc"), expected 4 with a report"
  elif out=$("$py" - "$crash/report.json" 2>&1 <<'PY'
import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
if not d.get("crash", "").startswith("cpu.ClockFrequency: exception 0xC0000005"): print("crash %r" % d.get("crash")); sys.exit(1)
m = d["classes"]["cpu"]["members"]
if list(m) != ["CPUDesc", "CPUID", "nCPUs"]: print("members before the crash: %s" % list(m)); sys.exit(1)
if list(d["classes"])[:1] != ["cpu"]: print("classes %s" % list(d["classes"])); sys.exit(1)
PY
  ); then
    ok report-concurrent-crash-names-member
  else
    not_ok report-concurrent-crash-names-member "$out"
  fi
else
  not_ok report-concurrent-crash "$FND_TESTBIN/reportdouble.dll is missing (make win32)"
fi
