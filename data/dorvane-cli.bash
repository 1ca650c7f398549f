# Bash completion of dorvane-cli: its commands and options as its --help
# lists them, the aliases of the catalog, the tables of the alias typed
# before, file names where a command takes a file.
#
# Only --help, aliases and tables are ever run, and aliases and tables
# only while the alias catalog exists: with none, dorvane-cli would write
# the default one.

_dorvane_cli_catalog_exists()
{
    [ -f "${DORVANE_ALIASES:-${XDG_CONFIG_HOME:-$HOME/.config}/Harnwick/aliases.conf}" ]
}

# "name usage" lines of every command, read once per shell.
_dorvane_cli_usages()
{
    if [ -z "${_dorvane_cli_usage_cache-}" ]; then
        _dorvane_cli_usage_cache=$("$1" --help 2>/dev/null |
            sed -n 's/^  \([a-z][a-z0-9-]*\) \{0,1\}\(.*\)$/\1 \2/p')
    fi
    printf '%s\n' "$_dorvane_cli_usage_cache"
}

_dorvane_cli_aliases()
{
    _dorvane_cli_catalog_exists && "$1" aliases 2>/dev/null | cut -f1
}

# The tables of an alias, a folder or a database file; nothing for a word
# that is none of them (a path being typed, a misspelt alias).
_dorvane_cli_tables()
{
    local cli=$1 where=${2/#\~/$HOME}
    _dorvane_cli_catalog_exists || return 0
    if [ ! -e "$where" ] && ! _dorvane_cli_aliases "$cli" | grep -qxF -- "$where"; then
        return 0
    fi
    "$cli" tables "$where" 2>/dev/null
}

# Candidates for one word of a usage: alternatives a|b|c, aliases, tables,
# folders or files.
_dorvane_cli_complete_slot()
{
    local cli=$1 slot=$2 alias=$3 cur=$4
    case $slot in
    \"* | *TEXT* | N | NAME* | KEY* | CP | LIST) ;;
    *ALIAS*)
        COMPREPLY+=($(compgen -W "$(_dorvane_cli_aliases "$cli")" -- "$cur"))
        compopt -o filenames 2>/dev/null
        COMPREPLY+=($(compgen -f -- "$cur"))
        ;;
    *TABLE*)
        local IFS=$'\n'
        COMPREPLY+=($(compgen -W "$(_dorvane_cli_tables "$cli" "$alias")" -- "$cur"))
        ;;
    *\|*)
        COMPREPLY+=($(compgen -W "${slot//|/ }" -- "$cur"))
        ;;
    DIR)
        compopt -o filenames 2>/dev/null
        COMPREPLY+=($(compgen -d -- "$cur"))
        ;;
    *FILE* | LAYOUT | WORKSPACE*)
        compopt -o filenames 2>/dev/null
        COMPREPLY+=($(compgen -f -- "$cur"))
        ;;
    esac
}

_dorvane_cli()
{
    local cli=${COMP_WORDS[0]} cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "$(_dorvane_cli_usages "$cli" | cut -d' ' -f1) --help --version" \
            -- "$cur"))
        return 0
    fi
    local command=${COMP_WORDS[1]} usage
    usage=$(_dorvane_cli_usages "$cli" | sed -n "s/^$command //p")
    [ -n "$usage" ] || return 0
    local -a words
    read -r -a words <<<"$usage"

    # The value of an option: the word after it in the usage.
    if [[ $prev == --* ]]; then
        local i
        for ((i = 0; i < ${#words[@]} - 1; i++)); do
            if [ "${words[i]#[}" = "$prev" ]; then
                local value=${words[i + 1]%]*}
                [[ $value == -* || $value == \[* ]] && break
                _dorvane_cli_complete_slot "$cli" "$value" "" "$cur"
                return 0
            fi
        done
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(grep -o -- '--[a-z][a-z-]*' <<<"$usage" | sort -u) --help" \
            -- "$cur"))
        return 0
    fi

    # The positional words of the usage come before its first option.
    local -a slots=()
    local word
    for word in "${words[@]}"; do
        [[ $word == \[* || $word == -* || $word == \| || $word == ... ]] && break
        slots+=("$word")
    done
    # Which positional word is being typed, skipping options and their values.
    local -a given=()
    local i
    for ((i = 2; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} == --* ]]; then
            [[ " ${words[*]} " == *" ${COMP_WORDS[i]} "[A-Z]* ||
                " ${words[*]} " == *"[${COMP_WORDS[i]} "[A-Za-z]* ]] && ((i++))
            continue
        fi
        given+=("${COMP_WORDS[i]}")
    done
    local n=${#given[@]}
    [ "$n" -lt "${#slots[@]}" ] || return 0
    # A table belongs to the alias typed just before it.
    local alias=""
    [ "$n" -gt 0 ] && alias=${given[n - 1]}
    _dorvane_cli_complete_slot "$cli" "${slots[n]}" "$alias" "$cur"
}

complete -F _dorvane_cli dorvane-cli
