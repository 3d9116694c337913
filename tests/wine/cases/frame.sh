#!/usr/bin/env bash
# The frame's helpers over the real platform areas: the Windows family under each version
# Wine can pretend to be, the registry helpers on an imported key, the precision timer and the
# site lock with wininet's own URL splitting.
source "$(dirname "$0")/../lib.sh"
need_bin frame framecheck.exe
exe="$FND_TESTBIN/framecheck.exe"
appdefaults='HKCU\Software\Wine\AppDefaults\framecheck.exe'
cleanup() {
  wine reg delete "$appdefaults" /f >/dev/null 2>&1
  wine reg delete 'HKCU\Software\FennodyneFrameCheck' /f >/dev/null 2>&1
}
trap cleanup EXIT

field() {  # output name
  sed -n "s/^$2=//p" <<<"$1" | head -n 1
}

# The family flags, version by version.
while read -r mode want; do
  if [ "$mode" = default ]; then
    wine reg delete "$appdefaults" /f >/dev/null 2>&1
  else
    wine reg add "$appdefaults" /v Version /d "$mode" /f >/dev/null 2>&1
  fi
  out=$(wine_run "$exe" os)
  got="$(field "$out" nt)$(field "$out" preWin2000)$(field "$out" win2000)$(field "$out" winXP)"
  check "frame-detectos-$mode" "$want" "$got"
done <<'TABLE'
win95 0100
win98 0100
winme 0100
nt40 1100
win2k 1010
winxp 1001
win2003 1000
default 1001
TABLE

# Registry helpers on an imported key.
reg="$FND_ROOT/tests/fixtures/registry/wine_framecheck.reg"
if ! wine regedit /s "$(winpath "$reg")" </dev/null >/dev/null 2>&1; then
  not_ok frame-registry "regedit could not import $reg"
else
  out=$(wine_run "$exe" registry)
  while IFS='|' read -r name want; do
    check "frame-registry-$name" "$want" "$(field "$out" "$name")"
  done <<'TABLE'
readregpath|1:hello
readregpathlength-small|8
readregpathlength|8
open|1
getstring4|0:dfl
getdword|1:42
subkeys|Alpha,beta,Stop
subkeys-stop|5
reggetdword-missing|0:77
reggetstring-missing|0:dflt
reggetstring-nokey|0:
TABLE
fi

# The precision timer around a 250 ms wait.
out=$(wine_run "$exe" timing)
check frame-timing-mode 1 "$(field "$out" mode)"
check frame-timing-shift 0 "$(field "$out" shift)"
check frame-timing-priority-after 0 "$(field "$out" priority-after)"
for kind in plain-ms critical-ms; do
  ms=$(field "$out" "$kind")
  if [ -n "$ms" ] && [ "$ms" -ge 240 ] && [ "$ms" -le 450 ]; then
    ok "frame-timing-$kind"
  else
    not_ok "frame-timing-$kind" "a 250 ms wait measured '$ms' ms"
  fi
done

# SiteCheck and the site lock (two digits) with wininet splitting the URLs.
h1=$(sed -n 's/.*allowedHosts\[2\] = {"\([^"]*\)", "\([^"]*\)"}.*/\1/p' "$FND_ROOT/$FND_BUILD/win32/generated/frame/build_settings.h")
h2=$(sed -n 's/.*allowedHosts\[2\] = {"\([^"]*\)", "\([^"]*\)"}.*/\2/p' "$FND_ROOT/$FND_BUILD/win32/generated/frame/build_settings.h")
if [ -z "$h1" ] || [ -z "$h2" ]; then
  not_ok frame-urls "allowed hosts not found in the build settings"
  exit 0
fi
urls=()
wants=()
while read -r want url; do
  url=${url//\{P\}/$h1}
  url=${url//\{S\}/$h2}
  urls+=("$url")
  wants+=("$want")
done <<'TABLE'
00 LOCAL
11 http://{P}/
11 http://{S}:8080/report/page.html?x=1#top
11 http://support.{P}/
01 https://{P}/page
00 http://evil.example/{P}
00 http://{P}.evil.example/
00 http://{P}@evil.example/
00 http://{P}%2F@evil.example/
00 http://{P};@evil.example/
00 file:///C:/{P}/report.html
TABLE
out=$(wine_run "$exe" urls "${urls[@]}")
mapfile -t lines <<<"$out"
for i in "${!urls[@]}"; do
  line=${lines[$i]:-}
  check "frame-url-${urls[$i]}" "${wants[$i]}" "${line##*=}"
done
