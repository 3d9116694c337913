#!/usr/bin/env bash
# 10,000 create/call/release cycles per class over its cheap members (sweep.exe soak), with the
# process's handles, GDI and window-manager objects and private bytes sampled every 1,000
# cycles: after the warm-up they stay within the bounds sweep.exe states. No temporary file
# left behind. The processor, memory and drive classes here; soak_media.sh has the others.
source "$(dirname "$0")/../lib.sh"
source "$FND_ROOT/tests/wine/sweep/sweep_lib.sh"
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winebrowser.exe=d"
run_sweep soak "${FND_SOAK_CYCLES:-10000}" cpu,memory,disk,CDDrive
