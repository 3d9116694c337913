#!/usr/bin/env bash
# The type library of the x64 build against the same listing: a 64-bit process's function
# table has 8-byte entries, so every vtable offset and size is twice the 32-bit one.
source "$(dirname "$0")/../lib.sh"
expected64=$FND_WINE_TMP/typelib-expected64.txt
awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^vtbl=[0-9]+$/) $i = "vtbl=" substr($i, 6) * 2; print }' \
  "$FND_ROOT/tests/wine/typelib/expected.txt" >"$expected64"
FND_TYPELIB_EXPECTED=$expected64 exec bash "$FND_ROOT/tests/wine/cases/typelib.sh"
