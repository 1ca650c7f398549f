# Sourced by the paired benchmark scripts that time against PostgreSQL:
# checks the tools they name, makes the scratch folder $dir, and reaches a
# PostgreSQL server (the one DORVANE_PG_HOST, _PORT, _USER name, or else one
# scripts/test-servers.sh starts for the run) through pg(); the database
# $pgdb is dropped and the started server stopped when the script ends.  An
# alias catalog of the run's own names the database as PGBENCH.
#   Before sourcing: here (the script's folder), pgdb, tools (a list).
for t in $tools; do
  command -v "$t" >/dev/null ||
    { echo "$t is not installed (scripts/run-benchmarks.sh installs it)" >&2; exit 1; }
done

dir=$(mktemp -d)
servers=""
export PGOPTIONS="-c client_min_messages=warning"
pg() { psql -h "$DORVANE_PG_HOST" -p "$DORVANE_PG_PORT" -U "$DORVANE_PG_USER" -q -v ON_ERROR_STOP=1 "$@"; }
cleanup() {
  if [ -n "${DORVANE_PG_HOST:-}" ]; then
    pg -d postgres -c "DROP DATABASE IF EXISTS $pgdb WITH (FORCE)" >/dev/null 2>&1 || true
  fi
  if [ -n "$servers" ]; then bash "$here/../scripts/test-servers.sh" stop "$servers" || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT

if [ -z "${DORVANE_PG_HOST:-}" ] || [ -z "${DORVANE_PG_PORT:-}" ] || [ -z "${DORVANE_PG_USER:-}" ]; then
  servers="$dir/servers"
  # A missing server is this script's failure, below, not the test servers'.
  CI='' bash "$here/../scripts/test-servers.sh" start "$servers" >&2
  set -a
  # shellcheck disable=SC1091
  . "$servers/test-servers.env"
  set +a
  [ -n "${DORVANE_PG_HOST:-}" ] || { echo "no PostgreSQL server could be started" >&2; exit 1; }
fi
# The program's alias catalog stays out of the user's own.
export DORVANE_ALIASES="$dir/aliases.conf"
printf '[PGBENCH]\nDRIVER=POSTGRESQL\nSERVER NAME=%s:%s\nDATABASE NAME=%s\nUSER NAME=%s\n' \
  "$DORVANE_PG_HOST" "$DORVANE_PG_PORT" "$pgdb" "$DORVANE_PG_USER" >"$DORVANE_ALIASES"
