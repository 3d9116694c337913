#!/usr/bin/env bash
# Both script hosts of a 64-bit Windows create every class by both its ProgIDs and read the
# members that need no consent: the 64-bit cscript of C:\windows\system32 gets the 64-bit
# build, the 32-bit one of C:\windows\syswow64 the 32-bit build, each through its own registry
# view. Each host first says which architecture its process has.
source "$(dirname "$0")/../lib.sh"
tmp=$FND_WINE_TMP/hosts
mkdir -p "$tmp"
cat >"$tmp/arch.js" <<'JS'
WScript.Echo(new ActiveXObject("WScript.Shell").Environment("PROCESS")("PROCESSOR_ARCHITECTURE"));
JS
hosts=('cscript64:C:\windows\system32\cscript.exe:AMD64' 'cscript32:C:\windows\syswow64\cscript.exe:x86')
for entry in "${hosts[@]}"; do
  tag=${entry%%:*} arch=${entry##*:}
  path=${entry#*:}
  path=${path%:*}
  check "$tag-process-architecture" "$arch" "$(wine_run "$path" //nologo "$(winpath "$tmp/arch.js")" 2>/dev/null)"
  FND_CSCRIPT=$path FND_PROGIDS_TAG=-$tag bash "$FND_ROOT/tests/wine/cases/progids.sh" |
    sed -E "s/^(not )?ok /&$tag /"
done
