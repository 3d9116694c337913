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

# Registering replaces a class's CLSID key and its Programmable key as a whole: leftovers of
# an older registration go.
sys_clsid='{D301FC97-3980-41D9-A9E3-BC0C435720BC}'
stale=("HKCR\\CLSID\\$sys_clsid\\Leftover" "HKCR\\CLSID\\$sys_clsid\\Programmable\\Leftover")
for key in "${stale[@]}"; do
  wine reg add "$key" /v Old /d 1 /f </dev/null >/dev/null 2>&1
done
regsvr regsvr32-register-twice /s "$dll"
for key in "${stale[@]}"; do
  if wine reg query "$key" </dev/null >/dev/null 2>&1; then
    not_ok "registration-replaces '$key'" "the key is still there"
  else
    ok "registration-replaces '$key'"
  fi
done
comclient registered | sed -E 's/^(not )?ok /&again-/'
