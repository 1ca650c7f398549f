#!/usr/bin/env bash
# SQL over table folders against native SQLite, each statement timed as a
# whole process by farm-bench and run in turn with the same statement over
# the native tables, so that a machine whose speed drifts still gives fair
# ratios (the median of the pairs).  Each process runs its statement
# REPEAT times (3 by default): opening the folder and its first look at
# the tables are part of the cost, spread over the runs.
#   bash bench/sqlover-farm.sh [BUILD]    (DORVANE_BENCH_ROWS for fewer rows)
set -euo pipefail
build=${1:-build}
bench="$build/bench/bench_sqlover"
repeat=${REPEAT:-3}
command -v farm-bench >/dev/null || { echo "farm-bench is not on PATH" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$bench" prepare "$dir"

ratio() { # kind case-number
  farm-bench -n 7 --timeout 900 --vs "$bench run $dir native $2 $repeat" -- \
    "$bench" run "$dir" "$1" "$2" "$repeat" | awk '$1 == "A/B" && $2 == "wall" { print $4 }'
}

printf "%-32s %9s %9s %7s\n" statement "dBASE x" "Paradox x" target
n=0
while IFS=$'\t' read -r what target; do
  printf "%-32s %9s %9s %6sx\n" "$what" "$(ratio dbase $n)" "$(ratio paradox $n)" "$target"
  n=$((n + 1))
done < <("$bench" cases)
