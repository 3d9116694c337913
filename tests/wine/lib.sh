# Shared by the case scripts: result lines and Wine helpers. Source it first thing.
# The runner provides WINEPREFIX (ready, wineserver running), FND_ROOT, FND_BIN and FND_WINBIN
# (the product: Fennodyne.dll, fndbios.exe, fndreport.exe), FND_TESTBIN and FND_WINTESTBIN (the
# test programs, doubles and stand-ins) and FND_WINE_TMP.
set -uo pipefail

: "${FND_BIN:?run the cases through tests/wine/run.sh}"
: "${FND_TESTBIN:?run the cases through tests/wine/run.sh}"
: "${FND_WINE_TMP:?run the cases through tests/wine/run.sh}"

ok() { echo "ok $*"; }
not_ok() {  # name reason...
  local name=$1
  shift
  echo "not ok $name: $*"
}
# "ok <name> # SKIP <reason>": the runner counts it as skipped, never as passed, and lists the
# reason in the closing lines. Only for a missing tool or right, or a fact of this machine.
skip() {  # name reason...
  local name=$1
  shift
  echo "ok $name # SKIP $*"
}
# check <name> <expected> <actual>. Nothing against nothing compares nothing and fails: a value
# that must be empty is checked with check_empty (the line is there, its value empty) or, where
# the point is that nothing appears at all, with check_none.
check() {
  if [ -z "$2" ] && [ -z "$3" ]; then
    not_ok "$1" "expected and actual are both empty: nothing was compared"
  elif [ "$2" = "$3" ]; then ok "$1"; else not_ok "$1" "expected '$2', got '$3'"; fi
}
# check_empty <name> <output> <key>: the output has the line "<key>=" with nothing after it.
check_empty() {
  local line
  line=$(k="$3=" awk 'index($0, ENVIRON["k"]) == 1 { print; exit }' <<<"$2")
  if [ "$line" = "$3=" ]; then
    ok "$1"
  elif [ -n "$line" ]; then
    not_ok "$1" "expected '$3' empty, got '${line#"$3="}'"
  else
    not_ok "$1" "the output has no line '$3=': $(head -c 300 <<<"$2" | tr '\n' ' ')"
  fi
}
# check_line <name> <key> <expected-output> <actual-output>: both outputs have the line
# "<key>=...", with the same value (which may be empty on both).
check_line() {
  local want got
  want=$(k="$2=" awk 'index($0, ENVIRON["k"]) == 1 { print; exit }' <<<"$3")
  got=$(k="$2=" awk 'index($0, ENVIRON["k"]) == 1 { print; exit }' <<<"$4")
  if [ -z "$want" ]; then
    not_ok "$1" "the expected output has no line '$2='"
  elif [ -z "$got" ]; then
    not_ok "$1" "the output has no line '$2=': $(head -c 300 <<<"$4" | tr '\n' ' ')"
  elif [ "$want" = "$got" ]; then
    ok "$1"
  else
    not_ok "$1" "expected '${want#"$2="}', got '${got#"$2="}'"
  fi
}
# check_none <name> <actual>: nothing at all is expected (no line, no request, no entry).
check_none() {
  if [ -z "$2" ]; then ok "$1"; else not_ok "$1" "expected nothing, got '$2'"; fi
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

# A program of the product (build/win32/bin) or of the tests (build/win32/test-bin), or exit
# with a failure line naming it.
need_bin() {  # case-name file
  case $2 in
    Fennodyne.dll | fndbios.exe | fndreport.exe) local folder=$FND_BIN ;;
    *) local folder=$FND_TESTBIN ;;
  esac
  if [ ! -f "$folder/$2" ]; then
    not_ok "$1" "$folder/$2 is missing (make win32)"
    exit 1
  fi
}

# Runs one part of comclient.exe and passes its result lines on. A run that ends badly
# without saying why (a crash, a hang stopped by the timeout) becomes one failure line.
comclient() {  # part [args...]
  local name="comclient-$*" out rc
  need_bin "$name" comclient.exe
  out=$(timeout -k 5 120 wine "$FND_TESTBIN/comclient.exe" "$@" </dev/null 2>>"$FND_WINE_TMP/comclient.stderr" | tr -d '\r')
  rc=${PIPESTATUS[0]}
  printf '%s\n' "$out" | grep -E '^(ok|not ok) '
  if [ "$rc" -ne 0 ] && ! grep -q '^not ok ' <<<"$out"; then
    not_ok "${name// /-}" "comclient.exe exited with $rc"
  elif ! grep -qE '^(ok|not ok) ' <<<"$out"; then
    not_ok "${name// /-}" "comclient.exe printed no results"
  fi
}

# Runs a checker (a Python script, say) that prints result lines and passes them on. A checker
# that fails or crashes, or prints no result, fails its case's check: nothing it would have
# checked is silently dropped.
run_checker() {  # name command...
  local name=$1 out rc
  shift
  out=$("$@" 2>"$FND_WINE_TMP/checker.stderr")
  rc=$?
  [ -n "$out" ] && printf '%s\n' "$out"
  if [ "$rc" -ne 0 ]; then
    not_ok "$name" "the checker exited with $rc: $(tail -n 3 "$FND_WINE_TMP/checker.stderr" | tr '\n' ' ')"
  elif ! grep -qE '^(ok|not ok) ' <<<"$out"; then
    not_ok "$name" "the checker printed no result"
  fi
}

# Whether a network namespace with only its loopback can be made here (unshare -n, as root).
netns_available() { unshare -n true 2>/dev/null; }

# Runs a command in a network namespace of its own whose only interface is its loopback, up.
in_netns() {  # command...
  unshare -n sh -c 'ip link set lo up && exec "$@"' sh "$@"
}

# For a case that can make traffic: the whole case, its wineserver included, runs again inside
# a network namespace of its own with only its loopback up. Wine makes sockets and ICMP echoes
# in its server and services, so the suite's wineserver is stopped, one of the case's own serves
# it inside, and the suite's is started again afterwards. Call it right after sourcing lib.sh;
# inside the namespace it returns, outside it exits with the case's exit code. Where no
# namespace can be made, the case is one skip with its reason.
isolate_case() {  # case-name case-script
  [ "${FND_CASE_NAMESPACE:-}" = 1 ] && return 0
  if ! netns_available; then
    skip "$1" "no network namespace can be made here (unshare -n needs root or user namespaces)"
    exit 0
  fi
  wineserver -k >/dev/null 2>&1
  wineserver -w
  FND_CASE_NAMESPACE=1 unshare -n bash -c '
    ip link set lo up || { echo "not ok $1-namespace: the loopback would not come up"; exit 1; }
    wineserver -p >/dev/null 2>&1
    bash "$2"; rc=$?
    wineserver -k >/dev/null 2>&1; wineserver -w
    exit $rc' sh "$1" "$2" &
  local inner=$! rc
  trap 'kill -TERM $inner 2>/dev/null' TERM INT
  wait $inner
  rc=$?
  wait $inner 2>/dev/null  # after a signal: until the inner cleanup has run
  trap - TERM INT
  wineserver -p >/dev/null 2>&1  # the suite's server again, for the cases after this one
  exit $rc
}
