#!/usr/bin/env bash
# Checks the generated manual page and shell completions of pyrewick:
# the page renders without a warning from man and names every command and
# option; bash and fish complete commands, each command's own options, and
# files, folders or nothing where an option's argument or the AUDIO operand
# goes; zsh, typed at in a terminal (tmux), completes the same lines to the
# same words (what it must not offer is left to the other two: a terminal
# shows no sign that nothing more will come).
#
#   tests/install/check_cli_files.sh PYREWICK GENERATED_DIR
#
# GENERATED_DIR holds pyrewick.1, pyrewick.bash, _pyrewick and pyrewick.fish.
set -euo pipefail

pyrewick=$(realpath "${1:?usage: check_cli_files.sh PYREWICK GENERATED_DIR}")
generated=$(realpath "${2:?usage: check_cli_files.sh PYREWICK GENERATED_DIR}")
failures=0
fail() {
    echo "check_cli_files: $*" >&2
    failures=$((failures + 1))
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/song.wav"
mkdir "$work/settings"

check_manual() {
    local page warnings
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$generated/pyrewick.1" 2>&1 >"$work/page")
    [ -z "$warnings" ] || fail "man warns about the page: $warnings"
    page=$(sed 's/‐ *//' "$work/page")  # man's hyphenation
    local name
    for name in $("$pyrewick" --list-options | awk -F'\t' 'NR > 1 && NF > 1 && $1 != "command" { print $1 }'); do
        grep -qF -- "$name" <<<"$page" || fail "the manual page does not name $name"
    done
}

# complete_bash LINE: what bash's completion offers for LINE, one a line.
complete_bash() {
    bash -c 'source "$1"; read -ra COMP_WORDS <<<"$2"; [[ $2 == *" " ]] && COMP_WORDS+=("")
             COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _pyrewick; printf "%s\n" "${COMPREPLY[@]}"' \
        bash "$generated/pyrewick.bash" "$1"
}

complete_fish() {
    fish -c 'source $argv[1]; complete -C $argv[2]' "$generated/pyrewick.fish" "$1" | cut -f1
}

# Each case: the line typed, a word the completion must offer, a word it must
# not ("-" for none).
CASES=(
    "pyrewick ren|render|-"
    "pyrewick render --lev|--levels|-"
    "pyrewick analyze --|--output|--levels"
    "pyrewick render -o $work/so|$work/song.wav|-"
    "pyrewick render --settings-dir $work/|$work/settings|$work/song.wav"
    "pyrewick play $work/so|$work/song.wav|-"
    "pyrewick listen $work/so|-|$work/song.wav"
    "pyrewick render --zoom |-|$work/song.wav"
    "pyrewick settings re|reset|-"
)

check_completion() {
    local shell=$1 case line wanted unwanted offered
    for case in "${CASES[@]}"; do
        IFS='|' read -r line wanted unwanted <<<"$case"
        offered=$(cd "$work" && "complete_$shell" "$line" | sed 's|/*$||')
        if [ "$wanted" != - ] && ! grep -qxF -- "$wanted" <<<"$offered"; then
            fail "$shell: '$line' does not offer $wanted (offers: $(tr '\n' ' ' <<<"$offered"))"
        fi
        if [ "$unwanted" != - ] && grep -qxF -- "$unwanted" <<<"$offered"; then
            fail "$shell: '$line' offers $unwanted"
        fi
    done
}

# zsh_offers LINE WORD: whether an interactive zsh shows WORD within 5 s of
# a Tab after LINE.
zsh_offers() {
    local server=pyrewick-zsh-$$-$((++zsh_runs)) tries
    tmux -L "$server" new-session -d -x 250 -y 50 "cd '$work' && env -i HOME='$work' TERM=xterm PATH='$PATH' zsh -f -i"
    tmux -L "$server" send-keys "fpath=('$generated' \$fpath); autoload -U compinit; compinit -u -d '$work/zcompdump'; clear" Enter
    tmux -L "$server" send-keys "$1" Tab
    for ((tries = 0; tries < 50; tries++)); do
        grep -qF -- "$2" <<<"$(tmux -L "$server" capture-pane -p)" && break
        sleep 0.1
    done
    tmux -L "$server" kill-server
    [ "$tries" -lt 50 ]
}

zsh_runs=0
check_zsh() {
    local case line wanted unwanted
    for case in "${CASES[@]}"; do
        IFS='|' read -r line wanted unwanted <<<"$case"
        [ "$wanted" = - ] || zsh_offers "$line" "$wanted" || fail "zsh: '$line' does not offer $wanted"
    done
}

check_manual
check_completion bash
check_completion fish
check_zsh
[ "$failures" -eq 0 ] || exit 1
echo "check_cli_files: the manual page and the completions hold"
