#!/usr/bin/env bash
# Prepares the demo databases the first alias catalog points at, once:
# an existing demo folder is left as it is.
set -euo pipefail
build=${1:-build}
cli="$build/bin/dorvane-cli"
data=${XDG_DATA_HOME:-$HOME/.local/share}/Harnwick/demo
if "$cli" --help 2>/dev/null | grep -q '^  demo '; then
  if [ ! -d "$data" ]; then
    "$cli" demo "$data"
  fi
fi
