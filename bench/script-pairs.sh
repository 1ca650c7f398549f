#!/usr/bin/env bash
# bench_script: dorvane-cli script running a 10,000-statement SQL file
# (CREATE TABLE, BEGIN, INSERTs whose text holds ";" and doubled quotes,
# COMMIT) into a fresh SQLite database, against the sqlite3 shell reading
# the same file (sqlite3 FILE < script.sql), each run timed as a whole
# process by hyperfine from a fresh database (--prepare); the ratio is of
# the two medians (target 1.5).
#   bash bench/script-pairs.sh [BUILD]   (RUNS for other than 11 runs)
set -euo pipefail
build=${1:-build}
runs=${RUNS:-11}
cli="$build/bin/dorvane-cli"
tools="hyperfine sqlite3 awk"
# shellcheck source=bench/pairs-setup.sh
. "$(dirname "$0")/pairs-setup.sh"
export LC_ALL=C

statements=10000
inserts=$((statements - 3))
script="$dir/script.sql"
awk -v n="$inserts" 'BEGIN {
  print "CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(40), NOTE TEXT);"
  print "BEGIN;"
  for (i = 1; i <= n; i++)
    printf "INSERT INTO T VALUES (%d, '\''name %d; it'\'''\''s'\'', '\''a;b'\'''\''c %d'\'');\n", i, i, i * 7
  print "COMMIT;"
}' >"$script"

sqlite="$dir/t.sqlite"
# A database file the program opens as SQLite: the shell writes its header.
prepare="rm -f $sqlite && sqlite3 $sqlite 'PRAGMA user_version = 1'"
count="sqlite3 $sqlite 'SELECT count(*) FROM T'"

# Each side once, untimed, with its rows counted: a side that fails or
# loses rows is reported as such rather than timed.
check() { # name command
  local got
  if ! sh -c "$prepare && $2" >"$dir/check.out" 2>&1; then
    echo "$1 failed: $(tail -n 3 "$dir/check.out")" >&2
    return 1
  fi
  got=$(sh -c "$count")
  if [ "$got" != "$inserts" ]; then
    echo "$1 wrote $got rows of $inserts" >&2
    return 1
  fi
}

ours="$cli script $sqlite $script"
reference="sqlite3 $sqlite < $script"
printf "%-48s %s\n" "dorvane-cli script against" "ratio of the medians (target 1.5)"
status=0
result="failed"
if check "dorvane-cli script" "$ours" && check "the reference" "$reference"; then
  csv="$dir/times.csv"
  hyperfine --style none --warmup 1 --runs "$runs" --export-csv "$csv" --prepare "$prepare" \
    "$ours" "$reference" >/dev/null 2>&1
  result=$(awk -F, 'NR == 2 { a = $4 } NR == 3 { b = $4 } END { printf "%.2f (%.3f s against %.3f s)", a / b, a, b }' "$csv")
else
  status=1
fi
printf "%-48s %s\n" "$statements statements into SQLite (sqlite3 < FILE)" "$result"
exit $status
