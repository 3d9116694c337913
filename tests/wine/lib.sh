# Shared by the case scripts: result lines and Wine helpers. Source it first thing.
# The runner provides WINEPREFIX (ready, wineserver running), FND_ROOT, FND_BIN, FND_WINBIN and
# FND_WINE_TMP.
set -uo pipefail

: "${FND_BIN:?run the cases through tests/wine/run.sh}"
: "${FND_WINE_TMP:?run the cases through tests/wine/run.sh}"

ok() { echo "ok $*"; }
not_ok() {  # name reason...
  local name=$1
  shift
  echo "not ok $name: $*"
}
# check <name> <expected> <actual>
check() {
  if [ "$2" = "$3" ]; then ok "$1"; else not_ok "$1" "expected '$2', got '$3'"; fi
}

# Linux path -> Windows path on drive Z:.
winpath() {
  local p
  p=$(realpath -m "$1")
  printf 'Z:%s\n' "${p//\//\\}"
}

# Runs a Wine program with its console output stripped of carriage returns.
wine_run() {
  wine "$@" </dev/null | tr -d '\r'
  return "${PIPESTATUS[0]}"
}

# A helper program of build/win32/bin, or exit with a failure line naming it.
need_bin() {  # case-name exe
  if [ ! -f "$FND_BIN/$2" ]; then
    not_ok "$1" "$FND_BIN/$2 is missing (make win32)"
    exit 1
  fi
}

# Runs one part of comclient.exe and passes its result lines on. A run that ends badly
# without saying why (a crash, a hang stopped by the timeout) becomes one failure line.
comclient() {  # part [args...]
  local name="comclient-$*" out rc
  need_bin "$name" comclient.exe
  out=$(timeout -k 5 120 wine "$FND_BIN/comclient.exe" "$@" </dev/null 2>>"$FND_WINE_TMP/comclient.stderr" | tr -d '\r')
  rc=${PIPESTATUS[0]}
  printf '%s\n' "$out" | grep -E '^(ok|not ok) '
  if [ "$rc" -ne 0 ] && ! grep -q '^not ok ' <<<"$out"; then
    not_ok "${name// /-}" "comclient.exe exited with $rc"
  elif ! grep -qE '^(ok|not ok) ' <<<"$out"; then
    not_ok "${name// /-}" "comclient.exe printed no results"
  fi
}
