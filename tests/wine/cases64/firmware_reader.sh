#!/usr/bin/env bash
# Each build starts the firmware reader of its own architecture from its own system folder:
# the set-up put the x64 fndbios.exe into C:\windows\system32 and the 32-bit one into
# C:\windows\syswow64. A stand-in reader with a known BIOSID answer in one folder reaches only
# the build of that folder's architecture; the other build still runs the real reader (whose
# BIOSID command fails here, so its answer is empty).
source "$(dirname "$0")/../lib.sh"
: "${FND_BIN32:?the 64-bit group runs this case}"
need_bin firmware-reader smbiosclient.exe
need_bin firmware-reader fakebios.exe
tmp=$FND_WINE_TMP/firmware-reader
mkdir -p "$tmp"
system32="$WINEPREFIX/drive_c/windows/system32"
syswow64="$WINEPREFIX/drive_c/windows/syswow64"

# The PE machine of a program: 8664 (x64) or 14c (i386).
machine() {
  python3 -c 'import struct, sys
d = open(sys.argv[1], "rb").read(4096)
print("%x" % struct.unpack_from("<H", d, struct.unpack_from("<I", d, 0x3C)[0] + 4)[0])' "$1" 2>/dev/null
}
check firmware-reader-system32-x64 8664 "$(machine "$system32/fndbios.exe")"
check firmware-reader-syswow64-x86 14c "$(machine "$syswow64/fndbios.exe")"

export FND_FAKEBIOS_BIOSID_TEXT="STAND-IN 1.0"
biosid_out() {  # arch: the client's output lines
  local bin=$FND_BIN testbin=$FND_TESTBIN
  [ "$1" = x86 ] && bin=$FND_BIN32 testbin=$FND_TESTBIN32
  timeout -k 5 120 wine "$testbin/smbiosclient.exe" "$(winpath "$bin/Fennodyne.dll")" BIOSID </dev/null \
    2>>"$tmp/stderr" | tr -d '\r'
}
biosid() { biosid_out "$1" | sed -n 's/^BIOSID=//p'; }

cp "$FND_TESTBIN/fakebios.exe" "$system32/fndbios.exe"
check firmware-reader-x64-runs-system32 "STAND-IN 1.0" "$(biosid x64)"
check_empty firmware-reader-x86-keeps-syswow64 "$(biosid_out x86)" BIOSID
cp "$FND_BIN/fndbios.exe" "$system32/fndbios.exe"

cp "$FND_TESTBIN32/fakebios.exe" "$syswow64/fndbios.exe"
check firmware-reader-x86-runs-syswow64 "STAND-IN 1.0" "$(biosid x86)"
check_empty firmware-reader-x64-keeps-system32 "$(biosid_out x64)" BIOSID
cp "$FND_BIN32/fndbios.exe" "$syswow64/fndbios.exe"
