# Sourced by the paired benchmark scripts that time dorvane-cli beside a
# shell tool: checks the tools they name, makes the scratch folder $dir
# (removed when the script ends), and keeps the program's alias catalog and
# data folder out of the user's own.
#   Before sourcing: tools (a list).
for t in $tools; do
  command -v "$t" >/dev/null ||
    { echo "$t is not installed (scripts/run-benchmarks.sh installs it)" >&2; exit 1; }
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export DORVANE_ALIASES="$dir/aliases.conf"
: >"$DORVANE_ALIASES"
export XDG_DATA_HOME="$dir/data"
