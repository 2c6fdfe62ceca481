#!/usr/bin/env bash
# Start-up time (from the fork to the main window's map event), peak resident memory, the
# memory of the shared C++ runtime and the program's own anonymous memory of brisvane, beside
# the toolkit's floor (wish titling its window) and the same window written as a wish script,
# with its icon and without. The four take turns, RUNS times each, on the current display;
# prints the median, minimum and maximum of each and the medians' ratios. The runtime's share
# and the anonymous memory are read from /proc/PID/smaps, which needs root for brisvane (it
# makes itself not dumpable); they are left out for other users.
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
names=(floor_wish wish_script wish_no_icon brisvane)
commands=("wish8.6 bench/floor.tcl" "wish8.6 bench/exam.tcl ${icons[*]}" "wish8.6 bench/exam.tcl"
    "$build/ui/brisvane")
results=$(mktemp)
trap 'rm -f "$results"' EXIT

for _ in 1 2; do # warm the file cache
    for command in "${commands[@]}"; do "${probe[@]}" $command >/dev/null; done
done
# Each round starts with another of the four, so that none always follows the same one.
for ((run = 0; run < runs; run++)); do
    for step in 0 1 2 3; do
        i=$(((run + step) % 4))
        echo "${names[$i]} $("${probe[@]}" ${commands[$i]})" >>"$results"
    done
done

# stats NAME COLUMN: "median min max" of one program's figures.
stats() {
    awk -v name="$1" -v column="$2" '$1 == name { print $column }' "$results" | sort -g |
        awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)], v[1], v[NR] }'
}
# report TITLE COLUMN UNIT GOAL [AGAINST]: one figure of each program, beside the floor's and
# the wish script's (AGAINST, the one the goal is for: wish_script unless given).
report() {
    local title=$1 column=$2 unit=$3 goal=$4 against=${5:-wish_script}
    echo "== $title ($runs runs each: median, min, max; ratios of the medians)"
    if awk -v column="$column" '$column == "-" { found = 1 } END { exit !found }' "$results"; then
        echo "  not read: /proc/PID/smaps of brisvane needs root"
        return
    fi
    read -r floor _ _ <<<"$(stats floor_wish "$column")"
    read -r script _ _ <<<"$(stats "$against" "$column")"
    for name in "${names[@]}"; do
        read -r median low high <<<"$(stats "$name" "$column")"
        awk -v n="$name" -v m="$median" -v lo="$low" -v hi="$high" -v f="$floor" -v s="$script" \
            -v u="$unit" -v a="$against" -v g="$([ "$name" = brisvane ] && echo "$goal")" \
            'BEGIN {
                ratio = function_ratio(m, s)
                verdict = g == "" ? "" : sprintf("goal x%.2f of %s: %s", g, a, (ratio != "" && m / s <= g) ? "met" : "not met")
                printf "  %-12s %9.1f %s  (%.1f to %.1f)   x%s of the floor   x%s of %s  %s\n", n, m, u, lo, hi, function_ratio(m, f), ratio, a, verdict
            }
            function function_ratio(x, y) { return y > 0 ? sprintf("%.2f", x / y) : "-" }'
    done
}
report "start-up to the mapped window" 2 ms 1.03
report "start-up to the mapped window, against the script without an icon" 2 ms 1.03 wish_no_icon
report "peak resident memory" 3 KiB 1.12
report "the program's own anonymous memory (heap, stack, data), half a second after the window showed" 5 KiB 1.02
report "the shared C++ runtime's resident memory (libstdc++, libgcc_s), counted apart" 6 KiB ""
report "processor time, start-up and close" 4 ms ""
