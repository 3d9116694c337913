#!/usr/bin/env bash
# fndreport.exe against the registered component: the JSON holds a section per class and agrees
# with what script itself gets from every plain member and from the items of CpuInfo and
# WindowsVersion (today's too); members that fail are listed with their
# HRESULT and no value; --quick runs no benchmark, a run without it times each one with progress
# lines; --only limits the classes; --drive reaches the disk object; Cancel at the component's
# prompt gives a report that gathered nothing; bad arguments exit 2; an unregistered component
# exits 3 with what to run.
source "$(dirname "$0")/../lib.sh"
need_bin report fndreport.exe
need_bin report msgbox.exe
py=/usr/bin/python3
tmp=$FND_WINE_TMP/report
rm -rf "$tmp"
mkdir -p "$tmp"
exe="$FND_BIN/fndreport.exe"
caption="Fennodyne Utility"

# run <dir> <args...>: fndreport in <dir>; stdout, stderr and the exit code stay in the folder.
run() {
  local dir=$1
  shift
  mkdir -p "$dir"
  (cd "$dir" && timeout -k 5 240 wine "$exe" "$@" </dev/null >stdout.txt 2>stderr.txt)
  echo $? >"$dir/rc"
  tr -d '\r' <"$dir/stdout.txt" >"$dir/stdout"
  tr -d '\r' <"$dir/stderr.txt" >"$dir/stderr"
}

# pycheck <name> <dir> <python body>: the body sees `d` (report.json) and `fail(why)`.
pycheck() {
  local name=$1 dir=$2 body=$3 out
  if ! out=$("$py" - "$dir/report.json" 2>&1 <<PY
import json, re, sys
def fail(why):
    print(why)
    sys.exit(1)
try:
    d = json.load(open(sys.argv[1], encoding="utf-8"))
except Exception as e:
    fail("report.json does not parse: %s" % e)
$body
PY
  ); then
    not_ok "$name" "$out"
  else
    ok "$name${out:+ ($out)}"
  fi
}

rc_is() {  # name dir expected
  local got
  got=$(cat "$2/rc")
  if [ "$got" = "$3" ]; then return 0; fi
  not_ok "$1" "exit code $got, expected $3; stderr: $(tail -n 3 "$2/stderr" | tr '\n' ' ')"
  return 1
}

all_classes='["cpu", "memory", "disk", "CDDrive", "video", "sound", "sys", "email"]'

# Every answer is either a value with its automation type or a failure with its HRESULT.
well_formed='
types = {"BSTR", "short", "long", "int", "float", "double", "DATE", "void"}
def answers(c):
    for k, a in c["members"].items(): yield k, a
    for lid, l in c["lists"].items():
        if l["status"] != "ok": yield lid + ".start", l["start"]
        for row in l["rows"]:
            for k, a in row["values"].items(): yield "%s[%d].%s" % (lid, row["index"], k), a
    for k, b in c["benchmarks"].items():
        yield k, b["result"]
        for e, a in b.get("extra", {}).items(): yield e, a
for cname, c in d["classes"].items():
    for k, a in answers(c):
        where = cname + "." + k
        if a.get("type") not in types: fail("%s: type %r" % (where, a.get("type")))
        s = a.get("status")
        if s == "ok":
            if "value" not in a or "hresult" in a: fail("%s: ok without a value: %r" % (where, a))
        elif s == "not available":
            if "value" in a or not re.fullmatch(r"0x8[0-9A-F]{7}", a.get("hresult", "")):
                fail("%s: failure without its HRESULT, or with a value: %r" % (where, a))
        elif s != "skipped":
            fail("%s: status %r" % (where, s))
'

# --- one quick run with consent given in advance ----------------------------------------------
quick=$tmp/quick
FNDREPORT_TRACE=1 run "$quick" --yes --quick
if rc_is report-quick "$quick" 0; then
  pycheck report-quick-sections "$quick" "
if list(d['classes']) != $all_classes: fail('sections %s' % list(d['classes']))
if d['consent']['state'] != 'given in advance' or not d['gathered']: fail('consent %r' % d['consent'])
for name, c in d['classes'].items():
    if not c['created']: fail(name + ' was not created: %r' % c.get('create'))
    if c['progid'] != 'Fennodyne.' + name: fail(c['progid'])
for lid in ['disks', 'memory_slots', 'optical_drives', 'devices', 'monitors', 'applications']:
    if not any(lid in c['lists'] for c in d['classes'].values()): fail('no list ' + lid)
"
  pycheck report-quick-well-formed "$quick" "$well_formed"
  # Every property without arguments that the registered type library declares reaches the
  # report: as a member, a benchmark (or what is read right after one), or in a walk.
  pycheck report-quick-every-declared-member "$quick" "
declared = {}
for line in open('$FND_ROOT/tests/wine/typelib/expected.txt', encoding='utf-8'):
    m = re.match(r'I(\\w+) 0x[0-9A-F]+ propget (\\w+) .*\\((.*)\\)', line)
    if m and '[in]' not in m.group(3): declared.setdefault(m.group(1), []).append(m.group(2))
missing = []
for cname, c in d['classes'].items():
    seen = set(c['members']) | set(c['benchmarks'])
    for b in c['benchmarks'].values(): seen |= set(b.get('extra', {}))
    # A walk names the members it reads (with no row found, or the details' names as columns).
    for l in c['lists'].values(): seen |= set(l['columns']) | set(re.findall(r'\\w+', l['walk']))
    missing += ['%s.%s' % (cname, n) for n in declared.get(cname, []) if n not in seen]
if not declared or missing: fail('not in the report: %s' % (missing or 'no declarations read'))
print('%d declared properties' % sum(len(v) for v in declared.values()))
"
  pycheck report-quick-no-benchmark "$quick" "
n = 0
for cname, c in d['classes'].items():
    for k, b in c['benchmarks'].items():
        n += 1
        if b['result']['status'] != 'skipped' or 'seconds' in b: fail('%s.%s ran: %r' % (cname, k, b))
if n != 9: fail('%d benchmarks listed, expected 9 (the eight benchmarks and the ping)' % n)
"
  # The sys object's device walk fills the device table, and the monitor table as it goes.
  pycheck report-quick-device-tables "$quick" "
s = d['classes']['sys']
dev, mon = s['lists']['devices'], s['lists']['monitors']
if dev['status'] != 'ok' or not dev['rows']: fail('devices: %s, %d rows' % (dev['status'], len(dev['rows'])))
n = s['members']['NMonitors'].get('value')
if mon['status'] != 'ok' or not n or len(mon['rows']) != n:
    fail('monitors: %s, %d rows, NMonitors %r' % (mon['status'], len(mon['rows']), n))
print('%d devices, %d monitors' % (len(dev['rows']), n))
"
  if grep -q '^Running the' "$quick/stderr"; then
    not_ok report-quick-no-progress "$(grep '^Running the' "$quick/stderr" | head -n 2 | tr '\n' ' ')"
  else
    ok report-quick-no-progress
  fi
  # The trace names every member called: none with side effects, and with --quick no benchmark.
  side_effects='Sleep|PlaySoundSync|PlaySoundMCI|send|CalcFreeSpace|Enable|Enable2|Ping|AddTo|AddCC|AddBCC|ClearRecipients|Attach|ClearAttachments'
  benchmarks='TestClockFrequency|IntSpeed|CpuLoad|MemSpeed|CachedSpeed|UncachedSpeed|VidSpeed|UpBandwidth'
  called=$(grep -Eo "^call ($side_effects|$benchmarks) " "$quick/stderr" | sort -u | tr '\n' ' ')
  if ! grep -q '^call CPUDesc ' "$quick/stderr"; then
    not_ok report-quick-calls "no trace of the calls on standard error"
  elif [ -n "$called" ]; then
    not_ok report-quick-calls "called: $called"
  else
    ok "report-quick-calls ($(grep -c '^call ' "$quick/stderr") calls)"
  fi
  if cmp -s "$quick/stdout" "$quick/report.txt" && [ -s "$quick/report.html" ]; then
    ok report-quick-outputs
  else
    not_ok report-quick-outputs "report.txt differs from the standard output, or report.html is missing"
  fi

  # What script gets from each plain member must be what the report says: the same members
  # answer, and the failing ones with the same HRESULT.
  "$py" - "$quick/report.json" >"$tmp/cross.js" <<'PY'
import json, re, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
print('function r(n, f) { try { f(); WScript.Echo(n + " ok"); } catch (e) { WScript.Echo(n + " 0x" + ((e.number >>> 0).toString(16).toUpperCase())); } }')
for cname, c in d["classes"].items():
    print('var o_%s = new ActiveXObject("Fennodyne.%s");' % (cname, cname))
    for k in c["members"]:
        if re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", k):
            print('r("%s.%s", function () { return o_%s.%s; });' % (cname, k, cname, k))
PY
  "$py" - "$quick/report.json" >"$tmp/cross.expected" <<'PY'
import json, re, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
for cname, c in d["classes"].items():
    for k, a in c["members"].items():
        if re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", k):
            print("%s.%s %s" % (cname, k, "ok" if a["status"] == "ok" else a["hresult"]))
PY
  wine_run "$FND_TESTBIN/msgbox.exe" "$caption" OK 20000 >/dev/null 2>&1 &
  answerer=$!
  (cd "$tmp" && timeout -k 5 180 wine cscript //nologo cross.js </dev/null 2>"$tmp/cross.stderr" | tr -d '\r' >"$tmp/cross.got")
  wait "$answerer" 2>/dev/null
  if [ ! -s "$tmp/cross.expected" ]; then
    not_ok report-agrees-with-script "no plain members in the report"
  elif diff "$tmp/cross.expected" "$tmp/cross.got" >"$tmp/cross.diff"; then
    ok "report-agrees-with-script ($(grep -c ' ok$' "$tmp/cross.expected") answer, $(grep -vc ' ok$' "$tmp/cross.expected") fail)"
  else
    not_ok report-agrees-with-script "$(head -n 6 "$tmp/cross.diff" | tr '\n' ' ')"
  fi
  # The items of CpuInfo and WindowsVersion, the version record's and today's alike, are in the
  # report as script gets them.
  "$py" - "$quick/report.json" "$tmp/items.js" "$tmp/items.expected" <<'PY'
import json, re, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
js, expected = open(sys.argv[2], "w"), open(sys.argv[3], "w")
js.write('var o = {cpu: new ActiveXObject("Fennodyne.cpu"), sys: new ActiveXObject("Fennodyne.sys")};\n')
for cname, member in (("cpu", "CpuInfo"), ("sys", "WindowsVersion")):
    for k, a in d["classes"][cname]["members"].items():
        m = re.fullmatch(member + r'\("([A-Za-z0-9*]+)"\)', k)
        # Leaf 1 EBX holds the APIC ID of the processor the thread runs on at that moment.
        if not m or a["status"] != "ok" or m.group(1) == "Cpuid1": continue
        js.write('WScript.Echo(%s + o.%s.%s(%s));\n' % (json.dumps(cname + "." + k + "="), cname, member,
                                                         json.dumps(m.group(1))))
        expected.write("%s.%s=%s\n" % (cname, k, a["value"]))
PY
  wine_run "$FND_TESTBIN/msgbox.exe" "$caption" OK 20000 >/dev/null 2>&1 &
  answerer=$!
  (cd "$tmp" && timeout -k 5 180 wine cscript //nologo items.js </dev/null 2>"$tmp/items.stderr" | tr -d '\r' >"$tmp/items.got")
  wait "$answerer" 2>/dev/null
  if [ "$(grep -c 'CpuInfo("Brand")=\|WindowsVersion("ModernName")=' "$tmp/items.expected")" != 2 ]; then
    not_ok report-items-agree-with-script "today's items are not in the report: $(head -c 300 "$tmp/items.expected" | tr '\n' ' ')"
  elif diff "$tmp/items.expected" "$tmp/items.got" >"$tmp/items.diff"; then
    ok "report-items-agree-with-script ($(wc -l <"$tmp/items.expected") items)"
  else
    not_ok report-items-agree-with-script "$(head -n 6 "$tmp/items.diff" | tr '\n' ' ')"
  fi
fi

# --- the benchmarks of one class, timed, with a progress line before and after each -------------
bench=$tmp/bench
run "$bench" --yes --only cpu
if rc_is report-benchmarks "$bench" 0; then
  pycheck report-benchmarks-timed "$bench" "
b = d['classes']['cpu']['benchmarks']
if sorted(b) != ['CpuLoad', 'IntSpeed', 'TestClockFrequency']: fail('benchmarks %s' % sorted(b))
for k, v in b.items():
    if v['result']['status'] == 'skipped' or v.get('seconds', -1) < 0: fail('%s not run: %r' % (k, v))
"
  missing=
  for member in TestClockFrequency IntSpeed CpuLoad; do
    grep -q "^Running the .*(cpu\.$member), about [0-9.]* s" "$bench/stderr" || missing+=" $member"
  done
  results=$(grep -c '^  .*: .* ([0-9.]* s)$' "$bench/stderr")
  if [ -z "$missing" ] && [ "$results" -eq 3 ]; then
    ok report-benchmark-progress
  else
    not_ok report-benchmark-progress "no progress line for:$missing; $results result lines"
  fi
fi

# --- --only and --drive ---------------------------------------------------------------------------
only=$tmp/only
run "$only" --yes --quick --only disk,cddrive,CPU --drive z:
if rc_is report-only "$only" 0; then
  pycheck report-only-classes "$only" "
if list(d['classes']) != ['cpu', 'disk', 'CDDrive']: fail('sections %s' % list(d['classes']))
if d['options']['only'] != ['disk', 'CDDrive', 'cpu']: fail('options %r' % d['options'])
"
  pycheck report-drive "$only" "
if d['options']['drive'] != 'Z:\\\\': fail('drive option %r' % d['options']['drive'])
a = d['classes']['disk']['members']['DrivePath']
if a['status'] == 'ok' and a['value'] != 'Z:\\\\': fail('DrivePath %r' % a['value'])
print('DrivePath ' + (a.get('value') or a['status']))
"
fi

# --- Cancel at the component's prompt: nothing gathered, and no second prompt -----------------
refused=$tmp/refused
(
  wine_run "$FND_TESTBIN/msgbox.exe" "$caption" CANCEL 30000 --out "$(winpath "$tmp/prompt.txt")" >/dev/null 2>&1
  echo $? >"$tmp/first.rc"
  wine_run "$FND_TESTBIN/msgbox.exe" "$caption" CANCEL 4000 >/dev/null 2>&1
  echo $? >"$tmp/second.rc"
) &
answerers=$!
run "$refused" --quick
wait "$answerers"
if rc_is report-refused "$refused" 0; then
  if [ "$(cat "$tmp/first.rc")" != 0 ]; then
    not_ok report-refused-prompt "no consent prompt appeared (msgbox.exe exit $(cat "$tmp/first.rc"))"
  elif [ "$(cat "$tmp/second.rc")" = 0 ]; then
    not_ok report-refused-prompt "the report asked again after Cancel"
  else
    ok report-refused-prompt
  fi
  pycheck report-refused-nothing "$refused" "
if d['consent']['state'] != 'refused' or d['gathered']: fail('consent %r' % d['consent'])
if d['classes']: fail('classes gathered: %s' % list(d['classes']))
"
  if grep -q 'Consent was refused' "$refused/report.txt" && grep -q 'refused' "$refused/report.html"; then
    ok report-refused-says-so
  else
    not_ok report-refused-says-so "report.txt or report.html does not say consent was refused"
  fi
fi

# --- OK at the component's prompt: one prompt for the whole report -------------------------------
agreed=$tmp/agreed
(
  wine_run "$FND_TESTBIN/msgbox.exe" "$caption" OK 30000 >/dev/null 2>&1
  echo $? >"$tmp/ok-first.rc"
  wine_run "$FND_TESTBIN/msgbox.exe" "$caption" CANCEL 4000 >/dev/null 2>&1
  echo $? >"$tmp/ok-second.rc"
) &
answerers=$!
run "$agreed" --quick --only cpu,memory
wait "$answerers"
if rc_is report-agreed "$agreed" 0; then
  if [ "$(cat "$tmp/ok-first.rc")" != 0 ] || [ "$(cat "$tmp/ok-second.rc")" = 0 ]; then
    not_ok report-agreed-one-prompt "answerers exited $(cat "$tmp/ok-first.rc") and $(cat "$tmp/ok-second.rc")"
  else
    ok report-agreed-one-prompt
  fi
  pycheck report-agreed-gathers "$agreed" "
if d['consent']['state'] != 'agreed at the prompt' or not d['gathered']: fail('consent %r' % d['consent'])
if list(d['classes']) != ['cpu', 'memory']: fail('sections %s' % list(d['classes']))
a = d['classes']['cpu']['members']['CPUDesc']
if a['status'] != 'ok': fail('CPUDesc %r' % a)
"
fi

# --- bad arguments: usage and exit code 2 ---------------------------------------------------------
bad_args=(
  "--bogus"
  "--only"
  "--only nosuch"
  "--only cpu,,nosuch"
  "--drive"
  "--drive C:\\x"
  "--drive 1:"
  "--yes=1"
  "extra"
)
for args in "${bad_args[@]}"; do
  name="report-bad-args ($args)"
  dir=$tmp/bad
  rm -rf "$dir"
  # shellcheck disable=SC2086
  run "$dir" $args
  if [ "$(cat "$dir/rc")" = 2 ] && grep -q '^usage: fndreport' "$dir/stderr" && [ ! -e "$dir/report.json" ]; then
    ok "$name"
  else
    not_ok "$name" "exit $(cat "$dir/rc"), stderr: $(head -n 1 "$dir/stderr")"
  fi
done

# --- an output folder in which nothing can be written: exit 2 before anything is gathered ---------
nowhere=$tmp/nowhere
mkdir -p "$nowhere"
echo 'a file, not a folder' >"$nowhere/file"
run "$nowhere" --yes --quick --out "$(winpath "$nowhere/file")\\sub"
if [ "$(cat "$nowhere/rc")" = 2 ] && grep -q 'cannot be made' "$nowhere/stderr" &&
  grep -q 'the report cannot be written there' "$nowhere/stderr" && ! grep -q '^Gathering' "$nowhere/stderr"; then
  ok report-unwritable-folder
else
  not_ok report-unwritable-folder "exit $(cat "$nowhere/rc"): $(head -n 2 "$nowhere/stderr" | tr '\n' ' ')"
fi

# --- a second run into the same folder replaces every file whole, and leaves no temporary file ---
run "$only" --yes --quick --only cpu
if rc_is report-rewrite "$only" 0; then
  partial=$(find "$only" -name '*.partial' -o -name '.fndreport-*' | head -n 3)
  if [ -z "$partial" ] && grep -q '"only": \[' "$only/report.json" && grep -q '^cpu (Fennodyne.cpu)' "$only/report.txt" &&
    ! grep -q '^disk (Fennodyne.disk)' "$only/report.txt"; then
    ok report-rewrite
  else
    not_ok report-rewrite "left: ${partial:-nothing}; report.txt is not the second run's"
  fi
fi

# --- not registered: exit 3 and what to run; registered again afterwards ----------------------
dll="$FND_WINBIN\\Fennodyne.dll"
trap 'wine regsvr32 /s "$dll" </dev/null >/dev/null 2>&1' EXIT
wine regsvr32 /u /s "$dll" </dev/null >/dev/null 2>&1
unreg=$tmp/unregistered
run "$unreg" --yes --quick
wine regsvr32 /s "$dll" </dev/null >/dev/null 2>&1
trap - EXIT
if rc_is report-unregistered "$unreg" 3; then
  if grep -q 'not registered' "$unreg/stderr" && grep -q 'regsvr32' "$unreg/stderr"; then
    ok report-unregistered
  else
    not_ok report-unregistered "the message does not say what to run: $(head -n 2 "$unreg/stderr" | tr '\n' ' ')"
  fi
fi

# --- registered, but its file is not there: exit 3 naming that, with nothing gathered --------------
# The quick report with --yes starts gathering before it has made sure the component loads: what
# it gathered meanwhile, progress lines included, is dropped, and the message is the one it was.
sys_clsid=$(wine reg query 'HKCR\Fennodyne.sys\CLSID' /ve </dev/null 2>/dev/null | tr -d '\r' | grep -o '{[0-9A-Fa-f-]*}' | head -n 1)
if [ -z "$sys_clsid" ]; then
  not_ok report-unloadable "Fennodyne.sys has no CLSID in the registry"
else
  trap 'wine regsvr32 /s "$dll" </dev/null >/dev/null 2>&1' EXIT
  wine reg add "HKCR\\CLSID\\$sys_clsid\\InprocServer32" /ve /d 'C:\nowhere\Fennodyne.dll' /f </dev/null >/dev/null 2>&1
  gone=$tmp/unloadable
  run "$gone" --yes --quick
  wine regsvr32 /s "$dll" </dev/null >/dev/null 2>&1
  trap - EXIT
  if rc_is report-unloadable "$gone" 3; then
    if ! grep -q 'is registered but cannot be loaded' "$gone/stderr"; then
      not_ok report-unloadable "the message does not say so: $(head -n 2 "$gone/stderr" | tr '\n' ' ')"
    elif grep -q '^Gathering' "$gone/stderr"; then
      not_ok report-unloadable "progress lines of a gathering that was dropped: $(grep -m 2 '^Gathering' "$gone/stderr" | tr '\n' ' ')"
    elif [ -e "$gone/report.json" ]; then
      not_ok report-unloadable "a report was written"
    else
      ok report-unloadable
    fi
  fi
fi

# --- classes whose members fail, show a box and crash (reportdouble.dll as Fennodyne.cpu, then disk) --
# The report answers the information box itself and lists it, keeps a member's exception code,
# and when a member brings the process down still writes what it had, naming that member.
if [ -f "$FND_TESTBIN/reportdouble.dll" ]; then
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
  run "$crash" --yes --quick --only cpu
  restore
  trap - EXIT
  if rc_is report-crash "$crash" 4; then
    pycheck report-crash-names-member "$crash" "
if not d.get('crash', '').startswith('cpu.ClockFrequency: exception 0xC0000005'): fail('crash %r' % d.get('crash'))
m = d['classes']['cpu']['members']
if list(m) != ['CPUDesc', 'CPUID', 'nCPUs']: fail('members before the crash: %s' % list(m))
if m['CPUDesc'] != {'type': 'BSTR', 'status': 'ok', 'value': 'double'}: fail('CPUDesc %r' % m['CPUDesc'])
"
    pycheck report-exception-code "$crash" "
a = d['classes']['cpu']['members']['CPUID']
if a.get('status') != 'not available' or a.get('hresult') != '0x80070005' or 'value' in a: fail('CPUID %r' % a)
"
    pycheck report-box-answered "$crash" "
a = d['classes']['cpu']['members']['nCPUs']
if a != {'type': 'short', 'status': 'ok', 'value': 7}: fail('nCPUs %r' % a)
if not any('load problem' in n and 'SetupDiGetClassDevsA' in n for n in d['notes']): fail('notes %r' % d['notes'])
"
  fi
  # As Fennodyne.disk, without --yes: an E_FAIL from a member outside the gate is that member's
  # answer, not a refusal; a detail whose name fails keeps that name's HRESULT beside its value.
  wine reg add "HKCR\\CLSID\\$double_clsid\\InprocServer32" /ve /d "$FND_WINTESTBIN\\reportdouble.dll" /f </dev/null >/dev/null 2>&1 &&
    wine reg add "HKCR\\CLSID\\$double_clsid\\InprocServer32" /v ThreadingModel /d Apartment /f </dev/null >/dev/null 2>&1 &&
    wine reg add 'HKCR\Fennodyne.disk\CLSID' /ve /d "$double_clsid" /f </dev/null >/dev/null 2>&1
  trap restore EXIT
  ddisk=$tmp/double-disk
  run "$ddisk" --quick --only disk
  restore
  trap - EXIT
  if rc_is report-double-disk "$ddisk" 0; then
    pycheck report-ungated-failure "$ddisk" "
if d['consent']['state'] == 'refused' or not d['gathered']: fail('consent %r' % d['consent'])
a = d['classes']['disk']['members']['nsCachePath']
if a.get('status') != 'not available' or a.get('hresult') != '0x80004005': fail('nsCachePath %r' % a)
"
    pycheck report-detail-name-failure "$ddisk" "
rows = d['classes']['disk']['lists']['disks']['rows']
if len(rows) != 1: fail('%d disks' % len(rows))
v = rows[0]['values']
name = v.get('DiskDetailName (detail 0)', {})
if name.get('status') != 'not available' or name.get('hresult') != '0x80070005' or 'value' in name:
    fail('DiskDetailName %r' % name)
if v.get('detail 0', {}).get('value') != 'value': fail('detail 0 %r' % v.get('detail 0'))
"
  fi
  # Fennodyne.cpu and Fennodyne.disk name the component's own classes again.
  if wine reg query 'HKCR\Fennodyne.cpu\CLSID' /ve </dev/null 2>/dev/null | tr -d '\r' |
    grep -qi 'CE01B777-2C15-462B-B774-360F3D80F88E' &&
    wine reg query 'HKCR\Fennodyne.disk\CLSID' /ve </dev/null 2>/dev/null | tr -d '\r' |
    grep -qi '65683ED3-BE0C-4F7D-BA99-A3E82DF611EA'; then
    ok report-double-removed
  else
    not_ok report-double-removed "HKCR\Fennodyne.cpu\CLSID or HKCR\Fennodyne.disk\CLSID does not name the component's class after the test"
  fi
else
  not_ok report-crash "$FND_TESTBIN/reportdouble.dll is missing (make win32)"
fi
