#!/usr/bin/env bash
# Longer races than the test suite runs: two writers incrementing one row
# and writers killed at random moments, over and over.  Usage:
#   scripts/run-stress.sh BUILD [ROUNDS]
set -euo pipefail
build=${1:-build}
rounds=${2:-50}
test="$build/tests/tst_sqlovertransactions"
for ((i = 1; i <= rounds; i++)); do
  if ! "$test" twoProcessesIncrementOneRow killedWriterLosesNothingOfTheOther \
       secondWriterWaitsOrGivesUp > "$build/stress-last.log" 2>&1; then
    echo "stress: round $i failed; see $build/stress-last.log" >&2
    exit 1
  fi
  printf 'stress: round %d of %d passed\r' "$i" "$rounds"
done
echo
echo "stress: $rounds rounds passed"
