#!/bin/bash
# The bash completion offers .dsc files (and directories) to dscc, .dis
# files (and directories) and the options to disdump.
#   completion_test.sh SOURCE_DIR
set -u
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir sub odd.dsc
touch -- cpu.dsc cpu.dis notes.txt other.dsc sub/deep.dsc 't[12].dsc' t1.dsc -dash.dsc -dash.dis
. "$source_dir/editors/bash/dscc"

# complete_words FUNCTION WORD...: what FUNCTION offers for the last word.
complete_words() {
    local function=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    "$function" 2>/dev/null || true
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' '
}

status=0
check() {
    local want=$1
    shift
    local got
    got=$(complete_words "$@")
    if [ "$got" != "$want" ]; then
        echo "FAIL: completing '$*': got '$got', want '$want'" >&2
        status=1
    fi
}

[ "$(complete -p dscc)" = "complete -F _dscc dscc" ] || { echo "FAIL: dscc: $(complete -p dscc)" >&2; status=1; }
[ "$(complete -p disdump)" = "complete -F _disdump disdump" ] || { echo "FAIL: disdump: $(complete -p disdump)" >&2; status=1; }
check "-dash.dsc cpu.dsc odd.dsc other.dsc sub t1.dsc t[12].dsc " _dscc dscc ""
check "cpu.dsc " _dscc dscc "c"
# A name is never a pattern: t[ is the start of t[12].dsc, not of t1.dsc.
check "t1.dsc t[12].dsc " _dscc dscc "t"
check "t[12].dsc " _dscc dscc "t["
# Behind --, a word that begins with - is a file.
check "-dash.dsc " _dscc dscc -- "-"
check "-dash.dis " _disdump disdump --source -- "-"
check "sub/deep.dsc " _dscc dscc "sub/"
check "--help --lint --version " _dscc dscc "--"
check "--help --lint --version -o -q " _dscc dscc "-"
check "-dash.dis cpu.dis odd.dsc sub " _dscc dscc -o ""
check "-dash.dsc cpu.dsc odd.dsc other.dsc sub t1.dsc t[12].dsc " _dscc dscc -q -o out.dis ""
check "-dash.dis cpu.dis odd.dsc sub " _disdump disdump ""
check "-dash.dis cpu.dis odd.dsc sub " _disdump disdump --json ""
check "--check --diff --force --help --json --source --version " _disdump disdump "--"
check "-dash.dsc cpu.dsc odd.dsc other.dsc sub t1.dsc t[12].dsc " _disdump disdump --source -o ""
[ "$status" -eq 0 ] && echo "completions as expected"
exit "$status"
