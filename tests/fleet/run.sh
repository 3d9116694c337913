#!/usr/bin/env bash
# The fleet server's tests on one database, inside a network namespace of their own with only
# loopback (the servers they start listen on 127.0.0.1 there):
#   tests/fleet/run.sh sqlite BINARY       the cases on SQLite files
#   tests/fleet/run.sh postgresql BINARY   the same cases on a throwaway PostgreSQL server
#   tests/fleet/run.sh page FNDFLEET       the page in headless Chromium (page.sh)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
backend=$1
binary=$2

if [ -z "${FND_FLEET_NAMESPACE:-}" ]; then
  if ! unshare -n true 2>/dev/null; then
    echo "no network namespace can be made here (unshare -n needs root or user namespaces)"
    exit 1
  fi
  FND_FLEET_NAMESPACE=1 exec unshare -n bash "$0" "$@" </dev/null
fi
ip link set lo up || { echo "cannot bring lo up in the namespace"; exit 1; }
# The cases' SQLite files go into a folder of this run, removed at the end.
scratch=$(mktemp -d)
export TMPDIR=$scratch
trap 'rm -rf "$scratch"' EXIT

case "$backend" in
  sqlite)
    "$binary" --gtest_filter='*/sqlite:FleetReport.*' ;;
  postgresql)
    source "$here/postgres.sh"
    pg_start || exit 1
    "$binary" --gtest_filter='*/postgresql'
    rc=$?
    pg_stop
    rm -rf "$scratch"
    exit $rc ;;
  page)
    bash "$here/page.sh" "$binary" ;;
  *)
    echo "usage: run.sh sqlite|postgresql BINARY | page FNDFLEET"; exit 2 ;;
esac
