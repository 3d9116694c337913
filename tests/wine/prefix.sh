#!/usr/bin/env bash
# The private Wine prefix of the test bed and of `make report`.
#
#   source tests/wine/prefix.sh      exports the Wine environment and defines fnd_prefix_ready
#   bash tests/wine/prefix.sh        makes the prefix ready and exits
#
# The prefix lives in $FND_ROOT/$FND_BUILD/wine/prefix. It is made afresh when missing or left
# half-made, headless (null graphics driver, so message boxes work with no display), with the
# Wine fonts and drive C: labelled. When it is ready, fnd_prefix_ready only checks a stamp file.

_fnd_prefix_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
: "${FND_ROOT:=$(cd "$_fnd_prefix_here/../.." && pwd)}"
: "${FND_BUILD:=build}"
export FND_ROOT FND_BUILD

export WINEPREFIX="$FND_ROOT/$FND_BUILD/wine/prefix"
export WINEARCH=win32
export WINEDEBUG=-all
# winebrowser is off too: nothing run here may hand a link or a mailto: to a program outside Wine.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;winebrowser.exe=d;mscoree=;mshtml="

# Bump when the setup below changes, so existing prefixes are made again.
FND_PREFIX_STAMP_VERSION=2
FND_PREFIX_LABEL=WINETEST
FND_PREFIX_SERIAL=1234ABCD

_fnd_prefix_log() { echo "prefix: $*" >&2; }

# Linux path -> Windows path on drive Z: (/a/b -> Z:\a\b).
fnd_winpath() {
  local p
  p=$(realpath -m "$1")
  printf 'Z:%s\n' "${p//\//\\}"
}

_fnd_prefix_make() {
  local log="$FND_ROOT/$FND_BUILD/wine/prefix-setup.log"
  local fontdir
  mkdir -p "$(dirname "$WINEPREFIX")"
  : >"$log"
  _fnd_prefix_log "making $WINEPREFIX"
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
  if ! wineboot -i </dev/null >>"$log" 2>&1; then
    _fnd_prefix_log "wineboot -i failed (see $log)"
    return 1
  fi
  wineserver -w
  # Headless: the null driver gives windows and message boxes without a display. It only
  # takes effect with a new wineserver, so the server is stopped after the settings.
  # A program that crashes must end with its backtrace on stderr, not wait in the crash
  # dialog of the debugger (which the null driver would show to nobody).
  {
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f &&
      wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f &&
      wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d 'Liberation Sans' /f &&
      wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Times New Roman' /d 'Liberation Serif' /f &&
      wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Courier New' /d 'Liberation Mono' /f
  } </dev/null >>"$log" 2>&1 || {
    _fnd_prefix_log "setting the registry failed (see $log)"
    return 1
  }
  # Debian's Wine does not read its own font folder: copy the fonts into the prefix.
  fontdir="$WINEPREFIX/drive_c/windows/Fonts"
  mkdir -p "$fontdir"
  if [ -d /usr/share/wine/fonts ]; then
    cp -n /usr/share/wine/fonts/* "$fontdir/" 2>>"$log"
  fi
  printf '%s' "$FND_PREFIX_LABEL" >"$WINEPREFIX/drive_c/.windows-label"
  printf '%s' "$FND_PREFIX_SERIAL" >"$WINEPREFIX/drive_c/.windows-serial"
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w
  echo "$FND_PREFIX_STAMP_VERSION" >"$WINEPREFIX/.fnd-prefix-ready"
  _fnd_prefix_log "ready"
}

# Makes the prefix ready (quick when it already is). Returns non-zero on failure.
fnd_prefix_ready() {
  local stamp="$WINEPREFIX/.fnd-prefix-ready"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$FND_PREFIX_STAMP_VERSION" ] &&
    [ -f "$WINEPREFIX/system.reg" ]; then
    return 0
  fi
  _fnd_prefix_make
}

# Installs the component from a build's bin folder: the firmware reader program goes into the
# prefix's system directory, where the component runs it, and the DLL is registered.
# Needs a running wineserver. Returns regsvr32's exit code.
fnd_install_component() {  # bin-folder
  local bin=$1
  if [ -f "$bin/fndbios.exe" ]; then
    cp "$bin/fndbios.exe" "$WINEPREFIX/drive_c/windows/system32/fndbios.exe" || return 1
  fi
  wine regsvr32 /s "$(fnd_winpath "$bin")\\Fennodyne.dll" </dev/null
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  fnd_prefix_ready
  exit $?
fi
