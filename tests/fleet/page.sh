#!/usr/bin/env bash
# The fleet's page in headless Chromium, against fndfleet on 127.0.0.1 (run.sh page FNDFLEET
# runs this inside a network namespace with only loopback): page_check.py posts reports of
# three PCs, one named <script>, and reads the rendered list, history, comparison and findings.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fleet=$1
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  echo "not ok fleet-page: chromium is not installed (scripts/install-deps.sh)"
  exit 1
fi
tmp=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
db=$tmp/fleet.sqlite
token=$("$fleet" token add page --db "$db") || { echo "not ok fleet-page: token add failed"; exit 1; }
"$fleet" --db "$db" --port 8750 >"$tmp/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do
  grep -q '^fndfleet: serving' "$tmp/server.log" && break
  sleep 0.1
done
grep -q '^fndfleet: serving' "$tmp/server.log" || { echo "not ok fleet-page: fndfleet did not start"; cat "$tmp/server.log"; exit 1; }
/usr/bin/python3 "$here/page_check.py" "http://127.0.0.1:8750" "$token" "$here/report.json" "$browser" "$tmp"
