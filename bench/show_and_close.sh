#!/usr/bin/env bash
# Starts a program, waits until its window titled "Brisvane 3.0.1" shows, optionally presses
# New Password ROWS times, closes the window as a window manager does and waits for the end.
# Usage: show_and_close.sh BUILD_DIR ROWS PROGRAM [ARGUMENT...]
set -euo pipefail
build=$1
rows=$2
shift 2
source "$(dirname "$0")/../tests/e2e-lib.sh"
"$@" &
pid=$!
wid=$("$build/bench/await_window" "Brisvane 3.0.1")
if [ "$rows" -gt 0 ]; then
    read -r x y <<<"$(center 3)"
    xdotool mousemove "$x" "$y" click --repeat "$rows" --delay 2 1
fi
"$build/tests/wm_close" "$wid"
wait "$pid"
