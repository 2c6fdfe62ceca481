#!/usr/bin/env bash
# Starts a program, waits until its window titled "Brisvane 3.0.1" shows, optionally presses
# New Password ROWS times, closes the window as a window manager does and waits for the end.
# Usage: show_and_close.sh BUILD_DIR ROWS PROGRAM [ARGUMENT...]
set -euo pipefail
build=$1
rows=$2
shift 2
"$@" &
pid=$!
wid=$("$build/bench/await_window" "Brisvane 3.0.1")
if [ "$rows" -gt 0 ]; then
    # New Password is the third widget from the top of the window's content.
    frame=$(xwininfo -children -id "$(xwininfo -children -id "$wid" | grep -o '^ *0x[0-9a-f]*' | head -n 1)" |
        grep -o '^ *0x[0-9a-f]*' | head -n 1)
    button=$(xwininfo -children -id "$frame" | sed -n 's/.* +\([0-9]*\)+\([0-9]*\)$/\2 \1/p' | sort -n | sed -n 3p)
    read -r y x <<<"$button"
    xdotool mousemove $((x + 10)) $((y + 10)) click --repeat "$rows" --delay 2 1
fi
"$build/tests/wm_close" "$wid"
wait "$pid"
