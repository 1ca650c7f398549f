#!/usr/bin/env bash
# A filtered record count through the engine against the same count in the
# tools a user would otherwise reach for, each run timed as a whole process
# by hyperfine; the ratio is of the two medians (target 1.5):
#  1. a dBASE table and  2. a Paradox table, opened with the filter
#     NAME = 'Client 12*' AND AMOUNT >= -100 AND AMOUNT <= 100 (a text
#     prefix and a numeric range) and counted, against the sqlite3 shell's
#     SELECT count(*) ... WHERE of the same rows in a SQLite table;
#  3. the same filter on a PostgreSQL table, which the server evaluates,
#     against psql running SELECT count(*) ... WHERE there.
# The tables have 1,000,000 rows: an integer, text of varying length, a
# number with two decimals, a small integer, a date and a logical field
# (bench/filtercount makes them and opens the tables).
#   bash bench/filter-pairs.sh [BUILD]   (DORVANE_BENCH_ROWS for fewer rows,
#                                         RUNS for other than 10 runs each)
# The PostgreSQL server is the one DORVANE_PG_HOST, _PORT, _USER name, or
# else one scripts/test-servers.sh starts for the run; the benchmark works
# in a database of its own there and drops it at the end.
set -euo pipefail
build=${1:-build}
runs=${RUNS:-10}
rows=${DORVANE_BENCH_ROWS:-1000000}
here=$(cd "$(dirname "$0")" && pwd)
tool="$build/bench/filtercount"
pgdb=dorvane_filter_bench
tools="hyperfine sqlite3 psql"
# shellcheck source=bench/pgbench-setup.sh
. "$here/pgbench-setup.sh"

echo "Writing $rows rows as dBASE and Paradox tables, SQLite and PostgreSQL..." >&2
"$tool" make "$dir" "$rows"
sqlite="$dir/t.sqlite"
sqlite3 "$sqlite" 'CREATE TABLE T (ID INTEGER, NAME VARCHAR(40), AMOUNT NUMERIC(12,2), QTY SMALLINT, DAY DATE, PAID BOOLEAN)'
sqlite3 "$sqlite" ".import --csv $dir/t.csv T"
pg -d postgres -c "DROP DATABASE IF EXISTS $pgdb WITH (FORCE)" -c "CREATE DATABASE $pgdb" >/dev/null
pg -d "$pgdb" -c 'CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(40), amount NUMERIC(12,2), qty SMALLINT, day DATE, paid BOOLEAN)' \
  -c "\\copy t FROM '$dir/t.csv' CSV" -c 'VACUUM ANALYZE t' >/dev/null

filter="NAME = 'Client 12*' AND AMOUNT >= -100 AND AMOUNT <= 100"
where="AMOUNT >= -100 AND AMOUNT <= 100"
ours() { # database table
  echo "$tool count $1 $2 \"$filter\""
}
sqlite_ref="sqlite3 $sqlite \"SELECT count(*) FROM T WHERE NAME GLOB 'Client 12*' AND $where\""
psql_ref="psql -h $DORVANE_PG_HOST -p $DORVANE_PG_PORT -U $DORVANE_PG_USER -d $pgdb -tA -c \"SELECT count(*) FROM t WHERE name LIKE 'Client 12%' AND $where\""

pair() { # command reference-command: the ratio of their medians
  local csv="$dir/times.csv"
  hyperfine --style none --warmup 2 --runs "$runs" --export-csv "$csv" "$1" "$2" >/dev/null
  # command,mean,stddev,median,...: the first row is the command, the
  # second the reference.
  awk -F, 'NR == 2 { a = $4 } NR == 3 { b = $4 } END { printf "%.2f (%.3f s against %.3f s)", a / b, a, b }' "$csv"
}

status=0
# One line of the table: both sides run once and their counts compared
# before they are timed; a pair that disagrees is reported, not timed.
compare() { # what command reference
  local result="failed" got want
  if got=$(sh -c "$2" 2>"$dir/err") && want=$(sh -c "$3" 2>>"$dir/err") && [ "$got" = "$want" ]; then
    result=$(pair "$2" "$3")
  else
    echo "$1: counted ${got:-nothing} against ${want:-nothing} $(tail -n 3 "$dir/err")" >&2
    status=1
  fi
  printf "%-44s %s\n" "$1" "$result"
}

printf "%-44s %s\n" "filtered count against" "ratio of the medians (target 1.5)"
compare "dBASE table (sqlite3 count ... WHERE)" "$(ours "$dir" T.dbf)" "$sqlite_ref"
compare "Paradox table (sqlite3 count ... WHERE)" "$(ours "$dir" T.db)" "$sqlite_ref"
compare "PostgreSQL table (psql count ... WHERE)" "$(ours PGBENCH t)" "$psql_ref"
exit $status
