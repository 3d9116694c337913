#!/usr/bin/env bash
# Every member of every class with the gate shut (sweep.exe refused / sitelock): after Cancel
# at the real prompt (msgbox.exe answers it) each gated member answers E_FAIL and leaves its
# result untouched while each ungated one answers; inside a page of a host not allowed each
# gated member is refused with no prompt, before and after consent. One process each.
source "$(dirname "$0")/../lib.sh"
source "$FND_ROOT/tests/wine/sweep/sweep_lib.sh"
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winebrowser.exe=d"
run_sweep refused
run_sweep sitelock
