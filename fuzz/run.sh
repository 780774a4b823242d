#!/bin/sh
# Builds the fuzz targets in build-fuzz/ with clang (the root CMake file
# with DSCC_FUZZ on) and runs each for the given number of seconds (default
# 60). Fails on any finding: a crash, a sanitizer report, a time-out, a
# leak or a broken check of the target; the input that found it is left in
# build-fuzz/findings/. An input that ever found a fault belongs in
# fuzz/regression/<target>/, which every run and the ordinary tests replay
# first.
set -eu
cd "$(dirname "$0")/.."

seconds=${1:-60}
case "$seconds" in
    ''|*[!0-9]*) echo "usage: fuzz/run.sh [SECONDS]" >&2; exit 2 ;;
esac
# Absolute paths: the compiler target works in a directory of its own.
root=$(pwd)
build="$root/build-fuzz"
jobs=$(nproc 2>/dev/null || echo 2)

# A build-fuzz/ configured from fuzz/ by an older checkout names another
# source directory; its cache goes, the corpus stays.
if [ -f "$build/CMakeCache.txt" ] && ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$root" "$build/CMakeCache.txt"; then
    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
cmake -S . -B "$build" -DDSCC_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

findings="$build/findings"
rm -rf "$findings"
mkdir -p "$findings" "$build/corpus/dscc" "$build/corpus/disdump"

# Description seeds: the bundled examples and the test fixtures.
cp examples/*.dsc fuzz/seeds/dscc/* "$build/corpus/dscc/"

# Disassembler-file seeds: whatever of the description seeds the
# sanitized compiler of this build compiles.
seedwork=$(mktemp -d)
for f in examples/*.dsc fuzz/seeds/dscc/*.dsc; do
    name=$(basename "$f" .dsc)
    cp "$f" "$seedwork/$name.dsc"
    if (cd "$seedwork" && "$build/dscc" "$name.dsc" >/dev/null 2>&1); then
        cp "$seedwork/$name.dis" "$build/corpus/disdump/"
    fi
done
rm -rf "$seedwork"

status=0
run_target() {
    target=$1
    max_len=$2
    shift 2
    echo "== $target: $seconds s"
    log="$build/$target.log"
    if ! "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$findings/$target-" \
        "$@" >"$log" 2>&1; then
        status=1
    fi
    grep -E "^#[0-9]+ *DONE|stat::number_of_executed_units|stat::peak_rss_mb" "$log" || true
    if grep -E -q "ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer)|runtime error:|==dscc_fuzz==" "$log"; then
        status=1
    fi
}

# The regression inputs join the corpus (git keeps no empty directory).
for t in dscc disdump; do
    [ -d "fuzz/regression/$t" ] && cp fuzz/regression/$t/* "$build/corpus/$t/" 2>/dev/null || true
done

run_target dscc_fuzz 16384 -dict="$root/fuzz/dsc.dict" "$build/corpus/dscc"
run_target disdump_fuzz 65536 "$build/corpus/disdump"

if [ -n "$(ls -A "$findings")" ]; then
    status=1
fi
if [ "$status" -ne 0 ]; then
    echo "fuzzing found a fault; inputs in $findings/, logs in build-fuzz/*.log:" >&2
    ls -l "$findings" >&2
    for log in "$build"/*.log; do
        grep -E -A 30 "ERROR:|runtime error:|==dscc_fuzz==" "$log" | head -60 >&2 || true
    done
    exit 1
fi
echo "fuzzing: no findings"
