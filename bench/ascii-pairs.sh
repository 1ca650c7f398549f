#!/usr/bin/env bash
# dorvane-cli import of a tab-delimited text file into an empty SQLite table
# with a primary key, against the sqlite3 shell's `.import` (`.mode tabs`) of
# the same file into an identical table, each run timed as a whole process by
# hyperfine from an empty table (--prepare); the ratio is of the two medians.
# The file has an integer, text of 8 to 39 characters, a number with two
# decimals and a date ("5 Mar 2021", the C locale's short date, which the
# layout made from the table reads) on each line, 100 MB of them.
#   bash bench/ascii-pairs.sh [BUILD]   (DORVANE_BENCH_MB for a smaller file,
#                                        DORVANE_BENCH_ROWS for a number of
#                                        lines, RUNS for other than 3 runs)
set -euo pipefail
build=${1:-build}
runs=${RUNS:-3}
megabytes=${DORVANE_BENCH_MB:-100}
rows=${DORVANE_BENCH_ROWS:-0}
cli="$build/bin/dorvane-cli"
tools="hyperfine sqlite3 awk"
# shellcheck source=bench/pairs-setup.sh
. "$(dirname "$0")/pairs-setup.sh"
# The layout takes the C locale's formats whatever the machine's.
export LC_ALL=C

text="$dir/t.tsv"
if [ "$rows" -gt 0 ]; then echo "Writing $rows lines..." >&2; else echo "Writing $megabytes MB..." >&2; fi
awk -v bytes=$((megabytes * 1000000)) -v rows="$rows" 'BEGIN {
  split("Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec", month, " ")
  letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 abcdefghijklmnopq"
  size = 0
  for (i = 1; rows > 0 ? i <= rows : size < bytes; i++) {
    line = sprintf("%d\t%s\t%d.%02d\t%d %s %d", i, substr(letters, 1 + i % 23, 8 + (i * 7919) % 32),
                   (i * 37) % 100000, i % 100, 1 + i % 28, month[1 + i % 12], 1990 + i % 35)
    print line
    size += length(line) + 1
  }
}' >"$text"
lines=$(wc -l <"$text")

sqlite="$dir/t.sqlite"
schema='CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(40), AMOUNT NUMERIC(12,2), DAY DATE)'
prepare="rm -f $sqlite && sqlite3 $sqlite '$schema'"
sh -c "$prepare"
# Columns ended by a tab, one per field, as the table says.
"$cli" layout "$sqlite" T --out "$dir/t.layout"
count="sqlite3 $sqlite 'SELECT count(*) FROM T'"

# Each side once, untimed, with its rows counted: a pair whose dorvane side
# fails or loses rows is reported as such rather than timed.
check() { # name command
  local got
  if ! sh -c "$prepare && $2" >"$dir/check.out" 2>&1; then
    echo "$1 failed: $(tail -n 3 "$dir/check.out")" >&2
    return 1
  fi
  got=$(sh -c "$count")
  if [ "$got" != "$lines" ]; then
    echo "$1 wrote $got rows of $lines" >&2
    return 1
  fi
}

pair() { # command reference-command: the ratio of their medians
  local csv="$dir/times.csv"
  hyperfine --style none --warmup 1 --runs "$runs" --export-csv "$csv" --prepare "$prepare" \
    "$1" "$2" >/dev/null
  # command,mean,stddev,median,...: the first row is the command, the
  # second the reference.
  awk -F, 'NR == 2 { a = $4 } NR == 3 { b = $4 } END { printf "%.2f (%.2f s against %.2f s)", a / b, a, b }' "$csv"
}

ours="$cli import $sqlite T $text --layout $dir/t.layout"
reference="sqlite3 $sqlite '.mode tabs' '.import $text T'"
printf "%-48s %s\n" "dorvane-cli import against" "ratio of the medians (target 1.0)"
status=0
result="failed"
if check "dorvane-cli import" "$ours" && check "the reference" "$reference"; then
  result=$(pair "$ours" "$reference")
else
  status=1
fi
printf "%-48s %s\n" "$lines lines into SQLite (sqlite3 .import)" "$result"
exit $status
