#!/usr/bin/env bash
# The type library embedded in Fennodyne.dll, as the automation runtime reads it, against the
# listing written from the interface tables (tests/wine/typelib/expected.txt): one result for the
# library line and function count, one per interface with its coclass and functions, and one for
# the whole listing in its order.
source "$(dirname "$0")/../lib.sh"
need_bin typelib tlbcheck.exe
expected=${FND_TYPELIB_EXPECTED:-$FND_ROOT/tests/wine/typelib/expected.txt}
out=$FND_WINE_TMP/typelib.txt

wine_run "$FND_TESTBIN/tlbcheck.exe" "$FND_WINBIN\\Fennodyne.dll" >"$out" 2>/dev/null
rc=$?
if [ "$rc" -ne 0 ]; then
  not_ok typelib "tlbcheck.exe exited with $rc: $(head -n 1 "$out")"
  exit 1
fi

# The lines of a listing that belong to one key: an interface's own line, its functions and the
# coclass whose default it is; "library" for the library line and the function count.
section() {  # file key
  awk -v key="$2" '
    $1 == "library" || $1 == "functions" { k = "library" }
    $1 == "interface" { k = $2 }
    $1 == "coclass" { k = "?"; for (i = 3; i <= NF; i++) if ($i ~ /^default=/) k = substr($i, 9) }
    $1 != "library" && $1 != "functions" && $1 != "interface" && $1 != "coclass" { k = $1 }
    k == key' "$1"
}

# compare <name> <expected lines> <listed lines>
compare() {
  local first
  if [ "$2" = "$3" ]; then
    ok "$1"
    return
  fi
  first=$(diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | grep -m 2 '^[<>]' | tr '\n' ' ')
  not_ok "$1" "expected/listed differ: $first"
}

for key in library $(awk '$1 == "interface" { print $2 }' "$expected"); do
  compare "typelib $key" "$(section "$expected" "$key")" "$(section "$out" "$key")"
done
compare "typelib listing" "$(cat "$expected")" "$(cat "$out")"
