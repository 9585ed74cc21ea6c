#!/usr/bin/env bash
# The bash completions offer every option each command's --help lists, and nothing else, and the
# choices of the options that take one of a few words.
# Usage: completion_test.sh NIMBRA_CLI NIMBRA COMPLETIONS_FOLDER
set -u
cli=$1 program=$2 folder=$3
failures=0

# What bash-completion provides, reduced to what the completions use.
_init_completion() {
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
}
_filedir() { COMPREPLY=("<files>"); }
complete() { :; }

# shellcheck source=/dev/null
source "$folder/nimbra-cli"
# shellcheck source=/dev/null
source "$folder/nimbra"

completed() {
    local function=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    "$function"
    printf '%s\n' "${COMPREPLY[@]}" | sort
}

listed_options() {
    "$@" --help | grep -oE '^  (-h, )?--[a-z0-9-]+' | sed -E 's/^  (-h, )?//' | sort -u
}

expect() {
    local what=$1 expected=$2 actual=$3
    if [ "$expected" != "$actual" ]; then
        echo "FAIL: $what"
        diff <(echo "$expected") <(echo "$actual")
        failures=$((failures + 1))
    fi
}

commands=$("$cli" --help | sed -n '/^Commands:/,/^$/p' | grep -oE '^  [a-z]+ ' | tr -d ' ' | sort)
expect "nimbra-cli's commands" "$(printf '%s\n' $commands help --help --version | sort)" \
    "$(completed _nimbra_cli nimbra-cli '')"
for command in $commands; do
    expect "nimbra-cli $command's options" "$(listed_options "$cli" "$command")" \
        "$(completed _nimbra_cli nimbra-cli "$command" --)"
done
expect "nimbra's options" "$(listed_options "$program")" "$(completed _nimbra nimbra --)"

expect "monitor --protocol" "$(printf '%s\n' i2c10 i2c7 uart)" \
    "$(completed _nimbra_cli nimbra-cli monitor --protocol '')"
expect "noise --noise-kind" "$(printf '%s\n' pp rms)" "$(completed _nimbra_cli nimbra-cli noise --noise-kind '')"
expect "noise --csv" "<files>" "$(completed _nimbra_cli nimbra-cli noise --csv '')"
expect "nimbra's recording" "<files>" "$(completed _nimbra nimbra '')"

[ "$failures" -eq 0 ] && echo "every completion matches the help"
exit $((failures > 0))
