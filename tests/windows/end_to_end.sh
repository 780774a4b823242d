#!/bin/sh
# dscc.exe and disdump.exe under Wine beside the Linux dscc and disdump:
# every example (also with CR LF line ends, and without the last newline),
# the benchmark's capacity description and a large generated one, then the
# ways a Windows user names a file (a drive and backslashes, the default
# extension, a drive without a directory), a missing template, a read-only
# output, the programs of the zip, and a session of the language server.
# Disassembler files must be
# byte-identical, the console text identical but for its CR LF line ends,
# the exit codes equal.
#
#   end_to_end.sh PART WINDOWS_BUILD LINUX_BUILD SOURCE_DIR WINEPREFIX WINE
# PART is one of compile, names, missing-template, read-only, zip and lsp, so
# that ctest runs them side by side. Exit code 77 means skipped.
set -eu
part=$1
win=$2
linux=$3
source_dir=$4
export WINEPREFIX="$5" WINEDEBUG=-all
wine=$6

for program in dscc disdump bench_generate; do
    [ -x "$linux/$program" ] || { echo "skipped: no Linux $program in $linux to compare with"; exit 77; }
done
[ -d "$WINEPREFIX/drive_c" ] || { echo "skipped: no Wine prefix in $WINEPREFIX"; exit 77; }

# On the build's file system, where chattr can make a file read-only even
# for root; drive C: is the prefix's own.
work=$win/end-to-end/$part
drive_c_dir=$WINEPREFIX/drive_c/dscc-end-to-end-$part
cleanup() {
    if [ -e "$work/read-only/linux/cpu.dis" ]; then chattr -i "$work"/read-only/*/cpu.dis 2>/dev/null || true; fi
    rm -rf "$work" "$drive_c_dir"
}
cleanup
trap cleanup EXIT
mkdir -p "$work/inputs" "$drive_c_dir"

# A case begins with its same_run; the checks after it are part of it.
failures=0
cases=0
failed_case=0
fail() {
    echo "FAIL: $*" >&2
    if [ "$failed_case" -ne "$cases" ]; then
        failures=$((failures + 1))
        failed_case=$cases
    fi
}

# The Linux console text as Windows prints it: each line feed as CR LF.
as_windows_text() { perl -pe 's/\n/\r\n/g' "$1"; }

# with_crlf FILE: the same text with CR LF line ends.
with_crlf() { perl -pe 's/\r?\n/\r\n/g' "$1"; }

# setup NAME: two empty directories, $work/NAME/linux and $work/NAME/windows.
setup() {
    l=$work/$1/linux
    w=$work/$1/windows
    mkdir -p "$l" "$w"
}

# run_in DIR PROGRAM ARG...: runs the program in DIR, its console text and
# exit code kept in files there.
run_in() {
    dir=$1
    shift
    status=0
    (cd "$dir" && "$@" >stdout 2>stderr) || status=$?
    echo "$status" >"$dir/code"
}
# run_linux ARG... / run_windows ARG...: dscc in $l or dscc.exe under Wine in $w.
run_linux() { run_in "$l" "$linux/dscc" "$@"; }
run_windows() { run_in "$w" "$wine" "$win/dscc.exe" "$@"; }

# same_run WHAT [console]: equal exit codes, every .dis in $l byte-identical
# in $w and no other one there; with "console", the console text as well.
same_run() {
    cases=$((cases + 1))
    [ "$(cat "$l/code")" = "$(cat "$w/code")" ] ||
        fail "$1: exit code $(cat "$l/code") on Linux, $(cat "$w/code") under Wine"
    if [ "${2:-}" = console ]; then
        as_windows_text "$l/stdout" | cmp -s - "$w/stdout" || fail "$1: standard output differs"
        as_windows_text "$l/stderr" | cmp -s - "$w/stderr" || fail "$1: standard error differs"
    fi
    (cd "$l" && ls -- *.dis 2>/dev/null) >"$l/written" || true
    (cd "$w" && ls -- *.dis 2>/dev/null) >"$w/written" || true
    cmp -s "$l/written" "$w/written" || fail "$1: Linux wrote [$(cat "$l/written")], Wine [$(cat "$w/written")]"
    while read -r dis; do
        cmp -s "$l/$dis" "$w/$dis" || fail "$1: $dis differs"
    done <"$l/written"
}

# compile_both NAME FILE [WINDOWS_FILE]: FILE as prog.dsc on Linux,
# WINDOWS_FILE (or FILE) as prog.dsc under Wine; all compared.
compile_both() {
    setup "$1"
    cp "$2" "$l/prog.dsc"
    cp "${3:-$2}" "$w/prog.dsc"
    run_linux prog.dsc
    run_windows prog.dsc
    same_run "$1" console
}

example=$source_dir/examples/z80.dsc

compile_part() {
    # The descriptions: the examples, and those the benchmark generates.
    "$linux/bench_generate" capacity "$work/inputs/capacity.dsc"
    "$linux/bench_generate" large "$work/inputs/large.dsc" 5
    for f in "$source_dir"/examples/*.dsc "$work/inputs/capacity.dsc" "$work/inputs/large.dsc"; do
        name=$(basename "$f" .dsc)
        compile_both "$name" "$f"
    done

    # A Windows editor's file: CR LF line ends read as line feeds do, and so
    # does a last line without its newline.
    for f in "$source_dir"/examples/*.dsc; do
        name=$(basename "$f" .dsc)
        with_crlf "$f" >"$work/inputs/$name-crlf.dsc"
        compile_both "$name-crlf" "$f" "$work/inputs/$name-crlf.dsc"
        perl -0pe 's/\r?\n\z//' "$f" >"$work/inputs/$name-open.dsc"
        perl -0pe 's/\r?\n\z//' "$work/inputs/$name-crlf.dsc" >"$work/inputs/$name-crlf-open.dsc"
        compile_both "$name-crlf-open" "$work/inputs/$name-open.dsc" "$work/inputs/$name-crlf-open.dsc"
    done

    # disdump shows the files alike, in each of its views.
    for f in "$source_dir"/examples/*.dsc; do
        name=$(basename "$f" .dsc)
        setup "$name"
        for view in "" --json --check; do
            run_in "$l" "$linux/disdump" $view prog.dis
            run_in "$w" "$wine" "$win/disdump.exe" $view prog.dis
            same_run "disdump $view of $name" console
        done
    done
}

names_part() {
    # A path with a drive and backslashes: the disassembler file is written in
    # the current directory, as for a path on Linux.
    setup drive-path
    mkdir -p "$work/drive-path/source"
    cp "$example" "$work/drive-path/source/cpu.dsc"
    cp "$example" "$drive_c_dir/cpu.dsc"
    run_linux "$work/drive-path/source/cpu.dsc"
    run_windows "C:\\dscc-end-to-end-$part\\cpu.dsc"
    same_run "C:\\...\\cpu.dsc" console
    [ ! -e "$drive_c_dir/cpu.dis" ] || fail "C:\\...\\cpu.dsc: cpu.dis written beside the description"

    # The same with a directory of the current one, written either way.
    for name in 'sub\cpu.dsc' sub/cpu.dsc; do
        setup "subdirectory-$(printf '%s' "$name" | tr '\\/' '__')"
        mkdir -p "$l/sub" "$w/sub"
        cp "$example" "$l/sub/cpu.dsc"
        cp "$example" "$w/sub/cpu.dsc"
        run_linux sub/cpu.dsc
        run_windows "$name"
        same_run "$name" console
        [ ! -e "$w/sub/cpu.dis" ] || fail "$name: cpu.dis written beside the description"
    done

    # The default extension.
    setup default-extension
    cp "$example" "$l/cpu.dsc"
    cp "$example" "$w/cpu.dsc"
    run_linux cpu
    run_windows cpu
    same_run cpu console

    # A drive without a directory: the current directory of that drive (Wine
    # starts in Z:, the Unix root's drive). On Linux the colon ends the
    # directory part of the output name only, so the file itself is named so.
    setup drive-only
    cp "$example" "$l/Z:cpu.dsc"
    cp "$example" "$w/cpu.dsc"
    run_linux Z:cpu.dsc
    run_windows Z:cpu.dsc
    same_run Z:cpu.dsc console
}

missing_template_part() {
    # No template anywhere the compiler looks: error 2, and no file. The
    # places differ (the program's own path is part of the message), so the
    # exit code, the file and the message number are compared.
    setup missing-template
    mkdir -p "$l/bin" "$w/bin"
    cp "$linux/dscc" "$l/bin/"
    cp "$win/dscc.exe" "$w/bin/"
    cp "$example" "$l/cpu.dsc"
    cp "$example" "$w/cpu.dsc"
    run_in "$l" env -u DSCC_TEMPLATES bin/dscc cpu
    run_in "$w" env -u DSCC_TEMPLATES "$wine" bin/dscc.exe cpu
    same_run "missing template"
    for dir in "$l" "$w"; do
        grep -q "error 2: cannot read file: .*template\.nop" "$dir/stdout" || fail "missing template: no error 2 in $dir"
        grep -q "template.nop was looked for in:" "$dir/stderr" || fail "missing template: no list of places in $dir"
    done
}

read_only_part() {
    # An output file that cannot be written: error 3, and the file as it was.
    # Root writes a file without write permission, on Linux and under Wine
    # alike; an immutable one it cannot.
    setup read-only
    for dir in "$l" "$w"; do
        cp "$example" "$dir/cpu.dsc"
        printf 'old\n' >"$dir/cpu.dis"
        if [ "$(id -u)" -eq 0 ]; then
            chattr +i "$dir/cpu.dis" 2>/dev/null || { echo "skipped: chattr +i does not work here"; exit 77; }
        else
            chmod a-w "$dir/cpu.dis"
        fi
    done
    run_linux cpu
    run_windows cpu
    same_run "read-only output" console
    for dir in "$l" "$w"; do
        grep -q "error 3: cannot create output file: cpu.dis" "$dir/stdout" || fail "read-only output: no error 3 in $dir"
        [ "$(cat "$dir/cpu.dis")" = old ] || fail "read-only output: the file in $dir was changed"
    done
}

zip_part() {
    # The zip, unpacked elsewhere: its stripped programs find the templates
    # beside them and write what the Linux ones do.
    zip=$(ls "$win"/dscc-*-windows-x64.zip 2>/dev/null | head -n 1)
    [ -n "$zip" ] || { echo "skipped: no zip in $win (make windows builds it)"; exit 77; }
    mkdir -p "$work/unpacked"
    (cd "$work/unpacked" && cmake -E tar xf "$zip")
    unpacked=$work/unpacked/$(basename "$zip" .zip)
    # The editor notes come with the files they name, where they name them.
    for f in editors/README.md editors/textmate/dsc.tmLanguage.json editors/nvim/dscc-lsp.lua; do
        [ -f "$unpacked/$f" ] || fail "the zip lacks $f"
    done
    setup zip
    cp "$example" "$l/cpu.dsc"
    cp "$example" "$w/cpu.dsc"
    run_linux cpu
    run_in "$w" env -u DSCC_TEMPLATES "$wine" "$unpacked/dscc.exe" cpu
    same_run "the zip's dscc.exe" console
    run_in "$l" "$linux/disdump" cpu.dis
    run_in "$w" "$wine" "$unpacked/disdump.exe" cpu.dis
    same_run "the zip's disdump.exe" console
}

lsp_part() {
    # The language server: one session of messages, given to dscc-lsp.exe
    # under Wine and to the Linux dscc-lsp, must come back byte for byte the
    # same (standard input and output carry bytes on both). The description
    # has an error on its last line, which an incremental change removes.
    [ -x "$linux/dscc-lsp" ] || { echo "skipped: no Linux dscc-lsp in $linux to compare with"; exit 77; }
    [ -f "$win/dscc-lsp.exe" ] || { echo "skipped: no dscc-lsp.exe in $win"; exit 77; }
    setup lsp
    perl - "$example" >"$work/lsp/requests" <<'PERL'
my ($file) = @ARGV;
open(my $in, '<', $file) or die "$file: $!";
local $/;
my $text = <$in>;
my $lines = ($text =~ tr/\n//);
$text .= "bogus line here\n";
sub quoted {
    my ($s) = @_;
    $s =~ s/(["\\])/\\$1/g;
    $s =~ s/\n/\\n/g;
    $s =~ s/\r/\\r/g;
    $s =~ s/\t/\\t/g;
    $s =~ s/([\x00-\x1f])/sprintf("\\u%04x", ord($1))/ge;
    return "\"$s\"";
}
my $uri = '"file:///C:/work/cpu.dsc"';
my @messages = (
    '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}}',
    '{"jsonrpc":"2.0","method":"initialized","params":{}}',
    '{"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":' . $uri
        . ',"languageId":"dsc","version":1,"text":' . quoted($text) . '}}}',
    '{"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":' . $uri
        . ',"version":2},"contentChanges":[{"range":{"start":{"line":' . $lines
        . ',"character":0},"end":{"line":' . ($lines + 1) . ',"character":0}},"text":""}]}}',
    '{"jsonrpc":"2.0","id":2,"method":"textDocument/documentSymbol","params":{"textDocument":{"uri":' . $uri . '}}}',
    '{"jsonrpc":"2.0","id":3,"method":"shutdown"}',
    '{"jsonrpc":"2.0","method":"exit"}');
print "Content-Length: " . length($_) . "\r\n\r\n" . $_ for @messages;
PERL
    run_in "$l" sh -c '"$0" <"$1"' "$linux/dscc-lsp" "$work/lsp/requests"
    run_in "$w" sh -c '"$0" "$1" <"$2"' "$wine" "$win/dscc-lsp.exe" "$work/lsp/requests"
    cases=$((cases + 1))
    [ "$(cat "$l/code")" = "$(cat "$w/code")" ] || fail "dscc-lsp: exit codes $(cat "$l/code") and $(cat "$w/code")"
    cmp -s "$l/stdout" "$w/stdout" || fail "dscc-lsp: the replies differ"
    grep -q '"code":12,"message":"illegal table line"' "$w/stdout" ||
        fail "dscc-lsp.exe: no diagnostic for the bogus line"
    grep -q '"diagnostics":\[\]' "$w/stdout" || fail "dscc-lsp.exe: no empty list after the fix"
}

case "$part" in
    compile) compile_part ;;
    names) names_part ;;
    missing-template) missing_template_part ;;
    read-only) read_only_part ;;
    zip) zip_part ;;
    lsp) lsp_part ;;
    *) echo "end_to_end.sh: unknown part '$part'" >&2; exit 2 ;;
esac

echo "$((cases - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
