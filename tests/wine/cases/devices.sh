#!/usr/bin/env bash
# The sys class's devices and monitors under Wine: the setup-API walk over Wine's virtual
# devices, record for record against what the setup API itself lists in the same prefix; a
# real EDID (then a longer one with an extension block) put where the walk reads it, answered
# by the monitor members; and the Windows 98 walk of the dynamic Config Manager keys, with the
# client seeing Windows 98 and the keys imported into the running wineserver.
source "$(dirname "$0")/../lib.sh"
need_bin devices devclient.exe

devclient() {
  wine_run "$FND_TESTBIN/devclient.exe" "$FND_WINBIN\\Fennodyne.dll" "$@"
}
value() {  # output name
  sed -n "s/^$(sed 's/[][\\.*^$]/\\&/g' <<<"$2")=//p" <<<"$1" | head -n 1
}
edid_dir="$FND_ROOT/tests/data/edid"
monitor_guid='{4d36e96e-e325-11ce-bfc1-08002be10318}'
enum='HKLM\System\CurrentControlSet\Enum'

# --- the setup-API walk, against the setup API's own list ---------------------------------------
# No "load problem" box may appear: a watcher answers one if it does, and says so.
boxes="$FND_WINE_TMP/devices-boxes.txt"
rm -f "$boxes"
wine "$FND_TESTBIN/msgbox.exe" "load problem" OK 60000 --out "$boxes" >/dev/null 2>&1 </dev/null &
watcher=$!
out=$(devclient walk setupapi)
kill "$watcher" 2>/dev/null
wait "$watcher" 2>/dev/null
if [ -s "$boxes" ]; then not_ok devices-no-load-problem "a box said: $(cat "$boxes")"; else ok devices-no-load-problem; fi
failed=$(grep '=!' <<<"$out")
if [ -n "$failed" ]; then not_ok devices-results "$(tr '\n' ' ' <<<"$failed")"; else ok devices-results; fi

listed=$(value "$out" setupapi)
count=$(value "$out" devices)
legacy=$(grep -c '^setupapi\.[0-9]*=LegacyDriver|' <<<"$out")
if [[ "$listed" =~ ^[0-9]+$ ]] && [ "$listed" -gt 0 ]; then
  check "devices-count ($count)" "$((listed - legacy))" "$count"
else
  not_ok devices-count "the setup API itself lists '$listed'"
fi
# Wine's devices have no friendly name and no manufacturer: the product is the description,
# the vendor empty; the key is the first hardware ID; status and problem as the configuration
# manager gives them.
mismatches=""
j=0
for ((i = 0; i < ${listed:-0}; i++)); do
  IFS='|' read -r class description hwid status problem <<<"$(value "$out" "setupapi.$i")"
  [ "$class" = LegacyDriver ] && continue
  expected="$class||$description||0|$problem|$status|$hwid"
  # The driver date is the driver key's, which the setup API list does not show: left out.
  actual=$(value "$out" "device.$j" | awk -F'|' -v OFS='|' '{ $4 = ""; print }')
  [ "$actual" = "$expected" ] || mismatches="$mismatches [$j: '$actual', setup API '$expected']"
  j=$((j + 1))
done
if [ -z "$mismatches" ]; then ok devices-records-match-setupapi; else not_ok devices-records-match-setupapi "$mismatches"; fi
check devices-after-last '||||-1|-1|-1|' "$(value "$out" after)"
check devices-DeviceInfo-negative 0 "$(value "$out" 'DeviceInfo(-1)')"
monitors=$(grep -ci '^setupapi\.[0-9]*=monitor|' <<<"$out")
check devices-NMonitors "$monitors" "$(value "$out" NMonitors)"
first_monitor=$(grep -i '^setupapi\.[0-9]*=monitor|' <<<"$out" | head -n 1 | cut -d'|' -f2)
check devices-Monitor-name "$first_monitor" "$(value "$out" monitor.0 | cut -d'|' -f1)"
check devices-Monitor-outside "||0" "$(value "$out" 'Monitor(4)')|$(value "$out" 'Monitor(-1)')|$(value "$out" 'MonSerialNr(7)')"

# --- the consent gate: every member passes it; refused, it fails and leaves the result alone ----
members=(DeviceInfo DeviceClass DeviceVendor DeviceProduct DeviceDriverDate DeviceCFlags DeviceProblem DeviceStatus
  Monitor MonMaxHRes MonMaxVRes MonMaxHSize MonMaxVSize MonitorRanges NMonitors ManufactureYear ManufactureWeek
  MonSerialNr DeviceKeyPath)
gate_lines() {  # output expected
  local member bad=""
  for member in "${members[@]}"; do
    [ "$(value "$1" "gated.$member")" = "$2" ] || bad="$bad $member=$(value "$1" "gated.$member")"
  done
  echo "$bad"
}
bad=$(gate_lines "$(devclient gated)" '0x00000000|written')
if [ -z "$bad" ]; then ok devices-gate-open; else not_ok devices-gate-open "$bad"; fi
# Without consent each call meets the prompt; Cancel refuses that call.
answered="$FND_WINE_TMP/devices-prompts"
rm -f "$answered"
(for _ in "${members[@]}"; do
  wine "$FND_TESTBIN/msgbox.exe" "Fennodyne Utility" CANCEL 20000 </dev/null >/dev/null 2>&1 || break
  echo x >>"$answered"
done) &
answerer=$!
refused=$(devclient --ask gated)
wait "$answerer" 2>/dev/null  # ends after the last prompt (or after one that never came)
bad=$(gate_lines "$refused" '0x80004005|untouched')
if [ -z "$bad" ]; then
  check devices-gate-refused-prompts "${#members[@]}" "$(wc -l <"$answered" 2>/dev/null || echo 0)"
  ok devices-gate-refused
else
  not_ok devices-gate-refused "$bad"
fi

# --- a real EDID where the walk reads it -------------------------------------------------------
# The walk reads Enum\<enumerator>\<matching ID after its first backslash>\<first instance>\
# Device Parameters. Wine gives no enumerator name, so the path starts with an empty one; a
# matching ID of "Monitor\DISPLAY\Default_Monitor" in the monitor's driver key then leads the
# walk to the monitor's own Enum key, where Windows keeps the EDID.
instance=$(wine reg query "$enum\\DISPLAY\\Default_Monitor" </dev/null 2>/dev/null | tr -d '\r' |
  grep -i '^HKEY_LOCAL_MACHINE.*\\Default_Monitor\\' | head -n 1)
driver=$(wine reg query "$instance" /v Driver </dev/null 2>/dev/null | tr -d '\r' | awk '$1 == "Driver" { print $3 }')
edid_case() {  # name file
  local name=$1 file=$edid_dir/$2 text
  text="$edid_dir/expected/$(basename "$2" .bin).linuxhw.txt"
  local hex
  hex=$(od -An -v -tx1 "$file" | tr -d ' \n')
  if ! wine reg add "$instance\\Device Parameters" /v EDID /t REG_BINARY /d "$hex" /f </dev/null >/dev/null 2>&1; then
    not_ok "$name" "the EDID could not be written"
    return
  fi
  local week year hsize vsize serial
  read -r week year < <(sed -n 's/^ *Made in: week \([0-9]*\) of \([0-9]*\)$/\1 \2/p' "$text")
  read -r hsize vsize < <(sed -n 's/^ *Maximum image size: \([0-9]*\) cm x \([0-9]*\) cm$/\1 \2/p' "$text")
  # The collection masked the decoded serial: its bytes 12 to 15 (little-endian) from the
  # hex dump at the top of the decoder's output.
  serial=$(sed -n '3p' "$text" | awk '{ print toupper($16 $15 $14 $13) }')
  local got
  got=$(value "$(devclient walk)" monitor.0)
  check "$name (week $week of $year, $hsize x $vsize cm, serial $serial)" \
    "$first_monitor|0|0|$hsize|$vsize||$year|$week|$serial" "$got"
}
if [ ! -d "$edid_dir" ]; then
  not_ok devices-edid "the EDID collection is missing: $edid_dir (tests/data belongs to the checkout)"
elif [ -z "$instance" ] || [ -z "$driver" ]; then
  not_ok devices-edid "no monitor instance with a driver key under $enum\\DISPLAY\\Default_Monitor"
else
  class_key="HKLM\\System\\CurrentControlSet\\Control\\Class\\$driver"
  restore_edid() {
    wine reg delete "$instance\\Device Parameters" /v EDID /f </dev/null >/dev/null 2>&1
    wine reg delete "$class_key" /v MatchingDeviceId /f </dev/null >/dev/null 2>&1
  }
  trap restore_edid EXIT
  if wine reg add "$class_key" /v MatchingDeviceId /d 'Monitor\DISPLAY\Default_Monitor' /f </dev/null >/dev/null 2>&1; then
    edid_case devices-edid-128 Analog_ACI17D5_7BC8E676FB3E.bin
    # 256 bytes do not fit the 128-byte read (ERROR_MORE_DATA): the base block still counts.
    edid_case devices-edid-256 Digital_APP9232_4970EC0DB9BF.bin
  else
    not_ok devices-edid "the matching ID could not be written"
  fi
  restore_edid
  trap - EXIT
  left=""
  wine reg query "$instance\\Device Parameters" /v EDID </dev/null >/dev/null 2>&1 && left="$left EDID"
  wine reg query "$class_key" /v MatchingDeviceId </dev/null >/dev/null 2>&1 && left="$left MatchingDeviceId"
  if [ -z "$left" ]; then ok devices-edid-restored; else not_ok devices-edid-restored "left in the prefix:$left"; fi
fi

# --- Windows 98: the dynamic Config Manager keys -----------------------------------------------
fixture="$FND_ROOT/tests/fixtures/registry/devices_98.reg"
cleanup="$FND_WINE_TMP/devices-98-cleanup.reg"
appdefaults='HKCU\Software\Wine\AppDefaults\devclient.exe'
# The fixture's keys go again afterwards; a key the prefix did not have before goes whole.
{
  printf 'REGEDIT4\r\n\r\n'
  for n in C0000000 C0000001 C1000000 C1000001 C1000002 C1000003 C1000004; do
    printf '[-HKEY_DYN_DATA\\Config Manager\\Enum\\%s]\r\n\r\n' "$n"
  done
  for key in 'Enum' 'System\CurrentControlSet\Services\Class'; do
    if wine reg query "HKLM\\$key" </dev/null >/dev/null 2>&1; then
      case $key in
        Enum) printf '[-HKEY_LOCAL_MACHINE\\Enum\\MONITOR\\DELA01A]\r\n\r\n[-HKEY_LOCAL_MACHINE\\Enum\\MONITOR\\DEFAULT_MONITOR]\r\n\r\n[-HKEY_LOCAL_MACHINE\\Enum\\PCI\\VEN_8086&DEV_1229&SUBSYS_00000000&REV_08]\r\n\r\n' ;;
        *) printf '[-HKEY_LOCAL_MACHINE\\%s\\MONITOR\\0000]\r\n\r\n[-HKEY_LOCAL_MACHINE\\%s\\Net\\0001]\r\n\r\n' "$key" "$key" ;;
      esac
    else
      printf '[-HKEY_LOCAL_MACHINE\\%s]\r\n\r\n' "$key"
    fi
  done
} >"$cleanup"
restore_98() {
  wine reg delete "$appdefaults" /f </dev/null >/dev/null 2>&1
  wine regedit /s "$(winpath "$cleanup")" </dev/null >/dev/null 2>&1
}
trap restore_98 EXIT
if ! wine regedit /s "$(winpath "$fixture")" </dev/null >/dev/null 2>&1 ||
  ! wine reg add "$appdefaults" /v Version /d win98 /f </dev/null >/dev/null 2>&1; then
  not_ok devices-98 "the Windows 98 settings could not be made"
  exit 0
fi
out=$(devclient walk)
check devices-98-count 3 "$(value "$out" devices)"
check devices-98-monitor-device \
  'Monitor|(Standard monitor types)|Plug and Play Monitor| 6-11-1998|0|0|25190410|MONITOR\DELA01A\0001166E' \
  "$(value "$out" device.0)"
check devices-98-second-monitor 'MONITOR||Default Monitor||-1|22|25175040|MONITOR\DEFAULT_MONITOR\0001' \
  "$(value "$out" device.1)"
check devices-98-net-device \
  'Net|Intel|Intel 8255x-based PCI Ethernet Adapter (10/100)| 9-23-1999|32|-1|-1|PCI\VEN_8086&DEV_1229&SUBSYS_00000000&REV_08\BUS_00&DEV_0D&FUNC_00' \
  "$(value "$out" device.2)"
check devices-98-after '||||-1|-1|-1|ROOT\GONE\0000' "$(value "$out" after)"
check devices-98-NMonitors 2 "$(value "$out" NMonitors)"
check devices-98-monitor-0 'DELL P1130|1280|1024|34|27|30-121,48-160|2003|12|12345678' "$(value "$out" monitor.0)"
check devices-98-monitor-1 'Default Monitor|1280|0|0|0||0|0|00000000' "$(value "$out" monitor.1)"

restore_98
trap - EXIT
left=""
wine reg query "$appdefaults" </dev/null >/dev/null 2>&1 && left="$left $appdefaults"
wine reg query 'HKLM\Enum\MONITOR\DELA01A' </dev/null >/dev/null 2>&1 && left="$left HKLM\Enum\MONITOR\DELA01A"
wine reg query 'HKLM\System\CurrentControlSet\Services\Class\MONITOR\0000' </dev/null >/dev/null 2>&1 &&
  left="$left the driver keys"
if [ -z "$left" ]; then ok devices-98-restored; else not_ok devices-98-restored "left in the prefix:$left"; fi
