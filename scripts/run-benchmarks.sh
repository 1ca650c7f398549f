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
# SQL over table folders, each statement in its own process beside its
# native twin, timed by hyperfine (installed from Debian when missing).
if ! command -v hyperfine >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get install -y -q hyperfine >/dev/null 2>&1 ||
    { $sudo apt-get update -q >/dev/null 2>&1 && $sudo apt-get install -y -q hyperfine >/dev/null 2>&1; } || true
fi
if command -v hyperfine >/dev/null; then
  echo "== sqlover-pairs"
  bash "$(dirname "$0")/../bench/sqlover-pairs.sh" "$build" || status=1
else
  echo "== sqlover-pairs skipped: hyperfine could not be installed" >&2
  status=1
fi
exit $status
