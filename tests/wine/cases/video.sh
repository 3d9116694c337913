#!/usr/bin/env bash
# The video class under Wine (null graphics driver): the mode getters against GetDeviceCaps in
# the same prefix, the adapter's description on each family, and the drawing test: a positive
# score, the test window present while it runs and gone afterwards, no GDI object left.
source "$(dirname "$0")/../lib.sh"
need_bin video videoclient.exe

videoclient() {  # member...
  timeout -k 5 240 wine "$FND_TESTBIN/videoclient.exe" "$FND_WINBIN\\Fennodyne.dll" "$@" </dev/null \
    2>>"$FND_WINE_TMP/video.stderr" | tr -d '\r'
}
value() {  # output name
  sed -n "s/^$2=//p" <<<"$1" | head -n 1
}
positive() { awk -v s="$1" 'BEGIN { exit !(s + 0 > 0) }'; }

# --- the screen mode ------------------------------------------------------------------------
out=$(videoclient VidHoriz VidVert VidBpp system.caps VideoDesc)
if [[ "$(value "$out" system.horz)" =~ ^[1-9][0-9]*$ ]]; then ok video-system-caps; else not_ok video-system-caps "'$out'"; fi
check video-VidHoriz "$(value "$out" system.horz)" "$(value "$out" VidHoriz)"
check video-VidVert "$(value "$out" system.vert)" "$(value "$out" VidVert)"
check video-VidBpp "$(value "$out" system.bpp)" "$(value "$out" VidBpp)"
check video-VideoDesc-setupapi "Wine Adapter" "$(value "$out" VideoDesc)"

# --- the description on the older families ------------------------------------------------------
appdefaults='HKCU\Software\Wine\AppDefaults\videoclient.exe'
forget_version() { wine reg delete "$appdefaults" /f >/dev/null 2>&1; }
trap forget_version EXIT
# NT 4: the device map's \Device\Video0 names a key that Wine's registry may lack; either its
# description or the fallback text, never nothing.
wine reg add "$appdefaults" /v Version /d nt40 /f >/dev/null 2>&1
out=$(videoclient VideoDesc)
desc=$(value "$out" VideoDesc)
if grep -q '^VideoDesc=' <<<"$out" && [ -n "$desc" ] && [[ "$desc" != '!'0x* ]]; then
  ok "video-VideoDesc-nt40 ($desc)"
else
  not_ok video-VideoDesc-nt40 "answer '$desc'"
fi
# 98: a configuration manager entry of the display class, put into the dynamic data for the run.
wine reg add "$appdefaults" /v Version /d win98 /f >/dev/null 2>&1
cat >"$FND_WINE_TMP/video98.reg" <<'REG'
REGEDIT4

[HKEY_DYN_DATA\Config Manager\Enum\V0000000]
"HardWareKey"="Root\\FndSkip\\0000"
[HKEY_DYN_DATA\Config Manager\Enum\V0000001]
"HardWareKey"="Root\\FndSkip\\0001"
[HKEY_DYN_DATA\Config Manager\Enum\V0000002]
"HardWareKey"="PCI\\FndVideo\\0000"
[HKEY_LOCAL_MACHINE\Enum\PCI\FndVideo\0000]
"Class"="Display"
"DeviceDesc"="Fennodyne test board"
"Problem"=dword:00000000
REG
wine regedit /S "$(winpath "$FND_WINE_TMP/video98.reg")" </dev/null >/dev/null 2>&1
out=$(videoclient VideoDesc)
check video-VideoDesc-win98 "Fennodyne test board" "$(value "$out" VideoDesc)"
wine reg delete 'HKLM\Enum\PCI\FndVideo' /f >/dev/null 2>&1
forget_version

# --- the drawing test -------------------------------------------------------------------------
# The first run in a process makes Wine's own lasting objects (its cache of window contexts and
# their regions, the system colour brushes and pens); the second run is the one counted.
out=$(videoclient VidSpeed.watch VidSpeed.watch)
second=$(sed -n '/^gdi.after=/,$p' <<<"$out" | sed 1d)
speed=$(value "$second" VidSpeed)
if positive "$speed"; then ok "video-VidSpeed ($speed Mpixel/s)"; else not_ok video-VidSpeed "'$speed' ($out)"; fi
check video-VidSpeed-window-seen 1 "$(value "$second" window.seen)"
check video-VidSpeed-window-gone 0 "$(value "$second" window.after)"
before=$(value "$second" gdi.before)
after=$(value "$second" gdi.after)
if [[ "$before" =~ ^[0-9]+$ ]] && [ "$before" -gt 0 ] && [ "$before" = "$after" ]; then
  ok "video-VidSpeed-no-gdi-object-left ($before)"
else
  not_ok video-VidSpeed-no-gdi-object-left "GDI objects before '$before', after '$after'"
fi

# --- Cancel at the consent prompt: the drawing test fails without opening its window -------------
# (Each further gated call would prompt again, so one member is asked.)
wine "$FND_TESTBIN/msgbox.exe" "Fennodyne Utility" CANCEL 30000 >/dev/null 2>&1 </dev/null &
box=$!
out=$(timeout -k 5 120 wine "$FND_TESTBIN/videoclient.exe" --prompt "$FND_WINBIN\\Fennodyne.dll" \
  VidSpeed.watch </dev/null 2>>"$FND_WINE_TMP/video.stderr" | tr -d '\r')
wait "$box"
box_rc=$?
if [ "$box_rc" -ne 0 ]; then
  not_ok video-refused-prompt "no consent prompt was answered (msgbox.exe exit $box_rc)"
else
  check video-refused-VidSpeed '!0x80004005' "$(value "$out" VidSpeed)"
  check video-refused-no-window 0 "$(value "$out" window.seen)"
fi

# --- the drawing test on an X screen at 16 and at 8 bits per pixel (the palette path) -----------
# The graphics driver follows the wineserver: the server is restarted with the X11 driver on a
# private Xvfb screen (no TCP listener), and the null driver is put back afterwards.
if ! command -v Xvfb >/dev/null; then
  skip video-xvfb "Xvfb is not installed (scripts/install-deps.sh)"
  exit 0
fi
xvfb_pid=
use_driver() {  # null | x11
  wineserver -k >/dev/null 2>&1
  wineserver -w
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "$1" /f </dev/null >/dev/null 2>&1
  wineserver -k >/dev/null 2>&1
  wineserver -w
}
restore() {
  use_driver null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
  forget_version
}
trap restore EXIT
for depth in 16 8; do
  fd_file="$FND_WINE_TMP/xvfb-$depth.display"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 "1024x768x$depth" 3>"$fd_file" >>"$FND_WINE_TMP/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -s "$fd_file" ] && break; sleep 0.1; done
  display=$(tr -dc '0-9' <"$fd_file")
  if [ -z "$display" ]; then
    not_ok "video-xvfb-$depth" "Xvfb did not start (see xvfb.log)"
    kill "$xvfb_pid" 2>/dev/null
    xvfb_pid=
    continue
  fi
  use_driver x11
  out=$(DISPLAY=":$display" videoclient system.caps VidBpp VidSpeed.watch VidSpeed.watch)
  check "video-xvfb-$depth-VidBpp" "$depth $depth" "$(value "$out" system.bpp) $(value "$out" VidBpp)"
  second=$(sed -n '/^gdi.after=/,$p' <<<"$out" | sed 1d)
  speed=$(value "$second" VidSpeed)
  if positive "$speed"; then ok "video-xvfb-$depth-VidSpeed ($speed Mpixel/s)"; else not_ok "video-xvfb-$depth-VidSpeed" "'$speed'"; fi
  check "video-xvfb-$depth-window" "1 0" "$(value "$second" window.seen) $(value "$second" window.after)"
  before=$(value "$second" gdi.before)
  after=$(value "$second" gdi.after)
  if [[ "$before" =~ ^[0-9]+$ ]] && [ "$before" = "$after" ]; then
    ok "video-xvfb-$depth-no-gdi-object-left ($before)"
  else
    not_ok "video-xvfb-$depth-no-gdi-object-left" "before '$before', after '$after'"
  fi
  use_driver null
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
done
