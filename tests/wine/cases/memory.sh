#!/usr/bin/env bash
# The memory class under Wine: RAM agrees with the host's total as Wine reports it, MemSpeed
# measures, and the inventory members answer from known tables handed over by a stand-in for
# the firmware reader program (installed as fndbios.exe for this case only).
source "$(dirname "$0")/../lib.sh"
need_bin memory memclient.exe
need_bin memory fndtablereader.exe

memclient() {  # member...
  wine_run "$FND_TESTBIN/memclient.exe" "$FND_WINBIN\\Fennodyne.dll" "$@"
}
value() {  # output name
  sed -n "s/^$2=//p" <<<"$1" | head -n 1
}

# --- installed memory and the throughput test --------------------------------------------
out=$(memclient RAM system.ram MemSpeed)
ram=$(value "$out" RAM)
check memory-RAM-formula "$(value "$out" system.ram)" "$ram"
# The same formula over the host's own total (Wine's figure is a few KiB apart from it).
host_kb=$(awk '$1 == "MemTotal:" { print $2 }' /proc/meminfo)
host_mb=$(awk -v kb="$host_kb" 'BEGIN { mb = int((kb * 1024 + 1047552) / 1048576); print (mb > 32767 ? 32767 : mb) }')
if [[ "$ram" =~ ^[0-9]+$ ]] && [ $((ram - host_mb)) -ge -1 ] && [ $((ram - host_mb)) -le 1 ]; then
  ok "memory-RAM-host ($ram MB, host $host_mb MB)"
else
  not_ok memory-RAM-host "RAM '$ram', host MemTotal gives $host_mb"
fi
speed=$(value "$out" MemSpeed)
if awk -v s="$speed" 'BEGIN { exit !(s + 0 > 0) }'; then ok "memory-MemSpeed ($speed MB/s)"; else not_ok memory-MemSpeed "'$speed'"; fi

# --- each member as the first call of a process, after OK at the consent prompt ---------------
# On the 2000/XP family RAM follows GlobalMemoryStatusEx; on NT 4 and 98 it keeps the
# GlobalMemoryStatus figure (which Wine caps at 2 GB).
appdefaults='HKCU\Software\Wine\AppDefaults\memclient.exe'
first_calls=(RAM RAMInstalled MemorySlots MaxMemoryModuleSize FreeMemorySlots MemoryType
  MemoryDetail:MemoryDevice0_Size MemSpeed)
forget_version() { wine reg delete "$appdefaults" /f >/dev/null 2>&1; }
trap forget_version EXIT
for family in winxp:system.ram nt40:system.ram.status win98:system.ram.status; do
  mode=${family%%:*} formula=${family#*:}
  wine reg add "$appdefaults" /v Version /d "$mode" /f >/dev/null 2>&1
  for member in "${first_calls[@]}"; do
    name=memory-first-call-$mode-${member%%:*}
    wine "$FND_TESTBIN/msgbox.exe" "Fennodyne Utility" OK 30000 >/dev/null 2>&1 </dev/null &
    box=$!
    out=$(timeout -k 5 120 wine "$FND_TESTBIN/memclient.exe" --prompt "$FND_WINBIN\\Fennodyne.dll" "$member" \
      system.ram system.ram.status </dev/null 2>>"$FND_WINE_TMP/memory.stderr" | tr -d '\r')
    rc=${PIPESTATUS[0]}
    wait "$box"
    box_rc=$?
    answer=$(value "$out" "${member/:/.}")
    if [ "$rc" -ne 0 ]; then
      not_ok "$name" "memclient.exe exited with $rc (see memory.stderr)"
    elif [ "$box_rc" -ne 0 ]; then
      not_ok "$name" "no consent prompt was answered (msgbox.exe exit $box_rc)"
    elif [ -z "$answer" ] || [[ "$answer" == '!'0x* ]]; then
      not_ok "$name" "answer '$answer'"
    elif [ "$member" = RAM ]; then
      check "$name" "$(value "$out" "$formula")" "$answer"
    else
      ok "$name"
    fi
  done
done
forget_version

inventory=(RAM RAMInstalled MemorySlots FreeMemorySlots MaxMemoryModuleSize MemoryType
  MemoryDetail:MemoryModule0_EnabledSize MemoryDetail:memorymodule0_enabledsize MemoryDetail:MemoryModule2_CurrentType
  MemoryDetail:MemoryDevice0_Size MemoryDetail:MemoryDevice0_Manufacturer MemoryDetail:Processor_CurrentSpeed
  MemoryDetail.null)

# --- the machine's own table (Wine builds it from the host's firmware information) -------------
out=$(memclient "${inventory[@]}")
failed=$(grep '=!0x' <<<"$out")
if [ -n "$failed" ]; then not_ok memory-inventory-results "$(tr '\n' ' ' <<<"$failed")"; else ok memory-inventory-results; fi
if [ "$(value "$out" MemorySlots)" = 0 ]; then
  check memory-own-table-RAMInstalled "$(value "$out" RAM)" "$(value "$out" RAMInstalled)"
else
  # A table with slots: no more of them free than there are, and a summary of the memory.
  slots=$(value "$out" MemorySlots) free=$(value "$out" FreeMemorySlots) type=$(value "$out" MemoryType)
  if [[ "$slots" =~ ^[0-9]+$ ]] && [[ "$free" =~ ^[0-9]+$ ]] && [ "$free" -le "$slots" ] && [ -n "$type" ]; then
    ok "memory-own-table ($slots slots, $free free, $type)"
  else
    not_ok memory-own-table "MemorySlots '$slots', FreeMemorySlots '$free', MemoryType '$type'"
  fi
fi

# --- known tables through the stand-in reader -----------------------------------------------
tables="$FND_WINE_TMP/memory"
mkdir -p "$tables"
python3 - "$tables" <<'PY'
import struct, sys
folder = sys.argv[1]
def s(type_, handle, formatted, strings=()):
    body = bytes([type_, 4 + len(formatted)]) + struct.pack('<H', handle) + bytes(formatted)
    return body + (b''.join(x.encode() + b'\0' for x in strings) + b'\0' if strings else b'\0\0')
bios = s(0, 0, [1, 2, 0, 0xF0, 3, 0x0F] + [0x80, 0, 0, 0, 0, 0, 0, 0], ['Vendor', '1.0', '01/01/2000'])
end = s(127, 0xFEFF, [])
cpu = s(4, 0x400, [1, 3, 0x11, 0] + [0] * 8 + [0, 0] + list(struct.pack('<HHH', 100, 1000, 866)) + [0x41, 4], ['Socket 370'])
controller = s(5, 0x500, [3, 8, 4, 3, 0x0A, 4, 0] + list(struct.pack('<H', 0x0580)) + [2, 4]
               + list(struct.pack('<HHHH', 0x600, 0x601, 0x602, 0x603)))
modules = b''.join(s(6, 0x600 + i, [1, 1, 0] + list(struct.pack('<H', 0x0500)) + [size, size, 0], ['DIMM%d' % i])
                   for i, size in enumerate([0x07, 0x07, 0x7F, 0x7F]))
open(folder + '/t5.bin', 'wb').write(bios + cpu + controller + modules + end)
array = s(16, 0x1000, [3, 3, 3] + list(struct.pack('<IHH', 8192, 0xFFFE, 1)))
device = s(17, 0x1100, list(struct.pack('<HHHHH', 0x1000, 0xFFFE, 64, 64, 8)) + [9, 0, 1, 2, 15]
           + list(struct.pack('<HH', 0x0080, 66)) + [3, 0, 0, 0], ['DIMM0', 'BANK0', 'Maker'])
open(folder + '/t16.bin', 'wb').write(bios + array + device + end)
open(folder + '/failure.txt', 'wb').write(b'stand-in reader: no table')
PY

system32="$WINEPREFIX/drive_c/windows/system32"
saved=""
if [ -f "$system32/fndbios.exe" ]; then
  saved="$FND_WINE_TMP/memory/fndbios.exe.saved"
  cp "$system32/fndbios.exe" "$saved"
fi
restore() {
  forget_version
  if [ -n "$saved" ]; then cp "$saved" "$system32/fndbios.exe"; else rm -f "$system32/fndbios.exe"; fi
}
trap restore EXIT
cp "$FND_TESTBIN/fndtablereader.exe" "$system32/fndbios.exe"

with_table() {  # table-file exit-code member...
  local table=$1 code=$2
  shift 2
  FND_TEST_TABLE=$(winpath "$tables/$table") FND_TEST_EXIT=$code memclient "$@"
}

# Controller and modules: two of four slots filled with 128 MB DIMMs.
out=$(with_table t5.bin 0 "${inventory[@]}")
check memory-T5-MemorySlots 4 "$(value "$out" MemorySlots)"
check memory-T5-FreeMemorySlots 2 "$(value "$out" FreeMemorySlots)"
check memory-T5-RAMInstalled 256 "$(value "$out" RAMInstalled)"
check memory-T5-MaxMemoryModuleSize 1024 "$(value "$out" MaxMemoryModuleSize)"
check memory-T5-MemoryType "128+128+00+00;DIMM|SDRAM;T5" "$(value "$out" MemoryType)"
check memory-T5-EnabledSize "128 MB, Single Bank" "$(value "$out" MemoryDetail.MemoryModule0_EnabledSize)"
check memory-T5-letter-case "(null)" "$(value "$out" MemoryDetail.memorymodule0_enabledsize)"
check memory-T5-empty-slot-type "(null)" "$(value "$out" MemoryDetail.MemoryModule2_CurrentType)"
check memory-T5-processor "866" "$(value "$out" MemoryDetail.Processor_CurrentSpeed)"
check memory-T5-null-name "(null)" "$(value "$out" MemoryDetail.null)"

# A system array with one 8 MB device: too little to believe, RAMInstalled answers with RAM.
out=$(with_table t16.bin 0 "${inventory[@]}")
check memory-T16-MemoryType "8;DIMM,SDRAM,Synchronous;T16" "$(value "$out" MemoryType)"
check memory-T16-MemorySlots 1 "$(value "$out" MemorySlots)"
check memory-T16-RAMInstalled "$(value "$out" RAM)" "$(value "$out" RAMInstalled)"
check memory-T16-Manufacturer Maker "$(value "$out" MemoryDetail.MemoryDevice0_Manufacturer)"

# The reader fails: the summary is its error text and a line feed.
out=$(with_table failure.txt 1 MemoryType MemorySlots RAMInstalled RAM MemoryDetail:MemoryDevice0_Size)
check memory-no-table-MemoryType 'stand-in reader: no table\n' "$(value "$out" MemoryType)"
check memory-no-table-MemorySlots 0 "$(value "$out" MemorySlots)"
check memory-no-table-RAMInstalled "$(value "$out" RAM)" "$(value "$out" RAMInstalled)"
check memory-no-table-detail "(null)" "$(value "$out" MemoryDetail.MemoryDevice0_Size)"
