#!/bin/sh
# Installs the Debian package for real with dpkg -i, checks that the dscc
# found through PATH is the installed one and compiles the example to the
# build's bytes from an unrelated directory, that man finds its page, and
# removes the package again with dpkg -r. Run by .ci/run as root.
#   dpkg_install_check.sh BUILD_DIR SOURCE_DIR
set -eu
build_dir=$1
source_dir=$2
. "$source_dir/tests/install/common.sh"

deb=$(ls "$build_dir"/dscc_*.deb)
[ "$(id -u)" -eq 0 ] || fail "dpkg -i needs root"
if dpkg-query -W -f='${Status}' dscc 2>/dev/null | grep -q ' installed$'; then
    fail "a dscc package is installed already; not touching it"
fi
trap 'dpkg -r dscc >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || fail "dpkg -i failed: $(cat "$work/dpkg.log")"

[ "$(command -v dscc)" = /usr/bin/dscc ] || fail "PATH finds $(command -v dscc), not /usr/bin/dscc"
reference
mkdir -p "$work/elsewhere"
cp "$source_dir/examples/z80.dsc" "$work/elsewhere/"
(cd "$work/elsewhere" && dscc z80 >stdout 2>stderr) || fail "the installed dscc failed"
same_as_reference "$work/elsewhere"
[ "$(man -w dscc)" = /usr/share/man/man1/dscc.1 ] || fail "man -w dscc: $(man -w dscc 2>&1)"
[ "$(man -w disdump)" = /usr/share/man/man1/disdump.1 ] || fail "man -w disdump: $(man -w disdump 2>&1)"
[ "$(command -v dscc-lsp)" = /usr/bin/dscc-lsp ] || fail "PATH finds $(command -v dscc-lsp), not /usr/bin/dscc-lsp"
[ "$(man -w dscc-lsp)" = /usr/share/man/man1/dscc-lsp.1 ] || fail "man -w dscc-lsp: $(man -w dscc-lsp 2>&1)"

dpkg -r dscc >"$work/dpkg.log" 2>&1 || fail "dpkg -r failed: $(cat "$work/dpkg.log")"
[ ! -e /usr/bin/dscc ] && [ ! -e /usr/share/dscc ] || fail "dpkg -r left files behind"
echo "dpkg -i and dpkg -r as expected"
