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
# SQL over table folders, each statement in its own process against its
# native twin, when the pairwise timer is at hand.
if command -v farm-bench >/dev/null; then
  echo "== sqlover-farm"
  bash "$(dirname "$0")/../bench/sqlover-farm.sh" "$build" || status=1
fi
exit $status
