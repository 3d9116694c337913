#!/usr/bin/env bash
# The disk class under Wine: the C: drive's sizes against the host's file system behind it,
# its type, file system, label and serial; extra drive letters of each kind; both throughput
# tests leaving no file behind; the maintenance members; the physical disk table over
# whatever device map Wine shows.
source "$(dirname "$0")/../lib.sh"
need_bin disk diskclient.exe

diskclient() {  # step...
  wine_run "$FND_TESTBIN/diskclient.exe" "$FND_WINBIN\\Fennodyne.dll" "$@"
}
value() {  # output name
  sed -n "s/^$(sed 's/[][\\.*^$]/\\&/g' <<<"$2")=//p" <<<"$1" | head -n 1
}
number_ok() {  # name text: a plain (possibly negative) integer
  [[ "$2" =~ ^-?[0-9]+$ ]]
}
positive() { awk -v s="$1" 'BEGIN { exit !(s + 0 > 0) }'; }

drive_c="$WINEPREFIX/drive_c"

# --- C: sizes, type and volume ------------------------------------------------------------
host_mb() {  # prints total, free and available MB of the file system behind C:
  python3 -c '
import os, sys
s = os.statvfs(sys.argv[1])
print(s.f_blocks * s.f_frsize >> 20, s.f_bfree * s.f_frsize >> 20, s.f_bavail * s.f_frsize >> 20)' "$(realpath "$drive_c")"
}
# Other programs write to the same file system meanwhile: the host is asked before and after.
read -r host_total host_free host_avail < <(host_mb)
out=$(diskclient DrivePath Size Free Used PartType DriveType cluster_size VolName VolSer)
read -r host_total2 host_free2 host_avail2 < <(host_mb)
failed=$(grep '=!0x' <<<"$out")
if [ -n "$failed" ]; then not_ok disk-results "$(tr '\n' ' ' <<<"$failed")"; else ok disk-results; fi
check disk-DrivePath-default 'C:\' "$(value "$out" DrivePath)"
size=$(value "$out" Size)
free=$(value "$out" Free)
used=$(value "$out" Used)
within() {  # a b [c]: a lies within one megabyte of the range from b to c
  local low=$2 high=${3:-$2}
  [ "$low" -gt "$high" ] && { low=$3; high=$2; }
  number_ok x "$1" && [ "$1" -ge $((low - 1)) ] && [ "$1" -le $((high + 1)) ]
}
if within "$size" "$host_total" "$host_total2"; then ok "disk-Size ($size MB)"; else not_ok disk-Size "Size '$size', statvfs $host_total MB"; fi
if within "$free" "$host_free" "$host_free2" || within "$free" "$host_avail" "$host_avail2"; then
  ok "disk-Free ($free MB)"
else
  not_ok disk-Free "Free '$free', statvfs free $host_free MB, available $host_avail MB"
fi
if number_ok x "$used" && [ $((used + free - size)) -ge -1 ] && [ $((used + free - size)) -le 1 ]; then
  ok disk-Used
else
  not_ok disk-Used "Used '$used' + Free '$free' is not Size '$size'"
fi
check disk-PartType NTFS "$(value "$out" PartType)"
check disk-DriveType "Hard disk" "$(value "$out" DriveType)"
cluster=$(value "$out" cluster_size)
if number_ok x "$cluster" && [ "$cluster" -ge 1 ]; then ok "disk-cluster_size ($cluster KB)"; else not_ok disk-cluster_size "'$cluster'"; fi
if [ -f "$drive_c/.windows-label" ]; then
  check disk-VolName-C "$(cat "$drive_c/.windows-label")" "$(value "$out" VolName)"
fi
if [ -f "$drive_c/.windows-serial" ]; then
  serial=$(cat "$drive_c/.windows-serial")
  check disk-VolSer-C "$(python3 -c 'import sys; v = int(sys.argv[1], 16); print(v - (1 << 32) if v >= 1 << 31 else v)' "$serial")" \
    "$(value "$out" VolSer)"
fi

# --- extra drive letters of each kind -------------------------------------------------------
extra="$FND_WINE_TMP/disk-drives"
declare -A kinds=([d]=hd [e]=cdrom [f]=floppy [g]=network)
declare -A texts=([d]="Hard disk" [e]="CD-ROM" [f]="Removable" [g]="Remote network")
added=0
# Run at the end: the letters added go, and a new wineserver forgets the volatile device map
# entries made below.
restore_drives() {
  [ "$added" = 1 ] && for letter in "${!kinds[@]}"; do
    rm -f "$WINEPREFIX/dosdevices/$letter:"
    wine reg delete 'HKLM\Software\Wine\Drives' /v "$letter:" /f </dev/null >/dev/null 2>&1
  done
  wineserver -k >/dev/null 2>&1
  wineserver -w
}
trap restore_drives EXIT
taken=""
for letter in "${!kinds[@]}"; do
  [ -e "$WINEPREFIX/dosdevices/$letter:" ] && taken="$taken $letter:"
done
if [ -n "$taken" ]; then
  not_ok disk-extra-drives "letters already in use in the prefix:$taken"
else
  added=1
  for letter in "${!kinds[@]}"; do
    mkdir -p "$extra/$letter"
    ln -s "$extra/$letter" "$WINEPREFIX/dosdevices/$letter:"
    wine reg add 'HKLM\Software\Wine\Drives' /v "$letter:" /d "${kinds[$letter]}" /f </dev/null >/dev/null 2>&1
  done
  printf 'FNDDATA' >"$extra/d/.windows-label"
  printf '0BADCAFE' >"$extra/d/.windows-serial"
  wineserver -k >/dev/null 2>&1
  wineserver -w
  for letter in "${!kinds[@]}"; do
    upper=${letter^^}
    out=$(diskclient "DrivePath=${letter}:\\" DrivePath DriveType)
    check "disk-DrivePath-$upper" "${upper}:\\" "$(value "$out" DrivePath)"
    check "disk-DriveType-$upper" "${texts[$letter]}" "$(value "$out" DriveType)"
  done
  out=$(diskclient 'DrivePath=d:\' VolName VolSer)
  check disk-VolName-D FNDDATA "$(value "$out" VolName)"
  check disk-VolSer-D $((0x0BADCAFE)) "$(value "$out" VolSer)"
fi
out=$(diskclient 'DrivePath=q:\' DriveType Free Size PartType)
check disk-DriveType-unmapped "No root directory" "$(value "$out" DriveType)"
check disk-Free-unmapped 0 "$(value "$out" Free)"
check_empty disk-PartType-unmapped "$out" PartType

# --- throughput tests: positive figures, no file left ------------------------------------------
before=$(find "$drive_c" -maxdepth 3 -iname 'ruv*.tmp' 2>/dev/null | wc -l)
out=$(diskclient CachedSpeed UncachedSpeed)
for member in CachedSpeed UncachedSpeed; do
  speed=$(value "$out" "$member")
  if positive "$speed"; then ok "disk-$member ($speed MB/s)"; else not_ok "disk-$member" "'$speed'"; fi
done
after=$(find "$drive_c" -maxdepth 3 -iname 'ruv*.tmp' 2>/dev/null | wc -l)
check disk-throughput-file-removed "$before" "$after"

# The pattern block opens with the module's string resources 4070 to 4084: 3,566 characters
# of prose in fifteen lines.
prose=$(value "$(diskclient 'strings:4070-4084')" 'strings:4070-4084')
read -r prose_length prose_lines < <(python3 -c '
import sys
t = sys.argv[1].replace("\\n", "\n")
print(len(t), t.count("\n") + 1)' "$prose")
if [ "$prose_length" = 3566 ] && [ "$prose_lines" = 15 ] &&
  [[ "$prose" == "WE THE PEOPLE of the United States, in Order to form a more perfect Union,"* ]] &&
  [[ "$prose" == *"The Senate shall choose their other Officers, and also a President " ]]; then
  ok disk-pattern-strings
else
  not_ok disk-pattern-strings "$prose_length characters in $prose_lines lines: '${prose:0:40}...${prose: -40}'"
fi

# --- maintenance members ---------------------------------------------------------------------
out=$(diskclient TempPath TempFileUsage RecycleCurrent RecycleMaxPct LastScan LastOpt ieCacheCurrent ieCacheMax \
  ieCachePath nsCacheCurrent nsCacheMax TypicalRole nsCachePath)
failed=$(grep '=!0x' <<<"$out")
if [ -n "$failed" ]; then not_ok disk-maintenance-results "$(tr '\n' ' ' <<<"$failed")"; else ok disk-maintenance-results; fi
temp=$(value "$out" TempPath)
if [[ "$temp" =~ ^[A-Za-z]:\\.*\\$ ]]; then ok "disk-TempPath ($temp)"; else not_ok disk-TempPath "'$temp'"; fi
usage=$(value "$out" TempFileUsage)
if number_ok x "$usage" && [ "$usage" -ge 0 ]; then ok "disk-TempFileUsage ($usage KB)"; else not_ok disk-TempFileUsage "'$usage'"; fi
# A file of 1025 bytes in the temporary folder adds 2 KB.
temp_unix=$(wine winepath -u "$temp" 2>/dev/null </dev/null | tr -d '\r')
if [ -n "$temp_unix" ] && [ -d "$temp_unix" ]; then
  head -c 1025 /dev/zero >"$temp_unix/fnd-disk-probe.bin"
  grown=$(value "$(diskclient TempFileUsage)" TempFileUsage)
  rm -f "$temp_unix/fnd-disk-probe.bin"
  if number_ok x "$grown" && [ $((grown - usage)) -ge 2 ]; then
    ok disk-TempFileUsage-grows
  else
    not_ok disk-TempFileUsage-grows "before '$usage', with a 1025-byte file '$grown'"
  fi
fi
recycle=$(value "$out" RecycleCurrent)
if number_ok x "$recycle" && [ "$recycle" -ge -1 ]; then ok "disk-RecycleCurrent ($recycle)"; else not_ok disk-RecycleCurrent "'$recycle'"; fi
check disk-RecycleMaxPct-default 10 "$(value "$out" RecycleMaxPct)"
check disk-LastScan-NT 0.000000 "$(value "$out" LastScan)"
check disk-LastOpt-NT 0.000000 "$(value "$out" LastOpt)"
check disk-nsCacheCurrent 0 "$(value "$out" nsCacheCurrent)"
check_empty disk-TypicalRole "$out" TypicalRole

# --- physical disks --------------------------------------------------------------------------
out=$(diskclient 'DiskInfo(0)' 'DiskDetail(8)' DiskDetailName 'DiskDetail(9)' DiskDetailName 'DiskDetail(-1)' \
  'DiskDetail(1)' DiskDetailValue 'DiskInfo(20)')
failed=$(grep '=!0x' <<<"$out")
if [ -n "$failed" ]; then not_ok disk-table-results "$(tr '\n' ' ' <<<"$failed")"; else ok disk-table-results; fi
check disk-DiskDetail-8 1 "$(value "$out" 'DiskDetail(8)')"
check disk-DiskDetailName-8 IDEMaster "$(sed -n 's/^DiskDetailName=//p' <<<"$out" | sed -n 1p)"
check disk-DiskDetail-9 0 "$(value "$out" 'DiskDetail(9)')"
check disk-DiskDetailName-kept IDEMaster "$(sed -n 's/^DiskDetailName=//p' <<<"$out" | sed -n 2p)"
check disk-DiskInfo-20 0 "$(value "$out" 'DiskInfo(20)')"
# Wine's device map is empty unless something fills it: then there is no disk and no value.
if [ "$(value "$out" 'DiskInfo(0)')" = 0 ]; then
  check_empty disk-DiskDetailValue-none "$out" DiskDetailValue
elif [ "$(value "$out" 'DiskInfo(0)')" = 1 ] && [ -n "$(value "$out" DiskDetailValue)" ]; then
  ok "disk-DiskInfo ($(value "$out" DiskDetailValue))"
else
  not_ok disk-DiskInfo "DiskInfo(0) '$(value "$out" 'DiskInfo(0)')' (1 selects the first disk, 0 when there is none), DiskDetailValue '$(value "$out" DiskDetailValue)'"
fi

# A disk put into the device map (volatile, gone with the wineserver) goes through the NT walk.
unit='HARDWARE\DEVICEMAP\Scsi\Scsi Port 7\Scsi Bus 0\Target Id 0\Logical Unit Id 0'
port='HARDWARE\DEVICEMAP\Scsi\Scsi Port 7'
out=$(diskclient "volatile:$unit;Identifier;FND TESTDISK 1.0" "volatile:$unit;Type;DiskPeripheral" \
  "volatile:$port;Driver;atapi" "volatile:$port;DMAEnabled;dword:1")
if [ "$(grep -c ': ok$' <<<"$out")" = 4 ]; then
  count=$(value "$(diskclient 'DiskInfo(0)')" 'DiskInfo(0)')
  last=0
  for ((i = 1; i < 20; i++)); do
    [ "$(value "$(diskclient "DiskInfo($i)")" "DiskInfo($i)")" = 1 ] || break
    last=$i
  done
  out=$(diskclient "DiskInfo($last)" 'DiskDetail(1)' DiskDetailValue 'DiskDetail(0)' DiskDetailValue \
    'DiskDetail(7)' DiskDetailValue)
  check disk-DiskInfo-devicemap 1 "$count"
  check disk-devicemap-record 'FND TESTDISK 1.0|IDE|1|' "$(sed -n 's/^DiskDetailValue=//p' <<<"$out" | tr '\n' '|')"
else
  not_ok disk-devicemap "the device map could not be written: $(tr '\n' ' ' <<<"$out")"
fi
