#!/usr/bin/env bash
# dorvane-cli's start-up: `tables` of the demo folder (dBASE and Paradox
# tables) and of its SQLite copy, and `sql` of a one-row statement on that
# copy, each against the sqlite3 shell's `.tables` and the same statement on
# the same file, timed as whole processes by hyperfine; the ratio is of the
# medians.  The peak memory of each side (/usr/bin/time) is printed too.
#   bash bench/startup-pairs.sh [BUILD]   (RUNS for other than 50 runs)
set -euo pipefail
build=${1:-build}
runs=${RUNS:-50}
cli="$build/bin/dorvane-cli"
tools="hyperfine sqlite3 awk"
# shellcheck source=bench/pairs-setup.sh
. "$(dirname "$0")/pairs-setup.sh"
[ -x /usr/bin/time ] || { echo "/usr/bin/time is not installed" >&2; exit 1; }

demo="$dir/demo"
"$cli" demo "$demo" >/dev/null
sqlite="$demo/dorvane_demo.sqlite"
statement="SELECT COUNT(*) FROM ORDERS"

pair() { # command reference-command: the ratio of their medians
  local csv="$dir/times.csv"
  hyperfine --style none -N --warmup 5 --runs "$runs" --export-csv "$csv" "$1" "$2" >/dev/null
  awk -F, 'NR == 2 { a = $4 } NR == 3 { b = $4 } END {
    printf "%.2f (%.1f ms against %.1f ms)", a / b, a * 1000, b * 1000 }' "$csv"
}
peak() { # command: its peak resident memory in MiB
  /usr/bin/time -f "%M" -o "$dir/peak" sh -c "$1 >/dev/null"
  awk '{ printf "%.1f", $1 / 1024 }' "$dir/peak"
}
row() { # label command reference
  printf "%-44s %-34s %s / %s MiB\n" "$1" "$(pair "$2" "$3")" "$(peak "$2")" "$(peak "$3")"
}

printf "%-44s %-34s %s\n" "dorvane-cli against" "ratio of the medians (target 2.0)" \
  "peak memory, ours / theirs"
row "tables of the demo folder (sqlite3 .tables)" "$cli tables $demo" \
  "sqlite3 $sqlite .tables"
row "tables of the SQLite copy (sqlite3 .tables)" "$cli tables $sqlite" \
  "sqlite3 $sqlite .tables"
row "sql one row on the SQLite copy (sqlite3)" "$cli sql $sqlite '$statement'" \
  "sqlite3 $sqlite '$statement'"
