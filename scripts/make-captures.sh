#!/usr/bin/env bash
# Makes the corpus of captures in tests/data/captures: the test prefix in each Windows mode of
# the Wine tests, gathered by fndreport --yes --quick --capture (no traffic: the whole run is
# inside a network namespace of its own with only lo up). Each capture keeps the report made
# with it, which `make test` compares with its native replay (fndreplay --check).
#
#   scripts/make-captures.sh [MODE ...]     (default: win98 nt40 winxp win2003 win7 win10)
#
# After `make win32 host`. A new corpus is committed as it is made; nothing in it is edited.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
modes=("$@")
[ ${#modes[@]} -gt 0 ] || modes=(win98 nt40 winxp win2003 win7 win10)

if [ "${FND_CAPTURE_NAMESPACE:-}" != 1 ]; then
  exec env FND_CAPTURE_NAMESPACE=1 unshare -n -r bash -c 'ip link set lo up && exec bash "$0" "$@"' "$0" "${modes[@]}"
fi

# shellcheck source=../tests/wine/prefix.sh
source tests/wine/prefix.sh
bin="$root/${FND_BUILD}/win32/bin"
out="$root/tests/data/captures"
work="$root/${FND_BUILD}/captures"
mkdir -p "$out" "$work"
fnd_prefix_ready
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
fnd_install_component "$bin"
app_key='HKCU\Software\Wine\AppDefaults\fndreport.exe'
for mode in "${modes[@]}"; do
  wine reg add "$app_key" /v Version /d "$mode" /f </dev/null >/dev/null 2>&1
  rm -f "$work/$mode.fndcap"
  (cd "$work" && timeout -k 5 280 wine "$bin/fndreport.exe" --yes --quick --capture "$(fnd_winpath "$work/$mode.fndcap")" \
      --out "$(fnd_winpath "$work/$mode")" >"$work/$mode.log" 2>&1) || { echo "capture $mode: fndreport failed (see $work/$mode.log)"; exit 1; }
  cp "$work/$mode.fndcap" "$out/$mode.fndcap"
  echo "capture $mode: $out/$mode.fndcap ($(stat -c %s "$out/$mode.fndcap") bytes)"
done
wine reg delete "$app_key" /v Version /f </dev/null >/dev/null 2>&1 || true
