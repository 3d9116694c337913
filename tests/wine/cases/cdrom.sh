#!/usr/bin/env bash
# The CDDrive class under Wine. Wine lists no CD-ROM device interfaces, so the drives come from
# the ASPI path: a stand-in wnaspi32.dll (tests/wine/helpers/aspi_standin.cpp) is put into the
# system folder and chosen over Wine's own with the DLL override wnaspi32=n for the client
# programs only. It serves the bus a test file describes and logs every request. The members are
# read through the interface by a C++ client (on the default version, as winxp and as win98),
# through JScript, and by the report's optical drive table; a refusal at the prompt scans
# nothing. The file and the overrides go again at the end.
source "$(dirname "$0")/../lib.sh"
need_bin cdrom cdclient.exe
need_bin cdrom wnaspi32.dll
need_bin cdrom msgbox.exe
need_bin cdrom fndreport.exe

tmp=$FND_WINE_TMP/cdrom
rm -rf "$tmp"
mkdir -p "$tmp"
system32="$WINEPREFIX/drive_c/windows/system32"
dll="$FND_WINBIN\\Fennodyne.dll"
caption="Fennodyne Utility"
apps=(cdclient.exe cscript.exe fndreport.exe)
appkey='HKCU\Software\Wine\AppDefaults'

# --- the stand-in in place, and everything as it was at the end -------------------------------
had_builtin=0
[ -f "$system32/wnaspi32.dll" ] && cp -p "$system32/wnaspi32.dll" "$tmp/wnaspi32.dll.saved" && had_builtin=1
declare -A had_app had_overrides had_version
for app in "${apps[@]}"; do
  wine reg query "$appkey\\$app" </dev/null >/dev/null 2>&1 && had_app[$app]=1 || had_app[$app]=0
  wine reg query "$appkey\\$app\\DllOverrides" </dev/null >/dev/null 2>&1 && had_overrides[$app]=1 || had_overrides[$app]=0
  wine reg query "$appkey\\$app" /v Version </dev/null >/dev/null 2>&1 && had_version[$app]=1 || had_version[$app]=0
done
restore() {
  if [ "$had_builtin" = 1 ]; then cp -p "$tmp/wnaspi32.dll.saved" "$system32/wnaspi32.dll"; else rm -f "$system32/wnaspi32.dll"; fi
  for app in "${apps[@]}"; do
    if [ "${had_app[$app]}" = 0 ]; then
      wine reg delete "$appkey\\$app" /f </dev/null >/dev/null 2>&1
    elif [ "${had_overrides[$app]}" = 1 ]; then
      wine reg delete "$appkey\\$app\\DllOverrides" /v wnaspi32 /f </dev/null >/dev/null 2>&1
    else
      wine reg delete "$appkey\\$app\\DllOverrides" /f </dev/null >/dev/null 2>&1
    fi
  done
  [ "${had_app[cdclient.exe]}" = 0 ] || [ "${had_version[cdclient.exe]}" = 1 ] || wine reg delete "$appkey\\cdclient.exe" /v Version /f </dev/null >/dev/null 2>&1
}
trap restore EXIT
cp "$FND_TESTBIN/wnaspi32.dll" "$system32/wnaspi32.dll"
for app in "${apps[@]}"; do
  wine reg add "$appkey\\$app\\DllOverrides" /v wnaspi32 /d native /f </dev/null >/dev/null 2>&1
done

export FND_ASPI_LOG
FND_ASPI_LOG=$(winpath "$tmp/aspi.log")
use_bus() {  # file
  FND_ASPI_CONFIG=$(winpath "$1")
  export FND_ASPI_CONFIG
  : >"$tmp/aspi.log"
}
cdclient() { timeout -k 5 120 wine "$FND_TESTBIN/cdclient.exe" "$dll" "$@" </dev/null 2>>"$tmp/cdclient.stderr" | tr -d '\r'; }
value() { awk -v k="$2=" 'index($0, k) == 1 { print substr($0, length(k) + 1); exit }' <<<"$1"; }
set_version() {  # version ("" for the prefix's own)
  if [ -n "$1" ]; then
    wine reg add "$appkey\\cdclient.exe" /v Version /d "$1" /f </dev/null >/dev/null 2>&1
  else
    wine reg delete "$appkey\\cdclient.exe" /v Version /f </dev/null >/dev/null 2>&1
  fi
}

# Two adapters. Adapter 0: a drive, one completed late from another thread, one that never
# completes, one that raises an exception and one that faults inside the layer. Adapter 1: a WORM
# drive with an all-blank vendor whose ten-byte MODE SENSE answer has a block descriptor, and a
# disk.
cat >"$tmp/full.txt" <<'BUS'
adapters=2
status=01
0|1|0|05|ACME|CD-RW 52X|1.0|373F|7056|1412|10|answer
0|3|0|05|SLOW|DVD-ROM|2.00|0009|8467|0|10|late
0|4|0|05|STUCK|DRIVE|0|0001|1|1|10|never
0|5|0|05|BOOM|DRIVE|0|0001|1|1|10|raise
0|6|0|05|FAULT|DRIVE|0|0001|1|1|10|fault
1|0|2|04||WORM DRIVE|W1|0001|32768|1765|10bd|answer
1|2|0|00|DISK|HARD DISK|1|0000|0|0|none|answer
BUS
grep -v -E '\|(never|raise|fault)$' "$tmp/full.txt" >"$tmp/plain.txt"
expected_walk='drive 0=ACME CD-RW 52X|1.0|14143|7056|1412
drive 1=SLOW DVD-ROM|2.00|9|8467|0
drive 2= WORM DRIVE|W1|1|-32768|1765
walk=3 drives'
untouched='CDModel=untouched
CDRevision=untouched
CDType=-12345
MaxReadSpeed=-12345
MaxWriteSpeed=-12345'

# --- C++ client over the whole bus -----------------------------------------------------------
use_bus "$tmp/full.txt"
out=$(cdclient get 'enumCD(3)' get 'enumCD(-1)' get 'enumCD(0)' get walk 'enumCD(1)')
check cdrom-getters-before-enumCD "$untouched" "$(sed -n '1,5p' <<<"$out")"
check cdrom-enumCD-past-the-end 0 "$(value "$out" 'enumCD(3)')"
check cdrom-getters-after-enumCD-3 "$untouched" "$(sed -n '7,11p' <<<"$out")"
check cdrom-enumCD-negative 0 "$(value "$out" 'enumCD(-1)')"
check cdrom-getters-after-enumCD-minus-1 "$untouched" "$(sed -n '13,17p' <<<"$out")"
check cdrom-enumCD-0 1 "$(value "$out" 'enumCD(0)')"
check cdrom-getters-drive-0 'CDModel=ACME CD-RW 52X
CDRevision=1.0
CDType=14143
MaxReadSpeed=7056
MaxWriteSpeed=1412' "$(sed -n '19,23p' <<<"$out")"
check cdrom-walk "$expected_walk" "$(grep -E '^(drive|walk)' <<<"$out")"
check cdrom-enumCD-1-after-walk 1 "$(value "$out" 'enumCD(1)')"

log=$(cat "$tmp/aspi.log")
check cdrom-one-scan 1 "$(grep -c '^support ' <<<"$log")"
check cdrom-adapters-inquired 'hainquiry adapter=0
hainquiry adapter=1' "$(grep '^hainquiry' <<<"$log")"
for a in 0 1; do
  check "cdrom-inquiries-adapter-$a" 64 "$(grep -c "^exec $a .* cdb=12 " <<<"$log")"
done
bad=$(grep '^exec' <<<"$log" | grep -v -E 'flags=08 buflen=128 sense=14 cdblen=(6|10) buffer=set ' | head -n 3)
if [ -z "$bad" ]; then ok cdrom-request-blocks; else not_ok cdrom-request-blocks "$bad"; fi
check cdrom-inquiry-cdb 'exec 1 0 2 flags=08 buflen=128 sense=14 cdblen=6 buffer=set cdb=12 40 00 00 80 00' \
  "$(grep '^exec 1 0 2 ' <<<"$log" | sed -n 1p)"
check cdrom-mode-sense-10-then-6 'exec 1 0 2 flags=08 buflen=128 sense=14 cdblen=10 buffer=set cdb=5A 40 2A 00 00 00 00 00 80 00
exec 1 0 2 flags=08 buflen=128 sense=14 cdblen=6 buffer=set cdb=1A 40 2A 00 00 00' "$(grep '^exec 1 0 2 ' <<<"$log" | sed -n '2,3p')"
# The stuck, raising and faulting devices were each asked once and the scan went on past them.
for t in 4 5 6; do
  check "cdrom-stuck-device-$t-asked-once" 1 "$(grep -c "^exec 0 $t 0 " <<<"$log")"
done
if grep -q '^exec 0 7 7 ' <<<"$log"; then ok cdrom-scan-goes-on-after-exceptions; else not_ok cdrom-scan-goes-on-after-exceptions "no request after target 6"; fi

# --- the same bus as winxp and as win98 -----------------------------------------------------------
use_bus "$tmp/plain.txt"
for version in winxp win98; do
  set_version "$version"
  out=$(cdclient walk)
  check "cdrom-walk-$version" "$expected_walk" "$(grep -E '^(drive|walk)' <<<"$out")"
done
set_version ""

# --- no layer, or a layer that is not ready -----------------------------------------------------
printf 'adapters=1\nstatus=E8\n0|1|0|05|ACME|CD-RW 52X|1.0|373F|7056|1412|10|answer\n' >"$tmp/notready.txt"
use_bus "$tmp/notready.txt"
out=$(cdclient 'enumCD(0)' get)
check cdrom-layer-not-ready "enumCD(0)=0
$untouched" "$out"
check_none cdrom-layer-not-ready-no-requests "$(grep -v '^support' "$tmp/aspi.log")"
use_bus "$tmp/plain.txt"
out=$(WINEDLLOVERRIDES="$WINEDLLOVERRIDES;wnaspi32=" cdclient 'enumCD(0)')
check cdrom-no-layer 'enumCD(0)=0' "$out"

# --- JScript --------------------------------------------------------------------------------------
cat >"$tmp/cdrom.js" <<'JS'
var cd = new ActiveXObject("Fennodyne.CDDrive");
for (var i = 0; cd.enumCD(i) == 1; i++)
  WScript.Echo("drive " + i + "=" + cd.CDModel + "|" + cd.CDRevision + "|" + cd.CDType + "|" + cd.MaxReadSpeed + "|" + cd.MaxWriteSpeed);
WScript.Echo("walk=" + i + " drives");
WScript.Echo("types=" + typeof cd.enumCD(0) + " " + typeof cd.CDModel + " " + typeof cd.CDType);
JS
use_bus "$tmp/plain.txt"
wine_run "$FND_TESTBIN/msgbox.exe" "$caption" OK 30000 >/dev/null 2>&1 &
answerer=$!
out=$(cd "$tmp" && timeout -k 5 120 wine cscript //nologo cdrom.js </dev/null 2>"$tmp/js.stderr" | tr -d '\r')
wait "$answerer"
check cdrom-js-walk "$expected_walk" "$(grep -E '^(drive|walk)' <<<"$out")"
check cdrom-js-types 'number string number' "$(value "$out" types)"

# --- Cancel at the prompt: E_FAIL and no scan ----------------------------------------------------
use_bus "$tmp/plain.txt"
wine_run "$FND_TESTBIN/msgbox.exe" "$caption" CANCEL 30000 >/dev/null 2>&1 &
answerer=$!
out=$(cdclient --ask 'enumCD(0)')
wait "$answerer"
check cdrom-refused 'enumCD(0)=!0x80004005' "$out"
check_none cdrom-refused-no-scan "$(cat "$tmp/aspi.log")"

# --- the report's optical drive table ----------------------------------------------------------------
use_bus "$tmp/plain.txt"
mkdir -p "$tmp/report"
(cd "$tmp/report" && timeout -k 5 240 wine "$FND_BIN/fndreport.exe" --yes --quick --only CDDrive </dev/null >stdout.txt 2>stderr.txt)
rc=$?
if [ "$rc" != 0 ]; then
  not_ok cdrom-report "fndreport exited with $rc: $(tail -n 3 "$tmp/report/stderr.txt" | tr -d '\r' | tr '\n' ' ')"
else
  rows=$(/usr/bin/python3 - "$tmp/report/report.json" <<'PY'
import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
t = d["classes"]["CDDrive"]["lists"]["optical_drives"]
for row in t["rows"]:
    v = row["values"]
    print("drive %d=%s" % (row["index"], "|".join(str(v[k].get("value", v[k].get("hresult"))) for k in
          ["CDModel", "CDRevision", "CDType", "MaxReadSpeed", "MaxWriteSpeed"])))
print("walk=%d drives" % len(t["rows"]))
PY
  )
  check cdrom-report-table "$expected_walk" "$rows"
  if grep -q 'ACME CD-RW 52X' "$tmp/report/report.txt" && grep -q 'ACME CD-RW 52X' "$tmp/report/report.html"; then
    ok cdrom-report-text-and-page
  else
    not_ok cdrom-report-text-and-page "the drive is missing from report.txt or report.html"
  fi
fi

# --- a release build writes no trace lines to the debugger ---------------------------------------
use_bus "$tmp/full.txt"
WINEDEBUG=+debugstr timeout -k 5 120 wine "$FND_TESTBIN/cdclient.exe" "$dll" 'enumCD(0)' </dev/null >/dev/null 2>"$tmp/debugstr.txt"
if grep -q -E 'Adapter 0|SendAspi32AndWait' "$tmp/debugstr.txt"; then
  not_ok cdrom-trace-silent "$(grep -m 1 -E 'Adapter 0|SendAspi32AndWait' "$tmp/debugstr.txt")"
else
  ok cdrom-trace-silent
fi

# --- the prefix as it was ---------------------------------------------------------------------------
restore
trap - EXIT
left=""
if [ "$had_builtin" = 1 ]; then
  cmp -s "$tmp/wnaspi32.dll.saved" "$system32/wnaspi32.dll" || left+=" system32\\wnaspi32.dll"
else
  [ -e "$system32/wnaspi32.dll" ] && left+=" system32\\wnaspi32.dll"
fi
for app in "${apps[@]}"; do
  if [ "${had_app[$app]}" = 0 ]; then
    wine reg query "$appkey\\$app" </dev/null >/dev/null 2>&1 && left+=" $app"
  else
    wine reg query "$appkey\\$app\\DllOverrides" /v wnaspi32 </dev/null >/dev/null 2>&1 && left+=" $app"
  fi
done
if [ -z "$left" ]; then ok cdrom-prefix-restored; else not_ok cdrom-prefix-restored "left behind:$left"; fi
