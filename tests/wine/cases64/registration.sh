#!/usr/bin/env bash
# Both builds in one 64-bit prefix, each in its own registry view: the key-by-key content of
# each view (comclient.exe of each build reads its own), then the round trip in each view:
# unregistering one build removes its view's keys and its type library entry only, and the
# other build's script host still creates every class; registering it again restores both.
source "$(dirname "$0")/../lib.sh"
: "${FND_BIN32:?the 64-bit group runs this case}"
tmp=$FND_WINE_TMP/registration
mkdir -p "$tmp"
dll64="$FND_WINBIN\\Fennodyne.dll"
dll32="$FND_WINBIN32\\Fennodyne.dll"
regsvr64=regsvr32
regsvr32_x86='C:\windows\syswow64\regsvr32.exe'
cscript64='C:\windows\system32\cscript.exe'
cscript32='C:\windows\syswow64\cscript.exe'

regsvr() {  # name regsvr32 args...
  local name=$1 exe=$2 rc
  shift 2
  wine "$exe" "$@" </dev/null >/dev/null 2>&1
  rc=$?
  check "$name" 0 "$rc"
}

# comclient.exe of one build (x64 or x86): its lines named after the build and the step.
client() {  # arch step part [args...]
  local arch=$1 step=$2 testbin=$FND_TESTBIN winbin=$FND_WINBIN
  shift 2
  [ "$arch" = x86 ] && testbin=$FND_TESTBIN32 winbin=$FND_WINBIN32
  FND_TESTBIN=$testbin FND_WINBIN=$winbin comclient "$@" | sed -E "s/^(not )?ok /&$arch-$step /"
}

# The default value of a key in one view (64 or 32), or nothing.
view_value() {  # view key
  wine reg query "$2" /ve "/reg:$1" </dev/null 2>/dev/null | tr -d '\r' |
    awk '/REG_SZ/ { sub(/^.*REG_SZ[ \t]+/, ""); print; exit }'
}

# Every class by its version-independent ProgID, and one member, from one script host.
cat >"$tmp/create.js" <<'JS'
var classes = ["cpu", "video", "disk", "memory", "sys", "CDDrive", "sound", "email"], made = 0;
for (var i = 0; i < classes.length; i++) {
  try { if (new ActiveXObject("Fennodyne." + classes[i])) made++; } catch (e) {}
}
var build = "";
try { build = new ActiveXObject("Fennodyne.sys").ControlBuild; } catch (e) { build = "none"; }
WScript.Echo(made + " " + build);
JS
creates() {  # name host expected
  check "$1" "$3" "$(wine_run "$2" //nologo "$(winpath "$tmp/create.js")" 2>>"$tmp/stderr")"
}

sys_clsid='{D301FC97-3980-41D9-A9E3-BC0C435720BC}'
libid='{1AAF8920-3C05-48CF-A4CB-D4F972EADCAE}'
server="HKCR\\CLSID\\$sys_clsid\\InprocServer32"
lcid="HKCR\\TypeLib\\$libid\\1.0\\0"
lower() { tr 'A-Z' 'a-z'; }
paths() {  # step
  check "view64-$1 InprocServer32" "$(lower <<<"$dll64")" "$(view_value 64 "$server" | lower)"
  check "view32-$1 InprocServer32" "$(lower <<<"$dll32")" "$(view_value 32 "$server" | lower)"
  check "typelib-win64-$1" "$(lower <<<"$dll64")" "$(view_value 64 "$lcid\\win64" | lower)"
  check "typelib-win32-$1" "$(lower <<<"$dll32")" "$(view_value 64 "$lcid\\win32" | lower)"
}

# Both registered by the set-up; HELPDIR is one key for both platforms, so each build's own
# content is read right after its registration.
paths both
regsvr x64-register-last "$regsvr64" /s "$dll64"
client x64 both registered
regsvr x86-register-last "$regsvr32_x86" /s "$dll32"
client x86 both registered
creates cscript64-both "$cscript64" "8 121"
creates cscript32-both "$cscript32" "8 121"

# The 64-bit build leaves; the 32-bit one stays whole.
regsvr x64-unregister "$regsvr64" /s /u "$dll64"
client x64 gone unregistered --other-platform-stays
client x86 other-gone registered
creates cscript64-x64-gone "$cscript64" "0 none"
creates cscript32-x64-gone "$cscript32" "8 121"
check "view32-x64-gone InprocServer32" "$(lower <<<"$dll32")" "$(view_value 32 "$server" | lower)"
regsvr x64-register-again "$regsvr64" /s "$dll64"
paths x64-again

# The 32-bit build leaves; the 64-bit one stays whole.
regsvr x86-unregister "$regsvr32_x86" /s /u "$dll32"
client x86 gone unregistered --other-platform-stays
client x64 other-gone registered
creates cscript32-x86-gone "$cscript32" "0 none"
creates cscript64-x86-gone "$cscript64" "8 121"
regsvr x86-register-again "$regsvr32_x86" /s "$dll32"
paths x86-again
creates cscript64-again "$cscript64" "8 121"
creates cscript32-again "$cscript32" "8 121"
