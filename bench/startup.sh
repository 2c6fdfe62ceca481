#!/usr/bin/env bash
# Start-up time (from the fork to the main window's map event) and peak resident memory of
# brisvane, beside the toolkit's floor (wish titling its window) and the same window written as
# a wish script. The three take turns, RUNS times each, on the current display; prints the
# median, minimum and maximum of each and the medians' ratios.
# Usage: startup.sh BUILD_DIR [RUNS]
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ] || [ ! -x "$1/bench/startup_probe" ]; then
    echo "usage: $0 BUILD_DIR [RUNS], a build with -DBRISVANE_BENCH=ON; run it on a display" >&2
    exit 2
fi
build=$(realpath "$1")
runs=${2:-21}
cd "$(dirname "$0")/.."
# The main window's title, from the version's one source; the wish scripts read it too.
export BRISVANE_TITLE="Brisvane $(sed -n 's/^project(brisvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
probe=("$build/bench/startup_probe" "$BRISVANE_TITLE")
icons=(packaging/org.example.brisvane-48.png packaging/org.example.brisvane-128.png)
names=(floor_wish wish_script brisvane)
commands=("wish8.6 bench/floor.tcl" "wish8.6 bench/exam.tcl ${icons[*]}" "$build/ui/brisvane")
results=$(mktemp)
trap 'rm -f "$results"' EXIT

for _ in 1 2; do # warm the file cache
    for command in "${commands[@]}"; do "${probe[@]}" $command >/dev/null; done
done
# Each round starts with another of the three, so that none always follows the same one.
for ((run = 0; run < runs; run++)); do
    for step in 0 1 2; do
        i=$(((run + step) % 3))
        echo "${names[$i]} $("${probe[@]}" ${commands[$i]})" >>"$results"
    done
done

# stats NAME COLUMN: "median min max" of one program's figures.
stats() {
    awk -v name="$1" -v column="$2" '$1 == name { print $column }' "$results" | sort -g |
        awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)], v[1], v[NR] }'
}
report() {
    local title=$1 column=$2 unit=$3 goal=$4
    echo "== $title ($runs runs each: median, min, max; ratios of the medians)"
    read -r floor _ _ <<<"$(stats floor_wish "$column")"
    read -r script _ _ <<<"$(stats wish_script "$column")"
    for name in "${names[@]}"; do
        read -r median low high <<<"$(stats "$name" "$column")"
        awk -v n="$name" -v m="$median" -v lo="$low" -v hi="$high" -v f="$floor" -v s="$script" \
            -v u="$unit" -v g="$([ "$name" = brisvane ] && echo "$goal")" \
            'BEGIN {
                verdict = g == "" ? "" : sprintf("goal x%.2f of the script: %s", g, (m / s <= g) ? "met" : "not met")
                printf "  %-12s %9.1f %s  (%.1f to %.1f)   x%.2f of the floor   x%.2f of the wish script  %s\n", n, m, u, lo, hi, m / f, m / s, verdict
            }'
    done
}
report "start-up to the mapped window" 2 ms 1.02
report "peak resident memory" 3 KiB 1.08
