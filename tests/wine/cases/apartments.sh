#!/usr/bin/env bash
# 16 single-threaded apartments in one process, each with an object of every class
# (sweep.exe apartments): their first calls meet behind a start line on the once-built states
# and all get the same answers, then a few seconds of cheap calls with rescans of the
# application list: no crash, no torn or empty answer, handles and private bytes flat. The
# firmware table is a known one, handed over by the stand-in reader program after a pause, so
# that every apartment's first call comes while it is being read.
source "$(dirname "$0")/../lib.sh"
source "$FND_ROOT/tests/wine/sweep/sweep_lib.sh"
need_bin apartments fakebios.exe
need_bin apartments fndbios.exe
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winebrowser.exe=d"

tmp="$FND_WINE_TMP/apartments"
mkdir -p "$tmp"
system32="$WINEPREFIX/drive_c/windows/system32"
python3 "$FND_ROOT/tests/wine/smbios/make_table.py" "$tmp/table.bin"
cp "$FND_TESTBIN/fakebios.exe" "$system32/fndbios.exe"
export FND_FAKEBIOS_RAW_FILE FND_FAKEBIOS_RAW_SLEEP=500
FND_FAKEBIOS_RAW_FILE=$(winpath "$tmp/table.bin")
run_sweep apartments "${FND_APARTMENT_SECONDS:-3}"
cp "$FND_BIN/fndbios.exe" "$system32/fndbios.exe"
