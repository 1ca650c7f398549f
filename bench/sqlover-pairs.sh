#!/usr/bin/env bash
# SQL over table folders against native SQLite: each statement timed as a
# whole process by hyperfine, beside the same statement over the same rows
# in native SQLite tables; the ratio is of the two medians.  Each process
# runs its statement REPEAT times (3 by default): opening the folder and
# its first look at the tables are part of the cost, spread over the runs.
#   bash bench/sqlover-pairs.sh [BUILD]    (DORVANE_BENCH_ROWS for fewer rows,
#                                           RUNS for other than 7 runs each)
set -euo pipefail
build=${1:-build}
bench="$build/bench/bench_sqlover"
repeat=${REPEAT:-3}
runs=${RUNS:-7}
command -v hyperfine >/dev/null || { echo "hyperfine is not installed (apt-get install hyperfine)" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$bench" prepare "$dir"

ratio() { # kind case-number
  local csv="$dir/times.csv"
  hyperfine --style none --warmup 1 --runs "$runs" --export-csv "$csv" \
    "$bench run $dir $1 $2 $repeat" "$bench run $dir native $2 $repeat" >/dev/null
  # command,mean,stddev,median,...: the first row over the folder, the
  # second over native SQLite.
  awk -F, 'NR == 2 { a = $4 } NR == 3 { b = $4 } END { printf "%.2f", a / b }' "$csv"
}

printf "%-32s %9s %9s %7s\n" statement "dBASE x" "Paradox x" target
n=0
while IFS=$'\t' read -r what target; do
  printf "%-32s %9s %9s %6sx\n" "$what" "$(ratio dbase $n)" "$(ratio paradox $n)" "$target"
  n=$((n + 1))
done < <("$bench" cases)
