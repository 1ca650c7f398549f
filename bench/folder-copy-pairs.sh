#!/usr/bin/env bash
# dorvane-cli copy into dBASE and Paradox table folders against the sqlite3
# shell's `.import --csv` of the same rows into a SQLite table with a primary
# key, each run timed as a whole process by hyperfine from an empty
# destination (--prepare); the ratio is of the two medians.  The source is a
# dBASE table with a unique index on ID (so a copy keys the new table on
# it): an integer, text of varying length, a number with two decimals, a
# small integer, a date and a logical field.  Each pair runs at 100,000 and
# 1,000,000 rows, so the growth from one to the other shows too:
#  - a new dBASE table (.dbf with its .mdx), and a new Paradox table (.db
#    with its primary index), made by copy --mode copy;
#  - the same rows appended into an existing keyed table (one row in it);
#  - the dBASE table exported to tab-delimited text (dorvane-cli export)
#    against the sqlite3 shell writing the same rows with -separator.
#   bash bench/folder-copy-pairs.sh [BUILD]   (DORVANE_BENCH_ROWS for one
#                                              row count, RUNS for other
#                                              than 3 runs each)
set -euo pipefail
build=${1:-build}
runs=${RUNS:-3}
counts=${DORVANE_BENCH_ROWS:-"100000 1000000"}
cli="$build/bin/dorvane-cli"
tools="hyperfine sqlite3 awk"
# shellcheck source=bench/pairs-setup.sh
. "$(dirname "$0")/pairs-setup.sh"

schema='CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(40), AMOUNT NUMERIC(12,2), QTY INTEGER, DAY DATE, PAID BOOLEAN)'
status=0
target=2

# rows in the destination after a run, or "failed"
count() { "$cli" sql "$1" "SELECT COUNT(*) FROM $2" 2>/dev/null | tail -n 1 || echo failed; }

pair() { # label prepare command reference destination-folder table expected-rows
  local csv="$dir/times.csv" got
  sh -c "$2" && sh -c "$3" >/dev/null 2>&1 || true
  got=$(count "$5" "$6")
  if [ "$got" != "$7" ]; then
    printf "%-52s failed: %s rows of %s\n" "$1" "$got" "$7"
    status=1
    return
  fi
  hyperfine --style none --warmup 1 --runs "$runs" --export-csv "$csv" --prepare "$2" "$3" "$4" \
    >/dev/null
  awk -F, -v label="$1" -v target="$target" 'NR == 2 { a = $4 } NR == 3 { b = $4 }
    END { printf "%-52s %.2f (%.2f s against %.2f s; target %s)\n", label, a / b, a, b, target }' "$csv"
}

printf "%-52s %s\n" "dorvane-cli copy against sqlite3 .import" "ratio of the medians"
for rows in $counts; do
  src="$dir/src$rows"
  mkdir -p "$src"
  echo "Writing a $rows-row dBASE table..." >&2
  "$build/bench/copysource" "$src" "$rows" keyed
  "$cli" dump "$src" T.dbf --format csv >"$src/t.csv"
  db="$dir/t.sqlite"
  reference="sqlite3 $db '.import --csv --skip 1 $src/t.csv T'"
  resetsql="rm -f $db && sqlite3 $db '$schema'"
  dst="$dir/dst"
  for kind in dbf db; do
    name="new dBASE table"
    [ "$kind" = db ] && name="new Paradox table"
    pair "$name, $rows rows" "rm -rf $dst && mkdir $dst && $resetsql" \
      "$cli copy $src T.dbf $dst N.$kind --mode copy" "$reference" "$dst" N "$rows"
  done
  # An existing keyed table holding one row that the copy does not repeat.
  one="$dir/one"
  rm -rf "$one" && mkdir -p "$one"
  "$build/bench/copysource" "$one" 1 keyed
  "$cli" sql "$one" "UPDATE T SET ID = 0" >/dev/null
  map=""
  for f in ID NAME AMOUNT QTY DAY PAID; do map="$map --map $f=$f"; done
  for kind in dbf db; do
    name="existing dBASE table"
    [ "$kind" = db ] && name="existing Paradox table"
    tmpl="$dir/tmpl-$kind"
    rm -rf "$tmpl" && mkdir -p "$tmpl"
    "$cli" copy "$one" T.dbf "$tmpl" N.$kind --mode copy >/dev/null
    pair "$name, $rows rows appended" "rm -rf $dst && cp -r $tmpl $dst && $resetsql" \
      "$cli copy $src T.dbf $dst N.$kind$map" "$reference" "$dst" N "$((rows + 1))"
  done
  # Export: the rows to a text file, against the shell's own output of them.
  exported="$dir/exported.sqlite"
  rm -f "$exported" && sqlite3 "$exported" "$schema" && sqlite3 "$exported" ".import --csv --skip 1 $src/t.csv T"
  target=1
  hyperfine --style none --warmup 1 --runs "$runs" --export-csv "$dir/times.csv" \
    "$cli export $src T.dbf $dir/out.txt" \
    "sqlite3 -separator '	' $exported 'SELECT * FROM T' >$dir/ref.txt" >/dev/null
  if [ "$(wc -l <"$dir/out.txt")" -eq "$rows" ]; then
    awk -F, -v label="export to text, $rows rows" -v target="$target" 'NR == 2 { a = $4 } NR == 3 { b = $4 }
      END { printf "%-52s %.2f (%.2f s against %.2f s; target %s)\n", label, a / b, a, b, target }' \
      "$dir/times.csv"
  else
    printf "%-52s failed: %s lines of %s\n" "export to text, $rows rows" "$(wc -l <"$dir/out.txt")" "$rows"
    status=1
  fi
  target=2
  rm -rf "$src" "$exported"
done
exit $status
