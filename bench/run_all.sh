#!/usr/bin/env bash
# Runs every benchmark of a build and prints each measurement as a ratio against a floor
# measured in the same run. Needs a display. Usage: run_all.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1

# ratios: reads Google Benchmark's CSV and prints every benchmark's median time against the
# floor's, which comes first.
ratios() {
    awk -F, '/_median",/ {
        name = $1; gsub(/"|_median/, "", name); time = $3
        if (name ~ /^floor_/) floor = time
        printf "  %-28s %12.0f ns   x%.2f of the floor\n", name, time, time / floor
    }'
}
runs=(--benchmark_format=csv --benchmark_repetitions=5 --benchmark_report_aggregates_only=true)

echo "== one password"
"$build/bench/password_bench" "${runs[@]}" 2>/dev/null | ratios

echo "== one New Password row"
"$build/bench/window_bench" "${runs[@]}" 2>/dev/null | ratios

echo "== start-up: start, show the window, close it"
show="bench/show_and_close.sh $build"
hyperfine --warmup 3 --runs 30 --style basic --export-json "$build/startup.json" \
    -n floor_wish "$show 0 wish8.6 bench/floor.tcl" -n brisvane "$show 0 $build/ui/brisvane" |
    grep -E "Time|±|faster|brisvane|floor"

echo "== peak memory (resident set, KiB)"
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
floor=$(peak $show 0 wish8.6 bench/floor.tcl)
idle=$(peak $show 0 "$build/ui/brisvane")
rows=$(peak $show 500 "$build/ui/brisvane")
echo "  floor_wish           $floor"
echo "  brisvane             $idle   x$(awk "BEGIN { printf \"%.2f\", $idle / $floor }") of the floor"
echo "  brisvane, 500 rows   $rows   about $(((rows - idle) * 1024 / 500)) bytes a row"
