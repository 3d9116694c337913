#!/usr/bin/env bash
# The sys class's file members under Wine: the folder by flags, the version strings of real
# PE files (Wine's own DLLs in the prefix, the PE files of the test data, the component
# itself) against what a PE reader on the host finds in them, size and last-write time
# against the host's stat of the same file, and the cache rules of a file without version
# information.
source "$(dirname "$0")/../lib.sh"
need_bin fileinfo versionclient.exe

client() {
  wine_run "$FND_TESTBIN/versionclient.exe" "$FND_WINBIN\\Fennodyne.dll" "$@"
}
value() {  # output name
  sed -n "s/^$(sed 's/[][\\.*^$]/\\&/g' <<<"$2")=//p" <<<"$1" | head -n 1
}
# Two automation dates within a tenth of a second.
close() {  # name expected actual
  if /usr/bin/python3 -c 'import sys; sys.exit(abs(float(sys.argv[1]) - float(sys.argv[2])) > 1.2e-6)' "$2" "$3" 2>/dev/null; then
    ok "$1"
  else
    not_ok "$1" "expected '$2', got '$3'"
  fi
}
# The version strings a PE reader finds on the host: the US English table when there is one
# (the one Wine's version API picks here), else the first; in the ANSI code page of the prefix.
pe_strings() {  # linux path
  /usr/bin/python3 - "$1" <<'PY'
import sys, pefile
pe = pefile.PE(sys.argv[1], fast_load=True)
pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY['IMAGE_DIRECTORY_ENTRY_RESOURCE']])
tables = [st for fi in (getattr(pe, 'FileInfo', []) or []) for e in fi if e.Key == b'StringFileInfo'
          for st in e.StringTable]
table = next((t for t in tables if t.LangID.decode().upper().startswith('0409')), tables[0] if tables else None)
for name in ('FileVersion', 'ProductName', 'CompanyName', 'FileDescription'):
    v = table.entries.get(name.encode(), b'') if table else b''
    sys.stdout.buffer.write(('%s=' % name).encode() + v.decode('utf-8', 'replace').encode('cp1252', 'replace') + b'\n')
PY
}
# The automation date of a time this process's Wine shows as local "YYYY-MM-DD hh:mm:ss".
as_date() {
  /usr/bin/python3 -c '
import datetime, sys
t = datetime.datetime.strptime(sys.argv[1], "%Y-%m-%d %H:%M:%S")
print("%.6f" % ((t - datetime.datetime(1899, 12, 30)).total_seconds() / 86400))' "$1"
}
mtime() { stat -c %Y "$1"; }

# --- real PE files ----------------------------------------------------------------------------
declare -A string_of=([FileVersion]=FileVersion [FileProductName]=ProductName [FileCompanyName]=CompanyName
  [FileDescription]=FileDescription)
check_pe() {  # label linux-path filepath-steps...
  local label=$1 file=$2
  shift 2
  local name out expected seconds
  name=$(basename "$file")
  if [ ! -f "$file" ]; then
    not_ok "fileinfo-$label" "$file is missing"
    return
  fi
  seconds=$(mtime "$file")
  out=$(client "$@" "FileName=$name" FileVersion FileProductName FileCompanyName FileDescription FileSize FileTime \
    "local:$seconds")
  failed=$(grep '=!' <<<"$out")
  if [ -n "$failed" ]; then not_ok "fileinfo-$label-results" "$(tr '\n' ' ' <<<"$failed")"; return; fi
  expected=$(pe_strings "$file")
  for member in FileVersion FileProductName FileCompanyName FileDescription; do
    check "fileinfo-$label-$member" "$(value "$expected" "${string_of[$member]}")" "$(value "$out" "$member")"
  done
  check "fileinfo-$label-FileSize" "$(stat -c %s "$file")" "$(value "$out" FileSize)"
  close "fileinfo-$label-FileTime" "$(as_date "$(value "$out" "local:$seconds")")" "$(value "$out" FileTime)"
}

sys32="$WINEPREFIX/drive_c/windows/system32"
for dll in kernel32.dll user32.dll shell32.dll comctl32.dll version.dll oleaut32.dll; do
  check_pe "system-$dll" "$sys32/$dll" 'FilePath(2)='
done
data="$(cd "$(dirname "$0")/../../.." && pwd)/tests/data/versioninfo/pe"
if [ -d "$data" ]; then
  for file in "$data"/*; do
    check_pe "testdata-$(basename "$file")" "$file" "FilePath(0)=$(winpath "$data")\\"
  done
else
  not_ok fileinfo-testdata "the PE files are missing: $data (tests/data belongs to the checkout)"
fi
check_pe component "$FND_BIN/Fennodyne.dll" "FilePath(0)=$FND_WINBIN\\"

# --- the folder by flags ---------------------------------------------------------------------
out=$(client 'FilePath(1)=' 'FilePath(0)' 'FilePath(1)=Fonts' 'FilePath(2)' 'FilePath(2)=drivers' 'FilePath(9)' \
  'FilePath(5)=C:\windows' 'FilePath(-3)' 'FilePath(0)=' 'FilePath(1)' FileName 'FileName=<null>' FileName)
check fileinfo-FilePath-windows 'C:\windows\' "$(value "$out" 'FilePath(0)')"
check fileinfo-FilePath-windows-folder 'C:\windows\Fonts\' "$(value "$out" 'FilePath(2)')"
check fileinfo-FilePath-system-folder 'C:\windows\system32\drivers\' "$(value "$out" 'FilePath(9)')"
check fileinfo-FilePath-as-given 'C:\windows' "$(value "$out" 'FilePath(-3)')"
check_empty fileinfo-FilePath-empty "$out" 'FilePath(1)'
check_empty fileinfo-FileName-initial "$out" FileName

# No separator between path and name: "C:\windows" and "notepad.exe" name no file.
out=$(client 'FilePath(0)=C:\windows' 'FileName=notepad.exe' FileSize FileTime FileVersion 'FilePath(0)=C:\windows\' \
  FileSize)
check fileinfo-no-separator-FileSize -1 "$(sed -n 's/^FileSize=//p' <<<"$out" | sed -n 1p)"
check fileinfo-no-separator-FileTime 0.000000 "$(value "$out" FileTime)"
check fileinfo-no-separator-FileVersion "File not found" "$(value "$out" FileVersion)"
check fileinfo-separator-FileSize "$(stat -c %s "$WINEPREFIX/drive_c/windows/notepad.exe")" \
  "$(sed -n 's/^FileSize=//p' <<<"$out" | sed -n 2p)"

# --- a file without version information, an empty file ------------------------------------------
plain="$FND_WINE_TMP/fileinfo"
mkdir -p "$plain"
head -c 4321 /dev/urandom >"$plain/plain.bin"
touch -d '2003-05-06 07:08:09 UTC' "$plain/plain.bin"
: >"$plain/empty.txt"
seconds=$(mtime "$plain/plain.bin")
out=$(client "FilePath(0)=$(winpath "$plain")\\" 'FileName=plain.bin' FileSize FileTime FileVersion FileSize FileTime \
  FileProductName FileCompanyName FileDescription 'FileName=plain.bin' FileSize FileTime "local:$seconds")
sizes=$(sed -n 's/^FileSize=//p' <<<"$out" | tr '\n' ' ')
times=$(sed -n 's/^FileTime=//p' <<<"$out" | tr '\n' ' ')
read -r t1 t2 t3 <<<"$times"
date=$(as_date "$(value "$out" "local:$seconds")")
check fileinfo-plain-FileSize-sequence "4321 -1 4321 " "$sizes"
close fileinfo-plain-FileTime "$date" "$t1"
check fileinfo-plain-FileTime-not-found 0.000000 "$t2"
close fileinfo-plain-FileTime-after-put "$date" "$t3"
check fileinfo-plain-FileVersion "File not found" "$(value "$out" FileVersion)"
check fileinfo-plain-strings "File not found|File not found|File not found" \
  "$(value "$out" FileProductName)|$(value "$out" FileCompanyName)|$(value "$out" FileDescription)"

out=$(client "FilePath(0)=$(winpath "$plain")\\" 'FileName=empty.txt' FileSize FileVersion FileSize \
  'FileName=missing.txt' FileSize FileTime FileVersion FileDescription)
check fileinfo-empty-and-missing-FileSize "0 -1 -1 " "$(sed -n 's/^FileSize=//p' <<<"$out" | tr '\n' ' ')"
check fileinfo-missing-FileTime 0.000000 "$(value "$out" FileTime)"
check fileinfo-missing-strings "File not found|File not found|File not found" \
  "$(sed -n 's/^FileVersion=//p' <<<"$out" | tr '\n' '|')$(value "$out" FileDescription)"
rm -rf "$plain"
