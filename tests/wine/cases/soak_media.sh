#!/usr/bin/env bash
# The soak of soak.sh for the display, sound, system and mail classes: 10,000 cycles each, the
# process's handles, GDI objects and private bytes flat after the warm-up.
source "$(dirname "$0")/../lib.sh"
source "$FND_ROOT/tests/wine/sweep/sweep_lib.sh"
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winebrowser.exe=d"
run_sweep soak "${FND_SOAK_CYCLES:-10000}" video,sound,sys,email
