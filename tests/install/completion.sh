#!/usr/bin/env bash
# The bash completion of dorvane-cli, sourced into this shell and asked
# for candidates as Tab would: commands, options and their values, the
# aliases' tables; with no alias catalog it runs nothing that would write
# one.
# Usage: completion.sh BUILD_DIR SCRIPT
set -uo pipefail
build=$(cd "$1" && pwd)
script=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/config DORVANE_ALIASES=$tmp/home/aliases.conf
mkdir -p "$HOME"
export PATH=$build/bin:$PATH
failures=0

# shellcheck disable=SC1090
. "$script"

# complete "WORDS..." EXPECTED: the candidates for the last word, sorted.
complete_words() {
  local expected=$2
  read -r -a COMP_WORDS <<<"$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _dorvane_cli
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort -u | tr '\n' ' ')
  got=${got% }
  if [ "$got" != "$expected" ]; then
    echo "completion: \"$1<Tab>\": expected \"$expected\", got \"$got\"" >&2
    failures=$((failures + 1))
  fi
}

# With no catalog, no alias or table is offered and no catalog is made.
complete_words "dorvane-cli fields DORVANE_SQLITE " ""
complete_words "dorvane-cli aliases" "aliases"
[ ! -e "$DORVANE_ALIASES" ] || { echo "completion wrote the alias catalog" >&2; failures=$((failures + 1)); }

dorvane-cli demo "$tmp/demo" >/dev/null || exit 1
cd "$tmp"
complete_words "dorvane-cli co" "copy"
complete_words "dorvane-cli cr" "crosstab"
complete_words "dorvane-cli --v" "--version"
complete_words "dorvane-cli fields DORV" "DORVANE_DEMO DORVANE_SQLITE"
complete_words "dorvane-cli fields DORVANE_SQLITE " "CUSTOMER EMPLOYEE ITEMS ORDERS PARTS VENDORS"
complete_words "dorvane-cli dump DORVANE_DEMO O" "ORDERS.DBF"
complete_words "dorvane-cli dump demo/dorvane_demo.sqlite P" "PARTS"
# The destination table belongs to the destination alias.
complete_words "dorvane-cli copy DORVANE_DEMO CUSTOMER.DBF DORVANE_SQLITE C" "CUSTOMER"
complete_words "dorvane-cli copy DORVANE_DEMO --mode update CUSTOMER.DBF DORVANE_SQLITE V" "VENDORS"
# A word that is no alias and no file is not opened.
complete_words "dorvane-cli fields NOWHERE " ""
complete_words "dorvane-cli tables DORVANE_DEMO --s" "--system"
complete_words "dorvane-cli dump DORVANE_DEMO ORDERS.DBF --format " "csv tsv"
complete_words "dorvane-cli users " "add convert init list passwd"
complete_words "dorvane-cli pages de" "demo"
complete_words "dorvane-cli print DORVANE_DEMO ORDERS.DBF --pdf de" "demo"
# Completing changed nothing in the demo folder.
[ "$(find "$tmp/demo" -newer "$DORVANE_ALIASES" | wc -l)" -eq 0 ] || {
  echo "completion changed files of the demo folder" >&2
  failures=$((failures + 1))
}

[ "$failures" -eq 0 ] && echo "completion: all candidates as expected"
exit $((failures > 0))
