#!/bin/sh
# The language server's part of the benchmark: for the examples and a large
# generated description (1 MB, and 10 MB), the time from a didChange to the
# publishDiagnostics of that version (median and slowest of BENCH_CHANGES
# changes), beside the plain compile of the same file by dscc (hyperfine's
# median, process start included). bench/run.sh calls it last; it builds
# what it needs in build-bench/.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build-bench"
jobs=$(nproc 2>/dev/null || echo 2)
changes=${BENCH_CHANGES:-50}

command -v hyperfine >/dev/null 2>&1 || { echo "bench/lsp.sh: hyperfine is missing" >&2; exit 1; }
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target dscc dscc-lsp templates >/dev/null
c++ -O2 -std=c++20 -Wall -Wextra -I tests -o "$build/lsp_latency" bench/lsp_latency.cpp
# run.sh has built the generator already when it calls this script.
[ "$build/generate" -nt bench/generate.cpp ] || c++ -O2 -std=c++20 -Wall -Wextra -o "$build/generate" bench/generate.cpp

inputs="$build/lsp-inputs"
work="$build/lsp-work"
mkdir -p "$inputs" "$work"
cp examples/*.dsc "$inputs/"
"$build/generate" large "$inputs/large-1MB.dsc" 1
"$build/generate" large "$inputs/large-10MB.dsc" 10

echo
printf '%-16s %8s %12s %18s %14s\n' "language server" MB "dscc ms" "change->diag ms" "slowest ms"
for f in "$inputs"/*.dsc; do
    (cd "$work" && hyperfine -N --warmup 2 --runs 10 --export-csv "$work/compile.csv" "$build/dscc -q $f" >/dev/null 2>&1)
    compile=$(sed -n 2p "$work/compile.csv" | cut -d, -f4)
    set -- $("$build/lsp_latency" "$build/dscc-lsp" "$f" "$changes")
    awk -v name="$(basename "$f")" -v b="$(wc -c <"$f")" -v c="$compile" -v m="$1" -v s="$2" \
        'BEGIN { printf "%-16s %8.2f %12.2f %18.2f %14.2f\n", name, b / 1e6, c * 1e3, m, s }'
done
