#!/usr/bin/env bash
# dorvane-cli copy against the tools a user would otherwise reach for, each
# run timed as a whole process by hyperfine; the ratio is of the two medians:
#  1. a dBASE table without indexes copied into a new PostgreSQL table
#     (copy --mode copy --replace) against `pgdbf FILE | psql`;
#  2. the same rows appended into an empty SQLite table with a primary key
#     against the sqlite3 shell's `.import --csv` of them (a CSV written by
#     dorvane-cli dump before timing) into an identical table.
# Every run starts from an empty destination (hyperfine --prepare).  The
# table has 1,000,000 rows: an integer, text of varying length, a number
# with two decimals, a small integer, a date and a logical field.
#   bash bench/copy-pairs.sh [BUILD]    (DORVANE_BENCH_ROWS for fewer rows,
#                                        RUNS for other than 3 runs each)
# The PostgreSQL server is the one DORVANE_PG_HOST, _PORT, _USER name, or
# else one scripts/test-servers.sh starts for the run; the benchmark works
# in a database of its own there and drops it at the end.
set -euo pipefail
build=${1:-build}
runs=${RUNS:-3}
rows=${DORVANE_BENCH_ROWS:-1000000}
here=$(cd "$(dirname "$0")" && pwd)
cli="$build/bin/dorvane-cli"
pgdb=dorvane_copy_bench
tools="hyperfine pgdbf psql sqlite3"
# shellcheck source=bench/pgbench-setup.sh
. "$here/pgbench-setup.sh"
pg -d postgres -c "DROP DATABASE IF EXISTS $pgdb WITH (FORCE)" -c "CREATE DATABASE $pgdb" >/dev/null

echo "Writing a $rows-row dBASE table..." >&2
"$build/bench/copysource" "$dir" "$rows"
"$cli" dump "$dir" T.dbf --format csv >"$dir/t.csv"
psql_cmd="psql -h $DORVANE_PG_HOST -p $DORVANE_PG_PORT -U $DORVANE_PG_USER -d $pgdb -q -v ON_ERROR_STOP=1"
sqlite="$dir/t.sqlite"
schema='CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(40), AMOUNT NUMERIC(12,2), QTY INTEGER, DAY DATE, PAID BOOLEAN)'
# dBASE numbers read as floats, so the fields are paired by hand.
map=""
for f in ID NAME AMOUNT QTY DAY PAID; do map="$map --map $f=$f"; done

# Each side once, untimed, with its rows counted: a pair whose dorvane side
# fails or loses rows is reported as such rather than timed.
check() { # name command count-command
  local got
  if ! sh -c "$2" >"$dir/check.out" 2>&1; then
    echo "$1 failed: $(tail -n 3 "$dir/check.out")" >&2
    return 1
  fi
  got=$(sh -c "$3")
  if [ "$got" != "$rows" ]; then
    echo "$1 wrote $got rows of $rows" >&2
    return 1
  fi
}

pair() { # command reference-command prepare: the ratio of their medians
  local csv="$dir/times.csv"
  hyperfine --style none --warmup 1 --runs "$runs" --export-csv "$csv" --prepare "$3" \
    "$1" "$2" >/dev/null
  # command,mean,stddev,median,...: the first row is the command, the
  # second the reference.
  awk -F, 'NR == 2 { a = $4 } NR == 3 { b = $4 } END { printf "%.2f (%.2f s against %.2f s)", a / b, a, b }' "$csv"
}

status=0
# One line of the table: both sides checked, then timed.
compare() { # what prepare command its-count reference reference-count
  local result="failed"
  if check "dorvane-cli copy" "$2 && $3" "$4" && check "the reference" "$2 && $5" "$6"; then
    result=$(pair "$3" "$5" "$2")
  else
    status=1
  fi
  printf "%-48s %s\n" "$1" "$result"
}

printf "%-48s %s\n" "dorvane-cli copy against" "ratio of the medians"

drop_pg="$psql_cmd -c 'DROP TABLE IF EXISTS t2' -c 'DROP TABLE IF EXISTS t'"
compare "dBASE into a new PostgreSQL table (pgdbf | psql)" "$drop_pg" \
  "$cli copy $dir T.dbf PGBENCH t2 --mode copy --replace" \
  "$psql_cmd -tA -c 'SELECT count(*) FROM t2'" \
  "pgdbf -P $dir/T.dbf | $psql_cmd" "$psql_cmd -tA -c 'SELECT count(*) FROM t'"

count_sqlite="sqlite3 $sqlite 'SELECT count(*) FROM T'"
compare "dBASE appended into SQLite (sqlite3 .import)" \
  "rm -f $sqlite && sqlite3 $sqlite '$schema'" "$cli copy $dir T.dbf $sqlite T$map" \
  "$count_sqlite" "sqlite3 $sqlite '.import --csv --skip 1 $dir/t.csv T'" "$count_sqlite"
exit $status
