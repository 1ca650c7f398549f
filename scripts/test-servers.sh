#!/usr/bin/env bash
# Starts and stops the throwaway database servers the tests use.
#
#   scripts/test-servers.sh start BUILD_DIR   start them, write BUILD_DIR/test-servers.env
#   scripts/test-servers.sh stop BUILD_DIR    stop them and remove their files
#
# PostgreSQL: a fresh cluster with trust authentication, listening on
# 127.0.0.1 only, with fsync off; its data lives in a temporary folder that
# stop removes.  Firebird tests use the embedded engine and need no server.
# With CI=true a server that cannot be started fails the run; otherwise the
# tests that need it report themselves as skipped.
set -euo pipefail

action=${1:-}
build=${2:-build}
mkdir -p "$build"
build=$(cd "$build" && pwd)
envfile="$build/test-servers.env"
statefile="$build/test-servers.state"

as_postgres() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

free_port() {
  local port
  for port in $(seq 55432 55499); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

fail() {
  echo "test-servers: $*" >&2
  if [ "${CI:-}" = "true" ]; then
    exit 1
  fi
  echo "test-servers: tests that need this server will be skipped" >&2
}

start_postgres() {
  local bindir
  bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
  if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
    fail "PostgreSQL is not installed (run scripts/install-deps.sh)"
    return 0
  fi
  local dir port
  dir=$(mktemp -d /tmp/dorvane-pg.XXXXXX)
  chmod 755 "$dir"
  if [ "$(id -u)" -eq 0 ]; then chown postgres: "$dir"; fi
  port=$(free_port) || { fail "no free port for PostgreSQL"; return 0; }
  if ! as_postgres "$bindir/initdb" -A trust -U postgres -E UTF8 --locale=C.UTF-8 \
       -D "$dir/data" >"$dir/initdb.log" 2>&1; then
    cat "$dir/initdb.log" >&2
    fail "initdb failed"
    return 0
  fi
  if ! as_postgres "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
       -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
       start >/dev/null; then
    cat "$dir/server.log" >&2 || true
    fail "PostgreSQL did not start"
    return 0
  fi
  as_postgres "$bindir/psql" -h 127.0.0.1 -p "$port" -U postgres -d postgres -q \
    -c "CREATE DATABASE dorvane_test" >/dev/null
  echo "PG_BINDIR=$bindir" >>"$statefile"
  echo "PG_DIR=$dir" >>"$statefile"
  {
    echo "DORVANE_PG_HOST=127.0.0.1"
    echo "DORVANE_PG_PORT=$port"
    echo "DORVANE_PG_USER=postgres"
    echo "DORVANE_PG_DB=dorvane_test"
  } >>"$envfile"
  echo "test-servers: PostgreSQL on 127.0.0.1:$port"
}

stop_all() {
  [ -f "$statefile" ] || return 0
  local PG_BINDIR="" PG_DIR=""
  # shellcheck disable=SC1090
  . "$statefile"
  if [ -n "$PG_DIR" ] && [ -d "$PG_DIR/data" ]; then
    as_postgres "$PG_BINDIR/pg_ctl" -D "$PG_DIR/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$PG_DIR"
  fi
  rm -f "$statefile" "$envfile"
}

case "$action" in
  start)
    stop_all
    : >"$envfile"
    : >"$statefile"
    start_postgres
    ;;
  stop)
    stop_all
    ;;
  *)
    echo "usage: $0 start|stop BUILD_DIR" >&2
    exit 2
    ;;
esac
