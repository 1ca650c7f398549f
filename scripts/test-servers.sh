#!/usr/bin/env bash
# Starts and stops the throwaway database servers the tests use.
#
#   scripts/test-servers.sh start BUILD_DIR   start them, write BUILD_DIR/test-servers.env
#   scripts/test-servers.sh stop BUILD_DIR    stop them and remove their files
#
# PostgreSQL: a fresh cluster with trust authentication, listening on
# 127.0.0.1 only, with fsync off; its data lives in a temporary folder that
# stop removes.  MariaDB: a fresh data folder beside it, also on 127.0.0.1
# only, with a user that logs in over TCP with a password made for the run
# and without waiting for the disk at each commit.  Firebird tests use the
# embedded engine and need no server.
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

# The first port from $1 to $2 that nothing listens on.
free_port() {
  local port
  for port in $(seq "$1" "$2"); do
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
  port=$(free_port 55432 55499) || { fail "no free port for PostgreSQL"; return 0; }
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

# MariaDB refuses to run as root: as root its files belong to, and it runs
# as, the mysql account (root itself where there is no such account).
mariadb_user_args() {
  if [ "$(id -u)" -eq 0 ]; then
    if id mysql >/dev/null 2>&1; then echo "--user=mysql"; else echo "--user=root"; fi
  fi
}

# Whether process $1 is alive (a process that ended but was not yet
# collected by its parent is not).
alive() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != "Z" ]
}

start_mariadb() {
  local installdb server admin client
  installdb=$(command -v mariadb-install-db || command -v mysql_install_db || true)
  # The server lives in /usr/sbin, which is not on every user's PATH.
  server=$(PATH="$PATH:/usr/sbin" command -v mariadbd || PATH="$PATH:/usr/sbin" command -v mysqld || true)
  admin=$(command -v mariadb-admin || command -v mysqladmin || true)
  client=$(command -v mariadb || command -v mysql || true)
  if [ -z "$installdb" ] || [ -z "$server" ] || [ -z "$admin" ] || [ -z "$client" ]; then
    fail "MariaDB is not installed (run scripts/install-deps.sh)"
    return 0
  fi
  local dir port user password
  dir=$(mktemp -d /tmp/dorvane-my.XXXXXX)
  chmod 755 "$dir"
  user=$(mariadb_user_args)
  if [ "$user" = "--user=mysql" ]; then chown mysql: "$dir"; fi
  port=$(free_port 53306 53399) || { rm -rf "$dir"; fail "no free port for MariaDB"; return 0; }
  # Small and careless about the disk: the data is thrown away after the run.
  local tuning=(--innodb-buffer-pool-size=32M --innodb-log-file-size=8M
                --innodb-flush-log-at-trx-commit=0 --innodb-flush-method=nosync
                --innodb-doublewrite=0 --skip-log-bin --skip-name-resolve
                --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci)
  # shellcheck disable=SC2086
  if ! "$installdb" --no-defaults $user --datadir="$dir/data" --skip-test-db \
       --auth-root-authentication-method=normal "${tuning[@]}" >"$dir/install.log" 2>&1; then
    cat "$dir/install.log" >&2
    rm -rf "$dir"
    fail "$(basename "$installdb") failed"
    return 0
  fi
  # Recorded before the start, so that stop finds whatever did start.
  echo "MY_DIR=$dir" >>"$statefile"
  # shellcheck disable=SC2086
  setsid "$server" --no-defaults $user --datadir="$dir/data" --bind-address=127.0.0.1 \
    --port="$port" --socket="$dir/mysqld.sock" --pid-file="$dir/mysqld.pid" \
    --log-error="$dir/server.log" "${tuning[@]}" </dev/null >/dev/null 2>&1 &
  local pid=$! up=false
  echo "MY_PID=$pid" >>"$statefile"
  local root=(--no-defaults --socket="$dir/mysqld.sock" --user=root)
  for _ in $(seq 1 300); do
    if "$admin" "${root[@]}" ping >/dev/null 2>&1; then up=true; break; fi
    alive "$pid" || break
    sleep 0.1
  done
  if ! $up; then
    cat "$dir/server.log" >&2 || true
    fail "MariaDB did not start"
    return 0
  fi
  # The server's own word for its process, should setsid have forked.
  if [ -s "$dir/mysqld.pid" ]; then echo "MY_PID=$(cat "$dir/mysqld.pid")" >>"$statefile"; fi
  password=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
  if ! "$client" "${root[@]}" -e "CREATE DATABASE dorvane_test;
       CREATE USER 'dorvane'@'127.0.0.1' IDENTIFIED BY '$password';
       GRANT ALL PRIVILEGES ON *.* TO 'dorvane'@'127.0.0.1'" >&2; then
    fail "could not make the MariaDB test user"
    return 0
  fi
  {
    echo "DORVANE_MYSQL_HOST=127.0.0.1"
    echo "DORVANE_MYSQL_PORT=$port"
    echo "DORVANE_MYSQL_USER=dorvane"
    echo "DORVANE_MYSQL_PASSWORD=$password"
    echo "DORVANE_MYSQL_DATABASE=dorvane_test"
  } >>"$envfile"
  echo "test-servers: MariaDB on 127.0.0.1:$port"
}

# Whether process $1 is the server of the data folder under $2, so that a
# state file left from before a reboot never stops another process.
serves() {
  tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null | grep -qF -- "--datadir=$2/data "
}

stop_mariadb() {
  local dir=$1 pid=$2
  if [ -n "$pid" ] && alive "$pid" && serves "$pid" "$dir"; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do
      alive "$pid" || break
      sleep 0.1
    done
    if alive "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi
  fi
  rm -rf "$dir"
}

stop_all() {
  [ -f "$statefile" ] || return 0
  local PG_BINDIR="" PG_DIR="" MY_DIR="" MY_PID=""
  # shellcheck disable=SC1090
  . "$statefile"
  if [ -n "$PG_DIR" ] && [ -d "$PG_DIR/data" ]; then
    as_postgres "$PG_BINDIR/pg_ctl" -D "$PG_DIR/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$PG_DIR"
  fi
  if [ -n "$MY_DIR" ]; then
    stop_mariadb "$MY_DIR" "$MY_PID"
  fi
  rm -f "$statefile" "$envfile"
}

case "$action" in
  start)
    stop_all
    : >"$envfile"
    : >"$statefile"
    chmod 600 "$envfile"
    start_postgres
    start_mariadb
    ;;
  stop)
    stop_all
    ;;
  *)
    echo "usage: $0 start|stop BUILD_DIR" >&2
    exit 2
    ;;
esac
