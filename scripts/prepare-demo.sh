#!/usr/bin/env bash
# Prepares the demo databases the first alias catalog points at, once:
# a demo folder that holds them already is left as it is, and a failure
# is reported without keeping the program from starting.
set -euo pipefail
build=${1:-build}
cli="$build/bin/dorvane-cli"
data=${XDG_DATA_HOME:-$HOME/.local/share}/Harnwick/demo
if [ ! -e "$data/dorvane_demo.sqlite" ]; then
  "$cli" demo "$data" || echo "prepare-demo: the demo databases could not be written to $data" >&2
fi
