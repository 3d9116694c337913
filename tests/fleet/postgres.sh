# A throwaway PostgreSQL cluster for the fleet's tests and benchmark: source it, then
#   pg_start     makes the cluster in a temporary folder and starts it on a Unix socket there
#                (no TCP port at all); sets FND_FLEET_PG to its libpq connection string
#   pg_stop      stops it and removes the folder (pg_start sets this as the EXIT trap)
# PostgreSQL refuses to run as root: as root the cluster belongs to nobody.

pg_bin() {
  local d
  for d in /usr/lib/postgresql/*/bin; do
    [ -x "$d/initdb" ] && { echo "$d"; return 0; }
  done
  command -v initdb >/dev/null && { dirname "$(command -v initdb)"; return 0; }
  return 1
}

# From the cluster's own folder: the caller's may be one that nobody cannot enter.
pg_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    (cd "$FND_PG_DIR" && runuser -u nobody -- "$@" </dev/null)
  else
    (cd "$FND_PG_DIR" && "$@" </dev/null)
  fi
}

pg_start() {
  local bin
  bin=$(pg_bin) || { echo "PostgreSQL is not installed (scripts/install-deps.sh installs postgresql)" >&2; return 1; }
  # As root, under /tmp, which nobody can reach whatever TMPDIR says.
  if [ "$(id -u)" -eq 0 ]; then FND_PG_DIR=$(mktemp -d /tmp/fndfleet-pg.XXXXXX); else FND_PG_DIR=$(mktemp -d); fi
  [ "$(id -u)" -eq 0 ] && chown nobody "$FND_PG_DIR"
  chmod 700 "$FND_PG_DIR"
  trap pg_stop EXIT
  if ! pg_as_owner "$bin/initdb" -D "$FND_PG_DIR/data" -U fleet -A trust -E UTF8 --locale=C >"$FND_PG_DIR/initdb.log" 2>&1; then
    echo "initdb failed:" >&2; tail -n 20 "$FND_PG_DIR/initdb.log" >&2; return 1
  fi
  if ! pg_as_owner "$bin/pg_ctl" -D "$FND_PG_DIR/data" -l "$FND_PG_DIR/server.log" -w -t 60 \
      -o "-k $FND_PG_DIR -c listen_addresses='' -c max_connections=200 -c fsync=off" start >/dev/null; then
    echo "the PostgreSQL server did not start:" >&2; tail -n 20 "$FND_PG_DIR/server.log" >&2; return 1
  fi
  FND_PG_BIN=$bin
  export FND_FLEET_PG="host=$FND_PG_DIR port=5432 dbname=postgres user=fleet"
}

pg_stop() {
  [ -n "${FND_PG_DIR:-}" ] || return 0
  if [ -f "$FND_PG_DIR/data/postmaster.pid" ]; then
    pg_as_owner "$FND_PG_BIN/pg_ctl" -D "$FND_PG_DIR/data" -m fast -w stop >/dev/null 2>&1
  fi
  rm -rf "$FND_PG_DIR"
  FND_PG_DIR=
}
