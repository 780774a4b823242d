#!/bin/sh
# make package's two packages: the Debian package has complete metadata,
# unpacks into a tree whose dscc, found through PATH from an unrelated
# directory, compiles the example to the build's bytes, and whose man page
# man finds; the .tar.gz holds the same tree and works where it is unpacked.
#   package_test.sh BUILD_DIR SOURCE_DIR VERSION
# Exits 77 (skipped) where the Debian tools are missing.
set -eu
build_dir=$1
source_dir=$2
version=$3
. "$source_dir/tests/install/common.sh"

for tool in cpack dpkg-deb dpkg-shlibdeps file; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIPPED: $tool is not installed"; exit 77; }
done

arch=$(dpkg --print-architecture)
(cd "$work" && cpack --config "$build_dir/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1) ||
    fail "cpack failed: $(cat "$work/cpack.log")"
deb="$work/packages/dscc_${version}_${arch}.deb"
tgz=$(ls "$work/packages"/dscc-"$version"-*.tar.gz 2>/dev/null || true)
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work/packages")"
[ -n "$tgz" ] && [ -f "$tgz" ] || fail "no dscc-$version-*.tar.gz: $(ls "$work/packages")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = dscc ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = devel ] || fail "Section: $(field Section)"
case "$(field Maintainer)" in *@*) ;; *) fail "Maintainer: $(field Maintainer)" ;; esac
[ "$(field Description | wc -l)" -ge 2 ] || fail "Description has no long text: $(field Description)"

root="$work/root"
dpkg-deb -x "$deb" "$root"
# Computed from the programs' libraries, not written by hand: statically
# linked programs need none, dynamically linked ones the C and C++ runtimes.
if file "$root/usr/bin/dscc" "$root/usr/bin/disdump" "$root/usr/bin/dscc-lsp" | grep -q "dynamically linked"; then
    case "$(field Depends)" in *libc6*libstdc++6*|*libstdc++6*libc6*) ;; *) fail "Depends: $(field Depends)" ;; esac
else
    [ -z "$(field Depends)" ] || fail "static programs, yet Depends: $(field Depends)"
fi
for f in usr/bin/dscc usr/bin/disdump usr/bin/dscc-lsp usr/share/man/man1/dscc-lsp.1 usr/share/dscc/template.nop usr/share/dscc/template.b4p \
    usr/share/man/man1/dscc.1 usr/share/man/man1/disdump.1 usr/share/doc/dscc/LICENSE usr/share/doc/dscc/copyright \
    usr/share/doc/dscc/guide.md usr/share/bash-completion/completions/dscc; do
    [ -f "$root/$f" ] || fail "the package lacks /$f"
done

reference
compile_example "$work/from-deb" "$root/usr/bin"
same_as_reference "$work/from-deb"

mkdir "$work/tar"
tar -xzf "$tgz" -C "$work/tar"
top=$(ls "$work/tar")
[ -f "$work/tar/$top/share/dscc/template.nop" ] || fail "the .tar.gz lacks share/dscc/template.nop"
compile_example "$work/from-tar" "$work/tar/$top/bin"
same_as_reference "$work/from-tar"

if ! command -v man >/dev/null 2>&1; then
    echo "SKIPPED: the packages work, but man is not installed to look up the page"
    exit 77
fi
page=$(MANPATH="$root/usr/share/man" man -w dscc) || fail "man does not find dscc's page"
[ "$page" = "$root/usr/share/man/man1/dscc.1" ] || [ "$page" = "$root/usr/share/man/man1/dscc.1.gz" ] ||
    fail "man found $page"
MANPATH="$root/usr/share/man" MANWIDTH=80 man dscc 2>/dev/null | grep -q "DSCC_TEMPLATES" ||
    fail "man dscc shows no page that names DSCC_TEMPLATES"
echo "packages as expected"
