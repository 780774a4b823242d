#!/bin/sh
# Builds the fuzz targets in build-fuzz/ with clang (the root CMake file
# with DSCC_FUZZ on) and runs each for the given number of seconds (default
# 60) with the given number of workers. Fails on any finding: a crash, a
# sanitizer report, a time-out, a leak or a broken check of the target; the
# input that found it is left in build-fuzz/findings/. An input that ever
# found a fault belongs in fuzz/regression/<target>/, which every run and
# the ordinary tests replay first.
#
#   fuzz/run.sh [SECONDS [WORKERS]]
#
# WORKERS defaults to 1 for a run of a minute or less per target (CI's) and
# to one per core for a longer one; with more than one, libFuzzer's fork
# mode runs that many processes on the target's one corpus.
set -eu
cd "$(dirname "$0")/.."

seconds=${1:-60}
jobs=$(nproc 2>/dev/null || echo 2)
if [ "$seconds" -le 60 ] 2>/dev/null; then default_workers=1; else default_workers=$jobs; fi
workers=${2:-$default_workers}
for n in "$seconds" "$workers"; do
    case "$n" in
        ''|*[!0-9]*|0) echo "usage: fuzz/run.sh [SECONDS [WORKERS]]" >&2; exit 2 ;;
    esac
done
# Absolute paths: the seeds are compiled in a directory of their own.
root=$(pwd)
build="$root/build-fuzz"

# A build-fuzz/ configured from fuzz/ by an older checkout names another
# source directory; its cache goes, the corpus stays.
if [ -f "$build/CMakeCache.txt" ] && ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$root" "$build/CMakeCache.txt"; then
    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
cmake -S . -B "$build" -DDSCC_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null

# A short allocation history and a small quarantine: most of a target's
# time otherwise goes to recording where each of the JSON printer's and the
# compiler's many allocations came from, and to fresh pages for memory that
# is held back. Reports still name the faulting access in full.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:malloc_context_size=4:quarantine_size_mb=16"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

findings="$build/findings"
rm -rf "$findings"
mkdir -p "$findings" "$build/corpus/dscc" "$build/corpus/disdump" "$build/corpus/lsp"

# Description seeds: the bundled examples and the test fixtures.
cp examples/*.dsc fuzz/seeds/dscc/* "$build/corpus/dscc/"
# Server seeds: a whole session and a stream of malformed messages.
cp fuzz/seeds/lsp/* "$build/corpus/lsp/"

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
    echo "== $target: $seconds s, $workers worker(s)"
    log="$build/$target.log"
    parallel=""
    [ "$workers" -gt 1 ] && parallel="-fork=$workers"
    if ! "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$findings/$target-" \
        $parallel "$@" >"$log" 2>&1; then
        status=1
    fi
    grep -E "^#[0-9]+ *DONE|stat::number_of_executed_units|stat::peak_rss_mb|^INFO: fork: .*(DONE|exiting)|^#[0-9]+: cov" "$log" | tail -3 || true
    if grep -E -q "ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer)|runtime error:|==dscc_fuzz==|deadly signal" "$log"; then
        status=1
    fi
}

# The regression inputs join the corpus (git keeps no empty directory).
for t in dscc disdump lsp; do
    [ -d "fuzz/regression/$t" ] && cp fuzz/regression/$t/* "$build/corpus/$t/" 2>/dev/null || true
done

run_target dscc_fuzz 16384 -dict="$root/fuzz/dsc.dict" "$build/corpus/dscc"
run_target disdump_fuzz 65536 "$build/corpus/disdump"
run_target lsp_fuzz 65536 -dict="$root/fuzz/lsp.dict" "$build/corpus/lsp"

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
