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

# FND_WINE_ARCH=x64: a 64-bit prefix of its own (build/wine/prefix64), where 64-bit programs run
# from C:\windows\system32 and 32-bit ones from C:\windows\syswow64. The default is the 32-bit
# prefix.
: "${FND_WINE_ARCH:=x86}"
export FND_WINE_ARCH
if [ "$FND_WINE_ARCH" = x64 ]; then
  export WINEPREFIX="$FND_ROOT/$FND_BUILD/wine/prefix64"
  export WINEARCH=win64
  # `wine` is the 64-bit loader there: a bare program name (cscript, regsvr32, reg) is then the
  # 64-bit one of C:\windows\system32, and a 32-bit program given by its path (a build's exe,
  # C:\windows\syswow64\cscript.exe) still runs as a 32-bit process. (Debian's `wine` starts
  # the 32-bit loader, for which system32 is the 32-bit folder.)
  _fnd_loader_dir="$FND_ROOT/$FND_BUILD/wine/loader64"
  if [ ! -x "$_fnd_loader_dir/wine" ]; then
    mkdir -p "$_fnd_loader_dir"
    printf '#!/bin/sh\nexec %s "$@"\n' "${FND_WINE64_LOADER:-/usr/lib/wine/wine64}" >"$_fnd_loader_dir/wine"
    chmod +x "$_fnd_loader_dir/wine"
  fi
  case ":$PATH:" in *":$_fnd_loader_dir:"*) ;; *) export PATH="$_fnd_loader_dir:$PATH" ;; esac
else
  export WINEPREFIX="$FND_ROOT/$FND_BUILD/wine/prefix"
  export WINEARCH=win32
fi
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
  local log="$WINEPREFIX-setup.log"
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

# The system folder (as a Linux path) and the regsvr32 of a build's architecture (x86 or x64)
# in this prefix: in a 64-bit prefix the 32-bit ones are in C:\windows\syswow64.
fnd_system_dir() {  # arch
  if [ "$WINEARCH" = win64 ] && [ "$1" = x86 ]; then
    echo "$WINEPREFIX/drive_c/windows/syswow64"
  else
    echo "$WINEPREFIX/drive_c/windows/system32"
  fi
}
fnd_regsvr32() {  # arch
  if [ "$WINEARCH" = win64 ] && [ "$1" = x86 ]; then echo 'C:\windows\syswow64\regsvr32.exe'; else echo regsvr32; fi
}

# Installs the component from a build's bin folder: the firmware reader program goes into the
# system directory of its architecture (the prefix's own when no arch is given), where the
# component runs it, and the DLL is registered by the regsvr32 of that architecture.
# Needs a running wineserver. Returns regsvr32's exit code.
fnd_install_component() {  # bin-folder [x86|x64]
  local bin=$1 arch=${2:-$FND_WINE_ARCH}
  if [ -f "$bin/fndbios.exe" ]; then
    cp "$bin/fndbios.exe" "$(fnd_system_dir "$arch")/fndbios.exe" || return 1
  fi
  wine "$(fnd_regsvr32 "$arch")" /s "$(fnd_winpath "$bin")\\Fennodyne.dll" </dev/null
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  fnd_prefix_ready
  exit $?
fi
