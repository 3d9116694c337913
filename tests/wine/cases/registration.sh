#!/usr/bin/env bash
# Self-registration: the registry content key by key, removal by regsvr32 /u (HKCR\CLSID
# stays), and registering again, twice, which must give the same content.
source "$(dirname "$0")/../lib.sh"
dll="$FND_WINBIN\\Fennodyne.dll"

regsvr() {  # name args...
  local name=$1 rc
  shift
  wine regsvr32 "$@" </dev/null >/dev/null 2>&1
  rc=$?
  check "$name" 0 "$rc"
}

comclient registered
regsvr regsvr32-unregister /s /u "$dll"
comclient unregistered
regsvr regsvr32-register-again /s "$dll"
regsvr regsvr32-register-twice /s "$dll"
comclient registered | sed -E 's/^(not )?ok /&again-/'
