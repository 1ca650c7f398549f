#!/usr/bin/env bash
# Runs every benchmark of a built tree, one after the other (they time
# themselves against a reference measured in the same run).
set -euo pipefail
build=${1:-build}
status=0
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$b" || status=1
done
# The pairs below time whole processes with hyperfine; the copy pair's
# reference is pgdbf.  Each comes from Debian when missing.
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
install() {
  command -v "$1" >/dev/null && return 0
  $sudo apt-get install -y -q "$1" >/dev/null 2>&1 ||
    { $sudo apt-get update -q >/dev/null 2>&1 && $sudo apt-get install -y -q "$1" >/dev/null 2>&1; } || true
}
install hyperfine
install pgdbf
# SQL over table folders, each statement in its own process beside its
# native twin.
if command -v hyperfine >/dev/null; then
  echo "== sqlover-pairs"
  bash "$(dirname "$0")/../bench/sqlover-pairs.sh" "$build" || status=1
else
  echo "== sqlover-pairs skipped: hyperfine could not be installed" >&2
  status=1
fi
# dorvane-cli copy into PostgreSQL and SQLite beside pgdbf and the sqlite3
# shell.
if command -v hyperfine >/dev/null && command -v pgdbf >/dev/null; then
  echo "== copy-pairs"
  bash "$(dirname "$0")/../bench/copy-pairs.sh" "$build" || status=1
else
  echo "== copy-pairs skipped: hyperfine or pgdbf could not be installed" >&2
  status=1
fi
# dorvane-cli import of a text file beside the sqlite3 shell's .import.
if command -v hyperfine >/dev/null && command -v sqlite3 >/dev/null; then
  echo "== ascii-pairs"
  bash "$(dirname "$0")/../bench/ascii-pairs.sh" "$build" || status=1
else
  echo "== ascii-pairs skipped: hyperfine or sqlite3 is missing" >&2
  status=1
fi
exit $status
