# Shared by the install and package tests: a scratch directory that goes
# away, and a compile of the bundled example in a directory of its own.

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# compile_example DIR PATH-DIRS: copies examples/z80.dsc into DIR and runs
# `dscc z80` there with PATH set to PATH-DIRS only (plus the system's own
# directories), so that the dscc found is the one under test.
compile_example() {
    mkdir -p "$1"
    cp "$source_dir/examples/z80.dsc" "$1/"
    (cd "$1" && PATH="$2:/usr/bin:/bin" dscc z80 >stdout 2>stderr) || fail "dscc in $1 failed: $(cat "$1/stdout" "$1/stderr")"
}

# The reference: the build's own dscc on the same file.
reference() {
    mkdir -p "$work/reference"
    cp "$source_dir/examples/z80.dsc" "$work/reference/"
    (cd "$work/reference" && "$build_dir/dscc" z80 >stdout 2>stderr) || fail "the build's dscc failed"
}

# same_as_reference DIR: the disassembler file and the console text match.
same_as_reference() {
    cmp "$work/reference/z80.dis" "$1/z80.dis" || fail "$1/z80.dis differs from the build's"
    cmp "$work/reference/stdout" "$1/stdout" || fail "the console text in $1 differs from the build's"
}
