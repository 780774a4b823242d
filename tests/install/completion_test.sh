#!/bin/bash
# The bash completion offers .dsc files (and directories) to dscc, .dis
# files (and directories) and the options to disdump.
#   completion_test.sh SOURCE_DIR
set -u
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir sub
touch cpu.dsc cpu.dis notes.txt other.dsc sub/deep.dsc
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
check "cpu.dsc other.dsc sub " _dscc dscc ""
check "cpu.dsc " _dscc dscc "c"
check "sub/deep.dsc " _dscc dscc "sub/"
check "--help --lint --version " _dscc dscc "--"
check "--help --lint --version -o -q " _dscc dscc "-"
check "cpu.dis sub " _dscc dscc -o ""
check "cpu.dsc other.dsc sub " _dscc dscc -q -o out.dis ""
check "cpu.dis sub " _disdump disdump ""
check "cpu.dis sub " _disdump disdump --json ""
check "--check --diff --force --help --json --source --version " _disdump disdump "--"
check "cpu.dsc other.dsc sub " _disdump disdump --source -o ""
[ "$status" -eq 0 ] && echo "completions as expected"
exit "$status"
