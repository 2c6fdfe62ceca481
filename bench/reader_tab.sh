#!/usr/bin/env bash
# How long Orca takes to say a row after Tab brings the focus to it, with 1 and with 61 rows in
# the window, for Brisvane and for a GTK 3 window built alike (gtk_rows.py): from the key to the
# row's name in Orca's speech, ROUNDS times each (Tab to the row, Shift+Tab back). Prints the
# median, minimum and maximum of each and the ratios of the medians: 61 rows against 1, and
# Brisvane against GTK. Needs Debian's orca; starts its own session bus.
# Usage: reader_tab.sh BRISVANE [ROUNDS] (on a display)
set -euo pipefail
source "$(dirname "$0")/../tests/e2e/e2e-lib.sh"
skip() {
    echo "not measured: $*"
    exit 0
}
command -v orca >/dev/null || skip "orca is not installed"
in_own_session_bus "$@"
rounds=${2:-9}
begin_e2e "BRISVANE" "$1"
source "$(dirname "$0")/../tests/readers/orca-lib.sh"
start_orca
results=$WORK/tab-times

# tab_to_row NAME: presses Tab, waits for Orca to say something after the key's own echo (the
# row: Brisvane's by its name, GTK's by its text), and notes the time it took in ms.
tab_to_row() {
    local before started
    before=$(spoken | wc -l)
    started=$(date +%s%N)
    keys Tab
    poll 10 eval '[ "$(spoken | tail -n +'"$((before + 1))"' | grep -vc "^tab$")" -gt 0 ]' ||
        fail "Orca said nothing after Tab: $(spoken | tail -n +$((before + 1)))"
    echo "$1 $((($(date +%s%N) - started) / 1000000))" >>"$results"
}
# measure NAME: times Tab to a row ROUNDS times, going back by Shift+Tab between.
measure() {
    local round
    for ((round = 0; round < rounds; round++)); do
        tab_to_row "$1"
        sleep 1
        keys shift+Tab
        sleep 1.5
    done
}

for rows in 1 61; do
    start_brisvane
    says "Brisvane $VERSION frame"
    keys Tab Tab
    for ((i = 0; i < rows; i++)); do xdotool key --delay 20 space; done
    says "(notification )?Password $rows"
    sleep 2
    measure "brisvane/$rows"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true

    /usr/bin/python3 "$(dirname "$0")/gtk_rows.py" "GTK rows $rows" "$rows" &
    gtk=$!
    says "GTK rows $rows frame"
    sleep 2
    measure "gtk/$rows"
    kill "$gtk"
    wait "$gtk" 2>/dev/null || true
done

# median NAME: "median min max" of one case's times.
median() {
    awk -v name="$1" '$1 == name { print $2 }' "$results" | sort -g |
        awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)], v[1], v[NR] }'
}
echo "== Tab to a row until Orca says it ($rounds rounds each: median, min, max in ms)"
for name in brisvane/1 brisvane/61 gtk/1 gtk/61; do
    printf '  %-12s %s\n' "$name" "$(median "$name")"
done
read -r b1 _ <<<"$(median brisvane/1)"
read -r b61 _ <<<"$(median brisvane/61)"
read -r g61 _ <<<"$(median gtk/61)"
echo "  61 rows against 1 row, Brisvane: +$((b61 - b1)) ms (goal: within 20 ms)"
echo "  Brisvane against GTK at 61 rows: x$(awk -v b="$b61" -v g="$g61" 'BEGIN { printf "%.2f", b / g }')"
