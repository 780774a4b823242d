#!/bin/sh
# scripts/install-deps against stand-ins for dpkg-query, apt-get, id and
# sudo: it asks apt nothing when every package is there, installs only what
# is missing (as root directly, otherwise through sudo), and without root
# or sudo stops with the one command to run.
#   install_deps_test.sh SOURCE_DIR
set -eu
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}

bin="$work/bin"
mkdir "$bin"
for tool in awk dirname cat env; do ln -s "$(command -v $tool)" "$bin/$tool"; done
# dpkg-query reports every package installed except those in $MISSING.
cat >"$bin/dpkg-query" <<'STUB'
#!/bin/sh
for last; do :; done
echo "$last" >>"$LOG.query"
case " $MISSING " in *" $last "*) echo "unknown ok not-installed"; exit 1 ;; esac
printf 'install ok installed'
STUB
cat >"$bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $* [$DEBIAN_FRONTEND]" >>"$LOG"
STUB
cat >"$bin/id" <<'STUB'
#!/bin/sh
echo "$UID_IS"
STUB
cat >"$bin/sudo-stub" <<'STUB'
#!/bin/sh
echo "sudo $*" >>"$LOG"
exec "$@"
STUB
chmod +x "$bin"/*

# run NAME UID MISSING GROUP...: runs the script; its log and output are in
# $work/NAME.*.
run() {
    name=$1 uid=$2 missing=$3
    shift 3
    : >"$work/$name.log"
    LOG="$work/$name.log" UID_IS=$uid MISSING=$missing PATH="$bin" \
        /bin/sh "$source_dir/scripts/install-deps" "$@" >"$work/$name.out" 2>"$work/$name.err" && code=0 || code=$?
}

run present 1000 "" build test ci bench
[ "$code" -eq 0 ] || fail "all present: exit $code"
[ ! -s "$work/present.log" ] || fail "all present, yet: $(cat "$work/present.log")"
[ ! -s "$work/present.out" ] && [ ! -s "$work/present.err" ] || fail "all present, yet it printed something"
grep -q '^hyperfine$' "$work/present.log.query" || fail "the bench group was not checked"

run build 0 "" build
grep -q '^nlohmann-json3-dev$' "$work/build.log.query" || fail "build did not check nlohmann-json3-dev"
! grep -q '^hyperfine$' "$work/build.log.query" || fail "build checked the bench group"

run root 0 "nlohmann-json3-dev hyperfine" build test
[ "$code" -eq 0 ] || fail "as root: exit $code"
printf '%s\n' "apt-get update -q [noninteractive]" \
    "apt-get install -y -q --no-install-recommends nlohmann-json3-dev [noninteractive]" >"$work/want"
cmp -s "$work/want" "$work/root.log" || fail "as root: $(cat "$work/root.log")"

ln -s sudo-stub "$bin/sudo"
run sudo 1000 "libgtest-dev" all
printf '%s\n' "sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q" "apt-get update -q [noninteractive]" \
    "sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends libgtest-dev" \
    "apt-get install -y -q --no-install-recommends libgtest-dev [noninteractive]" >"$work/want"
cmp -s "$work/want" "$work/sudo.log" || fail "through sudo: $(cat "$work/sudo.log")"
rm "$bin/sudo"

run nosudo 1000 "nlohmann-json3-dev clang" all
[ "$code" -eq 1 ] || fail "no root, no sudo: exit $code"
[ ! -s "$work/nosudo.log" ] || fail "no root, no sudo, yet: $(cat "$work/nosudo.log")"
[ "$(wc -l <"$work/nosudo.err")" -eq 1 ] || fail "no root, no sudo: not one line: $(cat "$work/nosudo.err")"
grep -q 'apt-get install -y --no-install-recommends nlohmann-json3-dev clang$' "$work/nosudo.err" ||
    fail "no root, no sudo: no command to run: $(cat "$work/nosudo.err")"

run unknown 0 "" nonsense
[ "$code" -eq 2 ] || fail "unknown group: exit $code"

[ "$status" -eq 0 ] && echo "install-deps as expected"
exit "$status"
