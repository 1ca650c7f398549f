#!/usr/bin/env bash
# Runs every test of a built tree: starts the test servers, runs CTest, and
# stops the servers whatever happens.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)

trap 'bash "$here/test-servers.sh" stop "$build"' EXIT
bash "$here/test-servers.sh" start "$build"
set -a
# shellcheck disable=SC1091
. "$build/test-servers.env"
set +a

ctest --test-dir "$build" --output-on-failure --timeout 900 -j "$(nproc)"
