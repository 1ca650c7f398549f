#!/usr/bin/env bash
# Checks that every C++ file of the project is laid out as .clang-format
# says.  Data tables that read better as rows keep their layout between
# "// clang-format off" and "// clang-format on".  To lay a file out:
#   clang-format -i FILE
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
command -v clang-format >/dev/null || { echo "check-format: clang-format is not installed" >&2; exit 1; }
mapfile -t files < <(find src tests bench -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
if clang-format --dry-run -Werror "${files[@]}"; then
  echo "format: ${#files[@]} files laid out as .clang-format says"
else
  echo "check-format: run clang-format -i on the files above" >&2
  exit 1
fi
