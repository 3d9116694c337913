#!/usr/bin/env bash
# The network members under Wine, in a network namespace of their own whose only interface is
# its loopback, so that no packet and no name lookup leaves the machine: Ping of 127.0.0.1,
# localhost and a made-up name; UpBandwidth of the loopback build (its upload server is
# 127.0.0.1:2121) with nothing listening, against a server that never answers, an FTP server
# without /temp and two with a writable /temp (throttled to 1 MB/s and 2 MB/s, so that the
# rate stays below the 16-bit ceiling and can be held against what the server read); and the
# upload test of the default build, whose server name does not resolve in here.
source "$(dirname "$0")/../lib.sh"
need_bin net netclient.exe
here=$(cd "$(dirname "$0")" && pwd)
server_py="$here/../net/ftp_server.py"
port=2121  # FND_UPLOAD_PORT of the loopback build (Makefile: win32-loopback)
loopback_dll="$FND_ROOT/$FND_BUILD/win32-loopback/bin/Fennodyne.dll"
default_dll="$FND_BIN/Fennodyne.dll"

if [ "${FND_NET_NAMESPACE:-}" != 1 ]; then
  if ! unshare -n true 2>/dev/null; then
    skip net "no network namespace can be made here (unshare -n needs root or user namespaces)"
    exit 0
  fi
  # Wine's sockets and ICMP echoes are made by the wineserver and its services, so the
  # suite's server is stopped and one started inside the namespace serves this case.
  wineserver -k >/dev/null 2>&1
  wineserver -w
  FND_NET_NAMESPACE=1 unshare -n bash "$0" &
  inner=$!
  trap 'kill -TERM $inner 2>/dev/null' TERM INT
  wait $inner
  rc=$?
  wait $inner 2>/dev/null  # after a signal: until the inner cleanup has run
  trap - TERM INT
  wineserver -p >/dev/null 2>&1  # the suite's server again, for the cases after this one
  exit $rc
fi

# --- inside the namespace ------------------------------------------------------------------
server_pid=""
stop_server() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
    server_pid=""
  fi
}
cleanup() {
  stop_server
  wineserver -k >/dev/null 2>&1
  wineserver -w
}
trap cleanup EXIT
trap 'exit 143' TERM INT

if ! ip link set lo up; then
  not_ok net-namespace "the loopback would not come up"
  exit 1
fi
links=$(ip -o link show | awk -F': ' '{ print $2 }' | tr '\n' ' ')
if [ "$links" != "lo " ]; then
  not_ok net-namespace "the namespace has more than its loopback: $links"
  exit 1
fi
ok net-namespace

tmp=$FND_WINE_TMP/net
rm -rf "$tmp"
mkdir -p "$tmp"
wineserver -p

netclient() {  # dll step...
  local dll=$1
  shift
  timeout -k 5 90 wine "$FND_TESTBIN/netclient.exe" "$(winpath "$dll")" "$@" </dev/null 2>>"$tmp/netclient.stderr" |
    tr -d '\r'
}
value() {  # output name
  sed -n "s/^$(sed 's/[][\\.*^$]/\\&/g' <<<"$2")=//p" <<<"$1" | head -n 1
}
# start_server <log> <arguments of ftp_server.py>: true once it listens.
start_server() {
  local log=$1
  shift
  /usr/bin/python3 "$server_py" "$@" >"$log.out" 2>"$log" &
  server_pid=$!
  for _ in $(seq 100); do
    grep -q '^ready' "$log.out" 2>/dev/null && return 0
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  return 1
}

# --- Ping ------------------------------------------------------------------------------------
out=$(netclient "$default_dll" Ping=127.0.0.1 Ping=localhost Ping=nonexistent.invalid)
for site in 127.0.0.1 localhost; do
  r=$(value "$out" "Ping($site)")
  if [[ "$r" =~ ^[0-9]+$ ]]; then ok "net-Ping-$site ($r ms)"; else not_ok "net-Ping-$site" "'$r'"; fi
done
r=$(value "$out" "Ping(nonexistent.invalid)")
case "$r" in
  -3 | -4) ok "net-Ping-unknown-name ($r)" ;;
  *) not_ok net-Ping-unknown-name "'$r', expected -3 or -4" ;;
esac

# --- the report: the network tests only when asked for -------------------------------------
report() {  # dir args...: fndreport with its trace; the JSON is checked by the caller
  local dir=$1
  shift
  mkdir -p "$dir"
  (cd "$dir" && FNDREPORT_TRACE=1 timeout -k 5 120 wine "$FND_BIN/fndreport.exe" "$@" </dev/null \
    >stdout.txt 2>stderr.txt)
  echo $? >"$dir/rc"
  tr -d '\r' <"$dir/stderr.txt" >"$dir/stderr"
}
report_check() {  # name dir python-body (sees d, calls and fail)
  local why
  if why=$(/usr/bin/python3 - "$2/report.json" "$2/stderr" "$(cat "$2/rc")" <<PY
import json, re, sys
def fail(why):
    print(why)
    sys.exit(1)
if sys.argv[3] != "0": fail("exit code %s" % sys.argv[3])
d = json.load(open(sys.argv[1], encoding="utf-8"))
calls = set(re.findall(r"^call (\w+) ", open(sys.argv[2], encoding="utf-8", errors="replace").read(), re.M))
b = d["classes"]["sys"]["benchmarks"]
$3
PY
  ); then ok "$1${why:+ ($why)}"; else not_ok "$1" "$why"; fi
}
if [ -f "$FND_BIN/fndreport.exe" ]; then
  report "$tmp/report-plain" --yes --only sys
  report_check net-report-plain-runs-neither "$tmp/report-plain" '
if calls & {"Ping", "UpBandwidth"}: fail("called: %s" % sorted(calls & {"Ping", "UpBandwidth"}))
if "BIOS" not in calls: fail("no trace of the calls")
for member, option in (("UpBandwidth", "--upload"), ("Ping", "--ping")):
    r = b[member]["result"]
    if r["status"] != "skipped" or option not in r.get("reason", "") or "seconds" in b[member]:
        fail("%s: %r" % (member, b[member]))
'
  report "$tmp/report-asked" --yes --only sys --upload --ping 127.0.0.1
  report_check net-report-runs-both-when-asked "$tmp/report-asked" '
if not {"Ping", "UpBandwidth"} <= calls: fail("called: %s" % sorted(calls & {"Ping", "UpBandwidth"}))
if not d["options"].get("upload") or d["options"].get("ping") != "127.0.0.1": fail("options %r" % d["options"])
up, ping = b["UpBandwidth"]["result"], b["Ping"]["result"]
# The default build asks for its upload server by name, which does not resolve in here.
if up.get("status") != "ok" or up.get("value") != -7: fail("UpBandwidth %r" % up)
if ping.get("status") != "ok" or not ping.get("value", -1) >= 0: fail("Ping %r" % ping)
print("Ping %s ms" % ping["value"])
'
else
  not_ok net-report "$FND_BIN/fndreport.exe is missing (make win32)"
fi

# --- UpBandwidth of the default build: its server's name does not resolve here ---------------
check net-UpBandwidth-default-unresolved -7 "$(value "$(netclient "$default_dll" UpBandwidth)" UpBandwidth)"

# --- UpBandwidth of the loopback build --------------------------------------------------------
if [ ! -f "$loopback_dll" ]; then
  not_ok net-UpBandwidth "$loopback_dll is missing (make win32-loopback)"
  exit 0
fi

check net-UpBandwidth-nothing-listening -7 "$(value "$(netclient "$loopback_dll" UpBandwidth)" UpBandwidth)"

if start_server "$tmp/silent.log" --silent "$port"; then
  start=$SECONDS
  r=$(value "$(netclient "$loopback_dll" UpBandwidth)" UpBandwidth)
  took=$((SECONDS - start))
  stop_server
  check net-UpBandwidth-no-answer -2 "$r"
  if [ "$took" -ge 7 ] && [ "$took" -le 30 ]; then ok "net-UpBandwidth-no-answer-gives-up (${took} s)"; else
    not_ok net-UpBandwidth-no-answer-gives-up "took ${took} s, expected about 8"
  fi
else
  not_ok net-UpBandwidth-no-answer "the silent server did not start: $(tail -n 3 "$tmp/silent.log")"
fi

mkdir -p "$tmp/bare"
if start_server "$tmp/bare.log" "$tmp/bare" "$port"; then
  r=$(value "$(netclient "$loopback_dll" UpBandwidth)" UpBandwidth)
  stop_server
  check net-UpBandwidth-no-temp -3 "$r"
else
  not_ok net-UpBandwidth-no-temp "the FTP server did not start: $(tail -n 3 "$tmp/bare.log")"
fi

# upload_case <label> <bytes per second>: the rate against a server that reads that fast; the
# test's span ends when the server has everything (the close of the remote file returns on its
# transfer-complete reply), so the rate is the server's own within 15 %.
upload_case() {
  local label=$1 limit=$2 root="$tmp/root-$1" r why
  mkdir -p "$root/temp"
  if ! start_server "$root.log" "$root" "$port" "$limit"; then
    not_ok "net-UpBandwidth-rate-$label" "the FTP server did not start: $(tail -n 3 "$root.log")"
    return
  fi
  r=$(value "$(netclient "$loopback_dll" UpBandwidth)" UpBandwidth)
  stop_server
  if [[ "$r" =~ ^[0-9]+$ ]] && [ "$r" -gt 0 ]; then ok "net-UpBandwidth-rate-$label ($r kbit/s)"; else
    not_ok "net-UpBandwidth-rate-$label" "'$r'"
  fi
  left=$(ls -A "$root/temp")
  if [ -z "$left" ]; then ok "net-UpBandwidth-no-file-left-$label"; else not_ok "net-UpBandwidth-no-file-left-$label" "$left"; fi
  # The server's record: one file of whole bursts under a name of two hex draws, deleted after
  # the upload completed; the rate within 15 % of what the server read in its own time.
  if why=$(/usr/bin/python3 - "$root.log" "$r" "$limit" 2>&1 <<'PY'
import re, sys
log = open(sys.argv[1], encoding="utf-8", errors="replace").read()
rate = int(sys.argv[2]) if re.fullmatch(r"-?\d+", sys.argv[2]) else None
limit = int(sys.argv[3])
stores = re.findall(r"STOR (\S+) completed=(\d) bytes=(\d+) seconds=([\d.]+)", log)
if len(stores) != 1: sys.exit("%d uploads in the server's log" % len(stores))
path, completed, size, seconds = stores[0][0], stores[0][1], int(stores[0][2]), float(stores[0][3])
name = path.rsplit("/", 1)[-1]
if not re.fullmatch(r"[0-9a-f]{2,8}\.tmp", name) or "/temp/" not in path: sys.exit("file %s" % path)
if completed != "1": sys.exit("the upload did not complete before the delete")
if size == 0 or size % (50 * 1024): sys.exit("%d bytes: not whole bursts of 50 blocks" % size)
if not re.search(r"DELE %s 250" % re.escape(path), log): sys.exit("%s was not deleted" % path)
read = size / 1024 * 8 / seconds  # kilobits of 1024 bits per second, as the test counts
if rate is None or abs(rate - read) > 0.15 * read:
    sys.exit("rate %s, the server read %.0f kbit/s (%d KB in %.2f s, limit %.0f kbit/s)"
             % (rate, read, size // 1024, seconds, limit / 128))
print("the server read %.0f kbit/s: %d KB in %.1f s" % (read, size // 1024, seconds))
PY
  ); then ok "net-UpBandwidth-server-record-$label ($why)"; else not_ok "net-UpBandwidth-server-record-$label" "$why"; fi
}
# 1 MB/s and 2 MB/s: rates below the 16-bit ceiling. The loopback's socket buffers grow to hold
# 6 to 16 MB, which the server must read before it replies; WinINet waits 30 s for that reply,
# so slower servers are not held to the rate here (at 512 KB/s the close gave up once).
upload_case 1MBps 1048576
upload_case 2MBps 2097152
