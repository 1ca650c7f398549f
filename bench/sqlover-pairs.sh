#!/usr/bin/env bash
# SQL over table folders against native SQLite: each statement timed as a
# whole process by hyperfine, beside the same statement over the same rows
# in native SQLite tables; the ratio is of the two medians.  Each process
# runs its statement REPEAT times (3 by default): opening the folder and
# its first look at the tables are part of the cost, spread over the runs.
# Then dorvane-cli itself against the sqlite3 shell, one statement per
# process: grouping a dBASE table by a numeric (N) field, and reading every
# row of a SQLite file with sql and with dump.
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

pair() { # command reference-command: the ratio of their medians
  local csv="$dir/times.csv"
  hyperfine --style none --warmup 1 --runs "$runs" --export-csv "$csv" "$1" "$2" >/dev/null
  # command,mean,stddev,median,...: the first row is the command, the
  # second the reference.
  awk -F, 'NR == 2 { a = $4 } NR == 3 { b = $4 } END { printf "%.2f", a / b }' "$csv"
}

ratio() { # kind case-number
  pair "$bench run $dir $1 $2 $repeat" "$bench run $dir native $2 $repeat"
}

printf "%-32s %9s %9s %7s\n" statement "dBASE x" "Paradox x" target
n=0
while IFS=$'\t' read -r what target; do
  printf "%-32s %9s %9s %6sx\n" "$what" "$(ratio dbase $n)" "$(ratio paradox $n)" "$target"
  n=$((n + 1))
done < <("$bench" cases)

command -v sqlite3 >/dev/null || { echo "the sqlite3 shell is not installed (apt-get install sqlite3)" >&2; exit 1; }
cli="$build/bin/dorvane-cli"
# The program's alias catalog stays out of the user's own.
export DORVANE_ALIASES="$dir/aliases.conf"
native="$dir/native.sqlite"
grouped='SELECT REGION, count(*), sum(AMOUNT) FROM'
echo
printf "%-32s %9s %7s\n" "dorvane-cli against sqlite3" ratio target
printf "%-32s %9s %6sx\n" "GROUP BY a numeric (N) field" \
  "$(pair "$cli sql $dir '$grouped \"SALES.DBF\" GROUP BY REGION'" \
          "sqlite3 $native '$grouped SALES GROUP BY REGION'")" 1.3
printf "%-32s %9s %6sx\n" "sql: SELECT * of a SQLite file" \
  "$(pair "$cli sql $native 'SELECT * FROM SALES'" "sqlite3 $native 'SELECT * FROM SALES'")" 1.0
printf "%-32s %9s %6sx\n" "dump of the same table" \
  "$(pair "$cli dump $native SALES" "sqlite3 $native 'SELECT * FROM SALES'")" 1.0
