#!/usr/bin/env bash
# Firmware tables under Wine. The real fndbios.exe reads the table that Wine's firmware
# interface builds from the host's DMI information, and the component's SMBIOSstring answers
# for it agree with dmidecode --from-dump of the same bytes, whatever the host; its BIOSID
# command fails here (no 'FIRM' provider) with its own error text. Then a stand-in installed as
# fndbios.exe hands the component known tables and failures, and JScript reads them through
# SMBIOSstring and the identity members.
source "$(dirname "$0")/../lib.sh"
need_bin smbios smbiosclient.exe
need_bin smbios fndbios.exe
need_bin smbios fakebios.exe

tmp="$FND_WINE_TMP/smbios"
mkdir -p "$tmp"
system32="$WINEPREFIX/drive_c/windows/system32"
dll="$FND_WINBIN\\Fennodyne.dll"
client() { timeout -k 5 120 wine "$FND_TESTBIN/smbiosclient.exe" "$dll" "$@" </dev/null 2>>"$tmp/stderr" | tr -d '\r'; }
value() { awk -v k="$2=" 'index($0, k) == 1 { print substr($0, length(k) + 1); exit }' <<<"$1"; }
# The reader program installs into the system folder, as the set-up does.
install_reader() { cp "$1" "$system32/fndbios.exe"; }
unset_fakes() { for v in $(env | sed -n 's/^\(FND_FAKEBIOS_[A-Z_]*\)=.*/\1/p'); do unset "$v"; done; }

# --- The real reader program on Wine's table ---
install_reader "$FND_BIN/fndbios.exe"
rm -f "$tmp/raw.bin"
wine "$FND_BIN/fndbios.exe" RAW ">$(winpath "$tmp/raw.bin")" </dev/null >/dev/null 2>&1
rc=$?
if [ "$rc" -ne 0 ] || [ ! -s "$tmp/raw.bin" ]; then
  not_ok smbios-reader-raw "exit code $rc, output $(wc -c <"$tmp/raw.bin" 2>/dev/null || echo none)"
else
  ok "smbios-reader-raw ($(wc -c <"$tmp/raw.bin") bytes)"
  python3 "$FND_ROOT/tests/data/tools/mkdmidump.py" table "$tmp/raw.bin" "$tmp/dump.bin" 2 4 >/dev/null 2>&1 ||
    python3 - "$tmp/raw.bin" "$tmp/dump.bin" <<'PY'
import struct, sys
t = open(sys.argv[1], "rb").read()
ep = bytearray(b"_SM_" + bytes(12) + b"_DMI_" + bytes(11))
ep[5], ep[6], ep[7] = 0x1F, 2, 4
struct.pack_into("<HIH", ep, 0x16, len(t), 0x20, 0)
ep[0x1E] = 0x24
ep[0x15] = (-sum(ep[0x10:0x1F])) & 0xFF
ep[4] = (-sum(ep[0:0x1F])) & 0xFF
open(sys.argv[2], "wb").write(bytes(ep) + t)
PY
  pairs=(
    "BIOS|Vendor:bios-vendor" "BIOS|Version:bios-version" "BIOS|Release Date:bios-release-date"
    "System|Manufacturer:system-manufacturer" "System|Product Name:system-product-name"
    "System|Version:system-version" "System|Serial Number:system-serial-number" "System|UUID:system-uuid"
    "Baseboard|Manufacturer:baseboard-manufacturer" "Baseboard|Product Name:baseboard-product-name"
    "Baseboard|Version:baseboard-version" "Baseboard|Serial Number:baseboard-serial-number"
    "Chassis|Manufacturer:chassis-manufacturer" "Chassis|Version:chassis-version"
    "Chassis|Serial Number:chassis-serial-number" "Chassis|Asset Tag Number:chassis-asset-tag")
  requests=()
  for p in "${pairs[@]}"; do
    field=${p%%:*}
    requests+=("q=${field%%|*}|1|${field#*|}")
  done
  answers=$(client "${requests[@]}")
  for p in "${pairs[@]}"; do
    field=${p%%:*} keyword=${p#*:}
    ours=$(value "$answers" "q=${field%%|*}|1|${field#*|}")
    theirs=$(dmidecode --from-dump "$tmp/dump.bin" -s "$keyword" 2>/dev/null)
    decoded=$?
    theirs=$(head -n 1 <<<"$theirs")
    if [ "$keyword" = system-uuid ]; then
      # The table is version 2.4: the decoder prints the bytes in order, with dashes.
      theirs=$(tr -d '-' <<<"$theirs" | tr 'A-F' 'a-f')
    else
      # By design: string 0 is our empty text; the decoder shows control bytes as '.'.
      ours=$(printf '%s' "$ours" | LC_ALL=C tr '\001-\037\177-\377' '.')
      [ -z "$ours" ] && [ "$theirs" = "Not Specified" ] && theirs=""
    fi
    if [ -z "$theirs" ] && [ -z "$ours" ]; then
      # Empty in both: the decoder read the dump and the member answered, with nothing.
      if [ "$decoded" = 0 ] && grep -qF -- "q=${field%%|*}|1|${field#*|}=" <<<"$answers"; then
        ok "smbios-wine-table $field (empty in both)"
      else
        not_ok "smbios-wine-table $field" "dmidecode exit $decoded, answer line: '$(grep -F -- "q=${field%%|*}|1|" <<<"$answers")'"
      fi
    else
      check "smbios-wine-table $field" "$theirs" "$ours"
    fi
  done
fi

# A temporary folder with blanks in its name: the output file named after ">" is still one file.
spaced="$WINEPREFIX/drive_c/fnd temp folder"
mkdir -p "$spaced"
uuid=$(value "$(client "q=System|1|UUID")" "q=System|1|UUID")
out=$(client "tmp=C:\\fnd temp folder" "q=System|1|UUID")
if [ -n "$uuid" ] && [ "$(value "$out" "q=System|1|UUID")" = "$uuid" ] && [ -z "$(ls -A "$spaced")" ] &&
   [ "$(value "$out" temppath)" = 'C:\fnd temp folder\' ]; then
  ok smbios-temp-folder-with-blanks
else
  not_ok smbios-temp-folder-with-blanks "UUID '$uuid', in '$(value "$out" temppath)' '$(value "$out" "q=System|1|UUID")', left: $(ls -A "$spaced")"
fi
rm -rf "$spaced"

# BIOSID: no legacy ROM area is offered here, so the command fails with its own text.
rm -f "$tmp/id.txt"
wine "$FND_BIN/fndbios.exe" BIOSID ">$(winpath "$tmp/id.txt")" </dev/null >/dev/null 2>&1
rc=$?
text=$(cat "$tmp/id.txt" 2>/dev/null)
if [ "$rc" -ne 0 ] && [ -n "$text" ]; then ok "smbios-reader-biosid-fails ($rc: $text)"; else not_ok smbios-reader-biosid-fails "exit code $rc, text '$text'"; fi
out=$(client BIOSID MemoryType)
check_empty smbios-BIOSID-empty "$out" BIOSID
# The reader's error text comes through to the memory inventory's note.
if grep -qF "$text" <<<"$(value "$out" MemoryType)"; then
  ok smbios-error-text-reaches-memory
else
  not_ok smbios-error-text-reaches-memory "MemoryType is '$(value "$out" MemoryType)'"
fi

# --- A stand-in reader with known tables ---
install_reader "$FND_TESTBIN/fakebios.exe"
python3 "$FND_ROOT/tests/wine/smbios/make_table.py" "$tmp/table.bin"
export FND_FAKEBIOS_RAW_FILE
FND_FAKEBIOS_RAW_FILE=$(winpath "$tmp/table.bin")
export FND_FAKEBIOS_BIOSID_TEXT="FAKE-ID 1.0"

cat >"$tmp/identity.js" <<'JS'
var s = new ActiveXObject("Fennodyne.sys");
function show(name, value) { WScript.Echo(name + "=" + String(value).replace(/\n/g, "\\n")); }
show("BIOS", s.BIOS);
show("make", s.make);
show("model", s.model);
show("serial", s.serial);
show("BIOSID", s.BIOSID);
show("PSN", s.PSN);
show("comp_name", s.comp_name);
show("BUS", s.BUS);
show("speed", s.SMBIOSstring("processor", 1, "current speed (mhz)"));
show("family", s.SMBIOSstring("Processor", 0, "Processor Family"));
show("status", s.SMBIOSstring("Processor", -3, "Status"));
show("voltage", s.SMBIOSstring("Processor", 1, "Voltage"));
show("cpuserial", s.SMBIOSstring("Processor", 1, "Serial Number"));
show("chassis", s.SMBIOSstring("Chassis", 1, "Chassis Type"));
show("oem", s.SMBIOSstring("OEM String", 1, "Count/Strings"));
show("size", s.SMBIOSstring("Memory Device", 1, "Size"));
show("second", s.SMBIOSstring("Memory Device", 2, "Size"));
show("unknown", s.SMBIOSstring("No Such Structure", 1, "Size"));
JS
wine "$FND_TESTBIN/msgbox.exe" "Fennodyne Utility" OK 30000 >"$tmp/box.txt" 2>&1 </dev/null &
box=$!
js=$(timeout -k 5 120 wine cscript //nologo "$(winpath "$tmp/identity.js")" </dev/null 2>>"$tmp/stderr" | tr -d '\r')
wait "$box" || not_ok smbios-js-consent "no consent prompt was answered"
expect=(
  "BIOS=Phoenix A05 07/24/2002" "make=Fennodyne Labs" "model=Model 7" "serial=SN-0042" "BIOSID=FAKE-ID 1.0" "PSN="
  "speed=1400" "family=Pentium 4" "status=Populated, Enabled" "voltage=Currently 1.2V" "cpuserial="
  "chassis=Desktop, Lockable" "oem=2\\nFirst line\\nSecond line\\n" "size=512 KB" "second=" "unknown=")
for e in "${expect[@]}"; do
  name=${e%%=*}
  if [ -z "${e#*=}" ]; then
    check_empty "smbios-js-$name" "$js" "$name"
  else
    check "smbios-js-$name" "${e#*=}" "$(value "$js" "$name")"
  fi
done
# The computer name as the system gives it to programs; the buses as the registry lists the
# multifunction adapters 0 to 3 (Wine lists none, so the walk ends at adapter 0).
check smbios-js-comp_name "$(wine cmd /c echo %COMPUTERNAME% </dev/null 2>/dev/null | tr -d '\r')" "$(value "$js" comp_name)"
buses=""
for n in 0 1 2 3; do
  id=$(wine reg query "HKLM\\HARDWARE\\DESCRIPTION\\System\\MultifunctionAdapter\\$n" </dev/null 2>/dev/null) || break
  [ "$n" -gt 0 ] && buses+=","
  buses+=$(tr -d '\r' <<<"$id" | awk '$1 == "Identifier" { $1 = ""; $2 = ""; sub(/^ +/, ""); print; exit }')
done
if [ -z "$buses" ]; then check_empty smbios-js-BUS "$js" BUS; else check smbios-js-BUS "$buses" "$(value "$js" BUS)"; fi

# Failures of the reader: no table, the identity members fall back, nothing breaks.
unset_fakes
export FND_FAKEBIOS_RAW_EXIT=3 FND_FAKEBIOS_RAW_TEXT="stand-in reader says no"
out=$(client "q=BIOS|1|Vendor" make serial null)
check_empty smbios-error-exit-query "$out" "q=BIOS|1|Vendor"
check_empty smbios-error-exit-make "$out" make
check_empty smbios-null-names "$out" null

unset_fakes
export FND_FAKEBIOS_RAW_FILL=16384
check_empty smbios-output-fills-buffer "$(client "q=BIOS|1|Vendor")" "q=BIOS|1|Vendor"

unset_fakes
export FND_FAKEBIOS_RAW_FILL=16383
out=$(client "q=BIOS|1|Vendor" "q=OEM String|1|Count/Strings")
rc=$?
if [ "$rc" -eq 0 ] && grep -q '^q=BIOS|1|Vendor=' <<<"$out"; then ok "smbios-junk-table"; else not_ok smbios-junk-table "client exit $rc: $out"; fi

# A reader that hangs is ended after the 20-second wait and the component goes on.
unset_fakes
export FND_FAKEBIOS_RAW_FILE
FND_FAKEBIOS_RAW_FILE=$(winpath "$tmp/table.bin")
export FND_FAKEBIOS_RAW_SLEEP=60000
start=$(date +%s)
out=$(client "q=BIOS|1|Vendor")
took=$(( $(date +%s) - start ))
if [ "$(value "$out" "q=BIOS|1|Vendor")" = "" ] && [ "$took" -lt 45 ]; then
  ok "smbios-hanging-reader (${took} s)"
else
  not_ok smbios-hanging-reader "answer '$(value "$out" "q=BIOS|1|Vendor")' after ${took} s"
fi
if ls "$WINEPREFIX"/drive_c/users/*/AppData/Local/Temp/fndbios-*.tmp >/dev/null 2>&1 ||
   ls "$WINEPREFIX"/drive_c/users/*/Temp/fndbios-*.tmp >/dev/null 2>&1; then
  not_ok smbios-no-temp-files "output files were left in the temporary folder"
else
  ok smbios-no-temp-files
fi
unset_fakes

# The 95/98/Me path for real: the client set to Windows 98 searches the ROM area in place. Under
# Wine nothing is mapped there, so the guarded read finds no table instead of faulting, and the
# identity members fall back on the registry. The stand-in reader still offers the known table
# and an id, so answers from it would show the NT path was taken.
export FND_FAKEBIOS_RAW_FILE FND_FAKEBIOS_BIOSID_TEXT="NT PATH"
FND_FAKEBIOS_RAW_FILE=$(winpath "$tmp/table.bin")
check smbios-nt-path-sees-the-reader "Phoenix" "$(value "$(client "q=BIOS|1|Vendor")" "q=BIOS|1|Vendor")"
wine reg add 'HKCU\Software\Wine\AppDefaults\smbiosclient.exe' /v Version /d win98 /f >/dev/null 2>&1
out=$(client "q=BIOS|1|Vendor" BIOSID BIOS BUS make)
rc=$?
wine reg delete 'HKCU\Software\Wine\AppDefaults\smbiosclient.exe' /f >/dev/null 2>&1
if [ "$rc" -eq 0 ] && [ "$(value "$out" "q=BIOS|1|Vendor")" = "" ] && [ "$(value "$out" BIOSID)" = "" ] &&
   [ "$(value "$out" BIOS)" = " " ] && ! grep -q '=!' <<<"$out"; then
  ok smbios-win98-rom-area-guarded
else
  not_ok smbios-win98-rom-area-guarded "client exit $rc: $(tr '\n' ' ' <<<"$out")"
fi

# The real reader goes back for whoever comes next.
install_reader "$FND_BIN/fndbios.exe"
