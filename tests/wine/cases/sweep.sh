#!/usr/bin/env bash
# Every member of the eight interfaces through IDispatch with consent given: no arguments, one
# too many, and each argument as every odd value a script can pass (sweep.exe calls). No crash,
# no hang, an HRESULT from every call, no temporary file left. It runs, wineserver and all, in a
# network of its own (loopback only), and email.send reaches the provider double that
# records messages, never a mail program of the host.
source "$(dirname "$0")/../lib.sh"
source "$FND_ROOT/tests/wine/sweep/sweep_lib.sh"
need_bin sweep fndmaildouble.dll

export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winebrowser.exe=d"
tmp="$FND_WINE_TMP/sweep"
mkdir -p "$tmp"
export FND_MAILDOUBLE_OUT
FND_MAILDOUBLE_OUT=$(winpath "$tmp/mail-capture.txt")

mail_key='HKLM\Software\Clients\Mail'
provider=FennodyneSweepDouble
saved_default=$(wine reg query "$mail_key" /ve </dev/null 2>/dev/null | tr -d '\r' |
  awk '/REG_SZ/ { sub(/^.*REG_SZ[ \t]+/, ""); print; found = 1 } END { exit !found }')
had_default=$?
unregister() {
  if [ "$had_default" = 0 ]; then
    wine reg add "$mail_key" /ve /d "$saved_default" /f </dev/null >/dev/null 2>&1
  else
    wine reg delete "$mail_key" /ve /f </dev/null >/dev/null 2>&1
  fi
  wine reg delete "$mail_key\\$provider" /f </dev/null >/dev/null 2>&1
}
trap unregister EXIT
if ! wine reg add "$mail_key\\$provider" /v DLLPath /d "$FND_WINTESTBIN\\fndmaildouble.dll" /f </dev/null >/dev/null 2>&1 ||
   ! wine reg add "$mail_key" /ve /d "$provider" /f </dev/null >/dev/null 2>&1; then
  not_ok sweep-mail-provider "the provider double could not be registered"
  exit 1
fi

run_sweep calls --isolated
