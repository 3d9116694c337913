#!/usr/bin/env bash
# Reports sent from the Wine prefix to fndfleet (the host build's fleet server) on 127.0.0.1, in
# a network namespace of their own with only its loopback, the server and a wineserver inside:
# the report program's sender (fleetsend.exe: tools/fndreport/send.cpp) stores a report, sends
# it again (stored once), is refused with a bad token (exit 5) and finds no server on a free
# port (exit 6); then fndreport.exe --send itself, once the report program has the option.
source "$(dirname "$0")/../lib.sh"
need_bin fleet fleetsend.exe
fleet="$FND_ROOT/$FND_BUILD/host/fndfleet"
sample="$FND_ROOT/tests/fleet/report.json"
port=8750

if [ "${FND_FLEET_NAMESPACE:-}" != 1 ]; then
  if [ ! -x "$fleet" ]; then
    not_ok fleet "$fleet is missing (make host)"
    exit 1
  fi
  if ! unshare -n true 2>/dev/null; then
    not_ok fleet "no network namespace can be made here (unshare -n)"
    exit 1
  fi
  # Wine's sockets are the wineserver's: one inside the namespace serves this case.
  wineserver -k >/dev/null 2>&1
  wineserver -w
  FND_FLEET_NAMESPACE=1 unshare -n bash "$0" &
  inner=$!
  trap 'kill -TERM $inner 2>/dev/null' TERM INT
  wait $inner
  rc=$?
  wait $inner 2>/dev/null
  trap - TERM INT
  wineserver -p >/dev/null 2>&1
  exit $rc
fi

# --- inside the namespace ------------------------------------------------------------------
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
  fi
  wineserver -k >/dev/null 2>&1
  wineserver -w
}
trap cleanup EXIT
trap 'exit 143' TERM INT
if ! ip link set lo up; then
  not_ok fleet-namespace "the loopback would not come up"
  exit 1
fi

tmp=$FND_WINE_TMP/fleet
rm -rf "$tmp"
mkdir -p "$tmp"
db=$tmp/fleet.sqlite
token=$("$fleet" token add wine --db "$db") || { not_ok fleet-token "fndfleet token add failed"; exit 1; }
"$fleet" --db "$db" --port $port >"$tmp/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do
  grep -q '^fndfleet: serving' "$tmp/server.log" && break
  sleep 0.1
done
if ! grep -q '^fndfleet: serving' "$tmp/server.log"; then
  not_ok fleet-server "fndfleet did not start: $(tail -n 2 "$tmp/server.log" | tr '\n' ' ')"
  exit 1
fi
wineserver -p
url="http://127.0.0.1:$port/"
reports() { sqlite_count reports; }
sqlite_count() {  # table
  /usr/bin/python3 -c 'import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute("SELECT COUNT(*) FROM " + sys.argv[2]).fetchone()[0])' "$db" "$1"
}

cp "$sample" "$tmp/report.json"
send() {  # token file
  timeout -k 5 90 wine "$FND_TESTBIN/fleetsend.exe" "$url" "$1" "$(winpath "$2")" </dev/null >/dev/null 2>"$tmp/send.stderr"
}
send "$token" "$tmp/report.json"
rc=$?
check fleet-send-stored "0 1" "$rc $(reports)"
grep -q 'stored' "$tmp/send.stderr" && ok fleet-send-says-stored || not_ok fleet-send-says-stored "$(tr -d '\r' <"$tmp/send.stderr")"
send "$token" "$tmp/report.json"
rc=$?
check fleet-send-again-stored-once "0 1" "$rc $(reports)"
send "fnd_not_a_token" "$tmp/report.json"
rc=$?
check fleet-send-bad-token "5 1" "$rc $(reports)"
grep -q 'refused the report (HTTP 401' "$tmp/send.stderr" && ok fleet-send-bad-token-message ||
  not_ok fleet-send-bad-token-message "$(tr -d '\r' <"$tmp/send.stderr")"
[ -s "$tmp/report.json" ] && ok fleet-send-keeps-report || not_ok fleet-send-keeps-report "report.json is gone"
url="http://127.0.0.1:$((port + 1))/" send "$token" "$tmp/report.json"
rc=$?
check fleet-send-unreachable 6 "$rc"
grep -q 'cannot be reached' "$tmp/send.stderr" && ok fleet-send-unreachable-message ||
  not_ok fleet-send-unreachable-message "$(tr -d '\r' <"$tmp/send.stderr")"

# The report program itself.
out=$tmp/run
mkdir -p "$out"
(cd "$out" && timeout -k 5 240 wine "$FND_BIN/fndreport.exe" --yes --quick --send "$url" --token "$token" \
  </dev/null >stdout.txt 2>stderr.txt)
rc=$?
check fleet-fndreport-send "0 2" "$rc $(reports)"
[ -s "$out/report.json" ] && ok fleet-fndreport-send-keeps-report || not_ok fleet-fndreport-send-keeps-report "no report.json"
(cd "$out" && timeout -k 5 240 wine "$FND_BIN/fndreport.exe" --yes --quick --send "$url" --token "fnd_wrong" \
  </dev/null >stdout2.txt 2>stderr2.txt)
rc=$?
check fleet-fndreport-send-refused "5 2" "$rc $(reports)"
[ -s "$out/report.json" ] && ok fleet-fndreport-refused-keeps-report || not_ok fleet-fndreport-refused-keeps-report "no report.json"
exit 0
