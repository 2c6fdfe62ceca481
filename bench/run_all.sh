#!/usr/bin/env bash
# Runs every benchmark of a build on the current display and prints each measurement with its
# spread, as a ratio against a floor measured in the same run, and beside its goal.
# Usage: run_all.sh BUILD_DIR (a build with -DBRISVANE_BENCH=ON, on a display)
set -euo pipefail
if [ $# -ne 1 ] || [ ! -x "$1/bench/password_bench" ]; then
    echo "usage: $0 BUILD_DIR, a build with -DBRISVANE_BENCH=ON; run it on a display" >&2
    exit 2
fi
build=$(realpath "$1")
cd "$(dirname "$0")/.."

# ratios: reads Google Benchmark's CSV of repeated runs and prints, for each benchmark, the
# median time, the minimum and maximum of the repetitions, the median's ratio to the floor of
# the same argument (the benchmark named floor_..., which runs first), what it costs above the
# floor, and the goal for the ratio where there is one.
ratios() {
    awk -F, '/^"/ && !/_(mean|median|stddev|cv)"/ {
            gsub(/"|\/min_time:[0-9.]*|\/iterations:[0-9]*/, "", $1); print $1, $3
        }' |
        sort -k1,1 -k2,2g |
        awk '
            function flush() {
                if (count == 0) return
                median = (count % 2) ? t[(count + 1) / 2] : (t[count / 2] + t[count / 2 + 1]) / 2
                split(name, part, "/")
                if (part[1] ~ /^floor_/) floor[part[2]] = median
                line[name] = sprintf("%.0f %.0f %.0f", median, t[1], t[count])
                count = 0
            }
            $1 != name { flush(); name = $1 }
            { t[++count] = $2 }
            END {
                flush()
                goal["make_password/26"] = 1.50
                goal["new_password_press/0"] = goal["new_password_press/100"] = 1.10
                goal["new_password_press/200"] = goal["new_password_press/1000"] = 1.25
                for (name in line) {
                    split(name, part, "/"); split(line[name], m, " ")
                    f = (part[2] in floor) ? floor[part[2]] : floor[""]
                    # A cost is never negative: what takes no longer than its floor is at it or
                    # below it (the floor itself, noise, or a part that does less work).
                    above = (m[1] > f) ? sprintf("%8.0f ns above", m[1] - f) : (m[1] == f) ? "    the floor   " : "below the floor "
                    verdict = (name in goal) ? sprintf("goal x%.2f: %s", goal[name], (m[1] / f <= goal[name]) ? "met" : "not met") : ""
                    printf "  %-26s %10.0f ns  (%.0f to %.0f)   x%.2f of the floor  %s  %s\n",
                        name, m[1], m[2], m[3], m[1] / f, above, verdict
                }
            }' |
        sort -t/ -k2,2n -k1,1
}
runs=(--benchmark_format=csv --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true)

echo "== drawing one password, beside one getrandom(2) call for 32 bytes (15 repetitions)"
echo "   (median, min to max, ratio to the floor, cost above the floor, goal for the ratio and"
echo "   whether it is met; times move with the machine and its load, ratios much less)"
"$build/bench/password_bench" "${runs[@]}" 2>/dev/null | ratios

echo "== one click of New Password to its row shown, with 0, 100, 200 and 1,000 rows, beside the"
echo "   toolkit making and showing the row from a Tcl procedure"
"$build/bench/window_bench" "${runs[@]}" 2>/dev/null | ratios

bench/startup.sh "$build" 21

echo "== resident memory a row costs, after 10,000 rows"
press=$("$build/bench/row_memory" press 10000)
toolkit=$("$build/bench/row_memory" toolkit 10000)
echo "  toolkit alone      $toolkit bytes a row"
echo "  New Password       $press bytes a row   x$(awk "BEGIN { printf \"%.2f\", $press / $toolkit }") of the toolkit's"

# With Orca listening, where Orca is installed (scripts/install-deps test installs it).
bench/reader_tab.sh "$build/ui/brisvane"
