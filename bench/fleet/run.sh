#!/usr/bin/env bash
# The fleet server's benchmark (build/host/fnd_fleet_bench) on SQLite and on a throwaway
# PostgreSQL server, in a network namespace with only loopback: posts per second from 16
# clients, and the machine list page of 1,000 PCs. Prints results only.
#   bench/fleet/run.sh [reports]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export FND_ROOT=${FND_ROOT:-$(cd "$here/../.." && pwd)}
export FND_BUILD=${FND_BUILD:-build}
reports=${1:-1000}
bench="$FND_ROOT/$FND_BUILD/host/fnd_fleet_bench"
[ -x "$bench" ] || { echo "fleet: $bench is missing (make host)"; exit 0; }

if [ -z "${FND_FLEET_NAMESPACE:-}" ]; then
  unshare -n true 2>/dev/null || { echo "fleet: no network namespace can be made here (unshare -n)"; exit 0; }
  FND_FLEET_NAMESPACE=1 exec unshare -n bash "$0" "$@" </dev/null
fi
ip link set lo up
scratch=$(mktemp -d)
"$bench" "$scratch/fleet.sqlite" "$reports"
rm -rf "$scratch"
source "$FND_ROOT/tests/fleet/postgres.sh"
if pg_start; then
  "$bench" "pg:$FND_FLEET_PG" "$reports"
  pg_stop
else
  echo "fleet: no PostgreSQL server could be started"
fi
exit 0
