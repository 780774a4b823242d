#!/bin/sh
# cmake --install and make install lay out the same Unix tree, and the
# installed dscc, found through PATH from an unrelated directory, compiles
# the example to the same bytes as the build's dscc, and ends a run on a
# fatal error as it should.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -eu
build_dir=$1
source_dir=$2
. "$source_dir/tests/install/common.sh"

cat >"$work/expected" <<'LIST'
bin/disdump
bin/dscc
bin/dscc-lsp
share/bash-completion/completions/disdump
share/bash-completion/completions/dscc
share/doc/dscc/LICENSE
share/doc/dscc/copyright
share/doc/dscc/editors/README.md
share/doc/dscc/editors/nvim/dscc-lsp.lua
share/doc/dscc/guide.md
share/doc/dscc/messages.md
share/dscc/template.b2p
share/dscc/template.b4p
share/dscc/template.l2p
share/dscc/template.l4p
share/dscc/template.nop
share/man/man1/disdump.1
share/man/man1/dscc-lsp.1
share/man/man1/dscc.1
share/vim/vimfiles/compiler/dscc.vim
share/vim/vimfiles/ftdetect/dsc.vim
share/vim/vimfiles/ftplugin/dsc.vim
share/vim/vimfiles/syntax/dsc.vim
LIST

tree() {
    (cd "$1" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
}

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
tree "$work/prefix" >"$work/actual"
diff "$work/expected" "$work/actual" || fail "cmake --install laid out another tree (diff above)"
[ -x "$work/prefix/bin/dscc" ] && [ -x "$work/prefix/bin/disdump" ] && [ -x "$work/prefix/bin/dscc-lsp" ] ||
    fail "the programs are not executable"
"$work/prefix/bin/dscc-lsp" --version | grep -qx "dscc-lsp [0-9.]*" || fail "the installed dscc-lsp does not run"

reference
compile_example "$work/elsewhere" "$work/prefix/bin"
same_as_reference "$work/elsewhere"
found=$(PATH="$work/prefix/bin:/usr/bin:/bin" command -v dscc)
[ "$found" = "$work/prefix/bin/dscc" ] || fail "PATH found $found"

# A fatal error (a brace still open at the end of the file) leaves the
# compile by a throw: the linked program must unwind it, report it, exit 1
# and write nothing.
printf '%%%%FORMAT\nCLOCK: MREQ = { name = "MREQ", channel = 24,\n' >"$work/elsewhere/open.dsc"
code=0
(cd "$work/elsewhere" && "$work/prefix/bin/dscc" open.dsc >"$work/open.out" 2>&1) || code=$?
[ "$code" = 1 ] || fail "a fatal error ended with exit code $code: $(cat "$work/open.out")"
grep -qx "open.dsc(3): error 103: syntax error: unexpected EOF" "$work/open.out" ||
    fail "a fatal error was not reported: $(cat "$work/open.out")"
[ ! -e "$work/elsewhere/open.dis" ] || fail "a fatal error left open.dis"

# make install rebuilds through the Makefile, which would reconfigure a
# build of another type; it is checked on the Makefile's own kind of build.
if grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build_dir/CMakeCache.txt" &&
    ! grep -q '^DSCC_SANITIZE:BOOL=ON$' "$build_dir/CMakeCache.txt"; then
    make -s -C "$source_dir" install BUILD="$build_dir" PREFIX="$work/make-prefix" >"$work/make.log" 2>&1 ||
        fail "make install failed: $(cat "$work/make.log")"
    tree "$work/make-prefix" >"$work/actual"
    diff "$work/expected" "$work/actual" || fail "make install laid out another tree (diff above)"
    compile_example "$work/elsewhere-make" "$work/make-prefix/bin"
    same_as_reference "$work/elsewhere-make"
else
    echo "make install not run: $build_dir is not the Makefile's Release build"
fi
echo "installed tree and its dscc as expected"
