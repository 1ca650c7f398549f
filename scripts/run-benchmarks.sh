#!/usr/bin/env bash
# Runs every benchmark of a built tree, one after the other (they time
# themselves against a reference measured in the same run).  A benchmark
# exits 2 when it ran but missed its target: those are listed at the end,
# and the script fails only when one did not run.
set -euo pipefail
build=${1:-build}
status=0
missed=()
for b in "$build"/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  rc=0
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$b" || rc=$?
  case $rc in
    0) ;;
    2) missed+=("$(basename "$b")") ;;
    *) echo "== $(basename "$b") failed (exit status $rc)" >&2; status=1 ;;
  esac
done
# The pairs below time whole processes with hyperfine; their references
# are pgdbf, the sqlite3 shell and psql.  Each comes from Debian when
# missing.
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
install() {
  command -v "$1" >/dev/null && return 0
  $sudo apt-get install -y -q "$1" >/dev/null 2>&1 ||
    { $sudo apt-get update -q >/dev/null 2>&1 && $sudo apt-get install -y -q "$1" >/dev/null 2>&1; } || true
}
install hyperfine
install pgdbf
install sqlite3
command -v psql >/dev/null || install postgresql-client
# pairs NAME TOOL...: a script of bench/ timed beside its native twin,
# when the tools it needs are there.
pairs() {
  local name=$1 tool
  shift
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "== $name skipped: $tool is missing" >&2
      status=1
      return
    fi
  done
  echo "== $name"
  bash "$(dirname "$0")/../bench/$name.sh" "$build" || status=1
}
# SQL over table folders, each statement in its own process beside its
# native twin; dorvane-cli copy into PostgreSQL and SQLite beside pgdbf and
# the sqlite3 shell; dorvane-cli import of a text file beside the sqlite3
# shell's .import.
pairs sqlover-pairs hyperfine
pairs copy-pairs hyperfine pgdbf
pairs ascii-pairs hyperfine sqlite3
# dorvane-cli copy into new and existing dBASE and Paradox tables beside the
# sqlite3 shell's .import of the same rows, at 100,000 and 1,000,000 rows.
pairs folder-copy-pairs hyperfine sqlite3
# A filtered count of dBASE, Paradox and PostgreSQL tables beside the
# sqlite3 shell's and psql's count of the same rows.
pairs filter-pairs hyperfine sqlite3 psql
# dorvane-cli's start-up (tables, a one-row statement) beside the sqlite3
# shell's, with the peak memory of each.
pairs startup-pairs hyperfine sqlite3
# bench_script: dorvane-cli script of a 10,000-statement file into a fresh
# SQLite database beside the sqlite3 shell reading the same file.
pairs script-pairs hyperfine sqlite3
if [ ${#missed[@]} -gt 0 ]; then
  echo "== over their targets: ${missed[*]}"
fi
exit $status
