#!/bin/sh
# The benchmark: builds dscc (Release) in build-bench/, generates the inputs
# and times whole-process runs with hyperfine. For each input it prints the
# median wall time of dscc, its throughput and peak resident memory, and the
# same input's `cat FILE > /dev/null` and `wc -l FILE` medians from the same
# hyperfine run, with the ratios. The inputs:
#   capacity.dsc  every table filled as far as the image size allows
#   large.dsc     about 50 MB, mostly comment and text lines, a full set of tables
#   examples/*.dsc
# For the capacity input it also compares with dscc started without an
# argument (banner, usage line, exit), the cost of starting the process.
# Then it times generated descriptions of 5 and 50 MB (and 200 MB with
# BENCH_BIG=1) to show the cost is linear, the capacity description with its
# tables a quarter, half and wholly filled to show the same of the table
# work, and a run that ends on a fatal error beside the start-up, and
# prints each performance goal beside its measured ratio and whether it is
# met.
# DSCC=path times another build of dscc (its templates must lie beside it).
# Last, bench/lsp.sh times the language server from a change to its
# diagnostics.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build-bench"
jobs=$(nproc 2>/dev/null || echo 2)
runs=${BENCH_RUNS:-20}

command -v hyperfine >/dev/null 2>&1 || {
    echo "bench: hyperfine is missing (apt-get install -y hyperfine)" >&2
    exit 1
}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target dscc templates >/dev/null
c++ -O2 -std=c++20 -Wall -Wextra -o "$build/generate" bench/generate.cpp

inputs="$build/inputs"
work="$build/work"
mkdir -p "$inputs" "$work"
rm -f "$work/ratios.txt" "$work/rss.txt"
"$build/generate" capacity "$inputs/capacity.dsc"
"$build/generate" large "$inputs/large.dsc" 50
cp examples/*.dsc "$inputs/"
# dscc is timed as installed: a copy with its templates beside it. A
# program file as the linker wrote it lies in the page cache in smaller
# pieces than one written by a copy, and starts about 9 % slower from
# there, while cat and wc -l come installed.
built=${DSCC:-"$build/dscc"}
rm -rf "$work/installed"
mkdir -p "$work/installed"
cp "$built" "$(dirname "$built")"/template.* "$work/installed/"
dscc="$work/installed/$(basename "$built")"

# Every input must compile without a message: the figures are for clean runs.
for f in "$inputs"/*.dsc; do
    if ! (cd "$work" && "$dscc" "$f" >"$work/out.txt" 2>&1) || grep -q "): error\|): warning" "$work/out.txt"; then
        echo "bench: $f does not compile cleanly:" >&2
        grep "): " "$work/out.txt" | head >&2
        exit 1
    fi
done

# Field 4 of hyperfine's CSV export is the median, in seconds.
median() { sed -n "$(($2 + 1))p" "$1" | cut -d, -f4; }

# The cost of starting the process: dscc without an argument, timed in the
# same hyperfine run as the capacity input, right beside it. Machine noise
# comes in bursts, so this is done three times and the middle ratio taken.
startup_ratio() {
    for round in 1 2 3; do
        (cd "$work" && hyperfine -N -i --warmup 5 --runs "$runs" --export-csv "$work/startup.csv" \
            "$dscc" "$dscc $inputs/capacity.dsc" >/dev/null 2>&1)
        s=$(median "$work/startup.csv" 1)
        t=$(median "$work/startup.csv" 2)
        awk -v s="$s" -v t="$t" 'BEGIN { printf "%.4f %.6f %.6f\n", t / s, s, t }'
    done | sort -n | sed -n 2p
}

printf '%-14s %9s %9s %10s %9s %8s %9s %9s %9s %9s\n' \
    input MB "dscc ms" "MB/s" "RSS MB" "cat ms" "wc -l ms" "dscc/cat" "dscc/wc" "wc/dscc"
for f in "$inputs"/capacity.dsc "$inputs"/large.dsc $(ls "$inputs"/*.dsc | grep -v '/capacity.dsc$\|/large.dsc$'); do
    name=$(basename "$f")
    n=$runs
    [ "$name" = large.dsc ] && n=$(( runs < 10 ? runs : 10 ))
    csv="$work/$name.csv"
    # Without a shell: hyperfine sends the programs' output to /dev/null, so
    # "cat FILE" is `cat FILE > /dev/null`. Three rounds, as for the start-up:
    # the round with the middle ratio of the input's goal (wc -l for
    # large.dsc, cat for the others) is the one printed.
    for round in 1 2 3; do
        (cd "$work" && hyperfine -N --warmup 2 --runs "$n" --export-csv "$csv" \
            "$dscc $f" "cat $f" "wc -l $f" >/dev/null 2>&1)
        awk -v t="$(median "$csv" 1)" -v c="$(median "$csv" 2)" -v w="$(median "$csv" 3)" \
            -v large="$([ "$name" = large.dsc ] && echo 1)" \
            'BEGIN { printf "%.6f %s %s %s\n", large ? t / w : t / c, t, c, w }'
    done | sort -n | sed -n 2p >"$work/round.txt"
    t=$(cut -d' ' -f2 "$work/round.txt")
    c=$(cut -d' ' -f3 "$work/round.txt")
    w=$(cut -d' ' -f4 "$work/round.txt")
    rss=0
    for i in 1 2 3; do
        r=$(cd "$work" && /usr/bin/time -f %M "$dscc" "$f" 2>&1 >/dev/null | tail -1)
        [ "$r" -gt "$rss" ] && rss=$r
    done
    bytes=$(wc -c <"$f")
    awk -v name="$name" -v b="$bytes" -v t="$t" -v c="$c" -v w="$w" -v rss="$rss" 'BEGIN {
        printf "%-14s %9.2f %9.2f %10.1f %9.1f %8.2f %9.2f %9.2f %9.2f %9.3f\n",
            name, b / 1e6, t * 1e3, b / 1e6 / t, rss / 1024, c * 1e3, w * 1e3, t / c, t / w, w / t }'
    awk -v t="$t" -v c="$c" -v w="$w" -v rss="$rss" -v name="$name" \
        'BEGIN { printf "%s %.4f %.4f %d\n", name, t / c, t / w, rss }' >>"$work/ratios.txt"
    if [ "$name" = capacity.dsc ]; then
        startup_ratio | tee "$work/startup.txt" | awk '{
            printf "%-14s dscc without an argument (start and exit): %.2f ms, capacity.dsc beside it %.2f ms: %.2f times that\n",
                "", $2 * 1e3, $3 * 1e3, $1 }'
    fi
done

# Linear cost: generated descriptions of growing size, their compile time
# and throughput (the 200 MB one only with BENCH_BIG=1).
sizes="5 50"
[ "${BENCH_BIG:-0}" = 1 ] && sizes="$sizes 200"
echo
printf '%-14s %9s %9s %10s %9s\n' scaling MB "dscc ms" "MB/s" "RSS MB"
for mb in $sizes; do
    f="$inputs/scale-$mb.dsc"
    "$build/generate" large "$f" "$mb"
    (cd "$work" && hyperfine -N --warmup 1 --runs 5 --export-csv "$work/scale.csv" "$dscc $f" >/dev/null 2>&1)
    t=$(median "$work/scale.csv" 1)
    r=$(cd "$work" && /usr/bin/time -f %M "$dscc" "$f" 2>&1 >/dev/null | tail -1)
    echo "$r" >>"$work/rss.txt"
    awk -v b="$(wc -c <"$f")" -v t="$t" -v r="$r" -v mb="$mb" \
        'BEGIN { printf "%-14s %9.2f %9.2f %10.1f %9.1f\n", "large " mb " MB", b / 1e6, t * 1e3, b / 1e6 / t, r / 1024 }'
    rm -f "$f"
done

# Filling the tables: the capacity description with its compiled tables
# filled to a quarter, a half and all of the image, timed beside the
# start-up in one hyperfine call. The work above the start-up per table line
# stays flat when every table search is bounded or sub-quadratic.
echo
printf '%-14s %9s %9s %12s %14s\n' filling lines "dscc ms" "above start" "us per line"
for pct in 25 50 100; do
    "$build/generate" capacity "$inputs/fill-$pct.dsc" "$pct"
done
(cd "$work" && hyperfine -N -i --warmup 5 --runs "$runs" --export-csv "$work/fill.csv" "$dscc" \
    "$dscc $inputs/fill-25.dsc" "$dscc $inputs/fill-50.dsc" "$dscc $inputs/fill-100.dsc" >/dev/null 2>&1)
s=$(median "$work/fill.csv" 1)
row=2
for pct in 25 50 100; do
    t=$(median "$work/fill.csv" "$row")
    awk -v pct="$pct" -v l="$(wc -l <"$inputs/fill-$pct.dsc")" -v t="$t" -v s="$s" 'BEGIN {
        printf "%-14s %9d %9.2f %12.2f %14.2f\n", "capacity " pct " %", l, t * 1e3, (t - s) * 1e3, (t - s) * 1e6 / l }'
    row=$((row + 1))
    rm -f "$inputs/fill-$pct.dsc"
done

# A run that ends on a fatal error (a brace still open at the end of the
# file) unwinds out of the compile, timed beside the start-up: the first
# throw of a run must cost next to nothing.
printf '%%%%FORMAT\nCLOCK: MREQ = { name = "MREQ", channel = 24,\n' >"$work/fatal.dsc"
(cd "$work" && hyperfine -N -i --warmup 5 --runs "$runs" --export-csv "$work/fatal.csv" \
    "$dscc" "$dscc $work/fatal.dsc" >/dev/null 2>&1)
awk -v s="$(median "$work/fatal.csv" 1)" -v t="$(median "$work/fatal.csv" 2)" 'BEGIN {
    printf "\n%-14s dscc without an argument %.2f ms, a brace left open at the end %.2f ms: %.2f times that\n",
        "fatal error", s * 1e3, t * 1e3, t / s }'

# The floors the goals are measured against: `cat` of an empty file beside
# dscc's own start, and the peak memory of a statically linked C++ program
# that does nothing.
: >"$work/empty"
start_vs_cat=$(for round in 1 2 3; do
    (cd "$work" && hyperfine -N -i --warmup 5 --runs "$runs" --export-csv "$work/empty.csv" \
        "$dscc" "cat $work/empty" >/dev/null 2>&1)
    awk -v s="$(median "$work/empty.csv" 1)" -v c="$(median "$work/empty.csv" 2)" 'BEGIN { printf "%.4f\n", s / c }'
done | sort -n | sed -n 2p)
printf 'int main() { return 0; }\n' >"$work/floor.cpp"
floor_rss=0
if c++ -O2 -static -o "$work/floor" "$work/floor.cpp" 2>/dev/null; then
    floor_rss=$(/usr/bin/time -f %M "$work/floor" 2>&1 | tail -1)
fi

echo
printf '%-52s %8s %8s %s\n' goal limit measured met
goal() {
    awk -v what="$1" -v limit="$2" -v value="$3" \
        'BEGIN { printf "%-52s %8.2f %8.2f %s\n", what, limit, value, (value <= limit ? "yes" : "no") }'
}
while read -r name to_cat to_wc rss; do
    case "$name" in
        capacity.dsc) ;;
        large.dsc) goal "large.dsc / wc -l" 1.5 "$to_wc" ;;
        *) goal "$name / cat" 1.2 "$to_cat" ;;
    esac
done <"$work/ratios.txt"
goal "dscc without an argument / cat of an empty file" 1.1 "$start_vs_cat"
goal "capacity.dsc / dscc without an argument" 1.3 "$(cut -d' ' -f1 "$work/startup.txt")"
if [ "$floor_rss" -gt 0 ]; then
    peak=$( (cut -d' ' -f4 "$work/ratios.txt"; cat "$work/rss.txt") | sort -n | tail -1)
    goal "peak RSS / a static do-nothing C++ program" 1.2 "$(awk -v p="$peak" -v f="$floor_rss" 'BEGIN { print p / f }')"
else
    echo "peak RSS goal not measured: no static C++ program could be linked here"
fi

# The language server: change-to-diagnostics time beside the plain compile.
"$root/bench/lsp.sh"
