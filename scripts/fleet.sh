#!/usr/bin/env bash
# make fleet: starts fndfleet on 127.0.0.1 with the SQLite file build/fleet/fleet.sqlite and
# prints the address and a token the senders use. Ctrl-C stops it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FND_BUILD:-build}
port=${FLEET_PORT:-8750}
bin=$build/host/fndfleet
folder=$build/fleet
mkdir -p "$folder"
db=$folder/fleet.sqlite
token=$("$bin" token add make-fleet --replace --db "$db")
cat <<TEXT
fndfleet: http://127.0.0.1:$port/ (the database: $db)
a token for the senders (make fleet makes a new one each time; fndfleet token add NAME makes more):
    $token
send a report from a PC with
    fndreport.exe --send http://127.0.0.1:$port/ --token $token
or post a report.json with
    curl -H "Authorization: Bearer $token" -H "Content-Type: application/json" --data-binary @report.json http://127.0.0.1:$port/api/reports
TEXT
exec "$bin" --db "$db" --port "$port"
