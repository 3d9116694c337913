#!/usr/bin/env bash
# The module's outside face: exactly the five exports, and the version resource.
source "$(dirname "$0")/../lib.sh"
dll=$FND_BIN/Fennodyne.dll

# Export names, from the "[Ordinal/Name Pointer] Table" of the export directory.
toolchain=i686-w64-mingw32
[ "${FND_WINE_ARCH:-x86}" = x64 ] && toolchain=x86_64-w64-mingw32
objdump=$(command -v $toolchain-objdump || command -v objdump)
names=$("$objdump" -p "$dll" 2>/dev/null |
  sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -nE 's/^[[:space:]]*\[[[:space:]]*[0-9]+\][[:space:]]+//p' | sort | tr '\n' ' ')
check exports-names "DllCanUnloadNow DllGetClassObject DllRegisterServer DllUnregisterServer Enable3 " "$names"
# The export address table has exactly those five entries (no ordinal-only extras).
count=$("$objdump" -p "$dll" | sed -n '/^Number in:/,+1p' |
  sed -nE 's/^[[:space:]]*Export Address Table[[:space:]]+([0-9a-fA-F]+).*/\1/p' | head -n 1)
check exports-count 5 "$((16#${count:-0}))"
check exports-dll-name "Fennodyne.dll" \
  "$("$objdump" -p "$dll" | sed -nE 's/^Name[[:space:]]+[0-9a-f]+[[:space:]]+//p' | head -n 1)"

# The version resource as Windows' version API reads it.
need_bin version-resource verinfo.exe
info=$(wine_run "$FND_TESTBIN/verinfo.exe" "$FND_WINBIN\\Fennodyne.dll")
field() { sed -n "s/^$1[ =]//p" <<<"$info"; }
while IFS='|' read -r key want; do
  check "version-$key" "$want" "$(field "$key")"
done <<'TABLE'
fixed-file|1.0.0.121
fixed-product|1.0.0.121
translation|0409 04B0
FileVersion|1, 0, 0, 121
ProductVersion|1, 0, 0, 121
FileDescription|Fennodyne Module
InternalName|Fennodyne
OriginalFilename|Fennodyne.DLL
TABLE
# Company, product name and copyright notice are the maker's choice; they must be there.
for key in CompanyName ProductName LegalCopyright; do
  if [ -n "$(field "$key")" ]; then ok "version-$key"; else not_ok "version-$key" "missing or empty"; fi
done
