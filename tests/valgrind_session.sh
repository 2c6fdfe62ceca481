#!/usr/bin/env bash
# Runs the real program under valgrind's memcheck on the current display and drives a session
# from outside: 20 presses of New Password, two About windows, a Copy through the menu, Exit.
# Fails on any invalid read, write or free, and on memory definitely lost by the program's own
# code; what the toolkit's libraries lose (tests/valgrind.supp) is shown apart.
# Usage: valgrind_session.sh BRISVANE
set -euo pipefail
WORK=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$WORK"' EXIT
export E2E_WAIT=${E2E_WAIT:-60}
source "$(dirname "$0")/e2e-lib.sh"
BRISVANE=valgrind
log=$WORK/memcheck.log

start_brisvane --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect \
    --num-callers=40 -s --suppressions="$(dirname "$0")/valgrind.supp" --log-file="$log" "$1"

echo "20 presses of New Password"
read -r x y <<<"$(center 3)"
for press in $(seq 20); do
    click "$x" "$y"
    poll "$WAIT" eval '[ "$(widget_count)" -eq $((4 + press)) ]' || fail "press $press added no row"
done

echo "two About windows"
for opened in 1 2; do
    open_about_window "$opened"
done

echo "a Copy through the menu"
click $(center 4) 1 3
poll "$WAIT" eval '[ -n "$(selection primary)" ]' || fail "a triple-click selected nothing"
row=$(selection primary)
choose $(center 4) 2
poll "$WAIT" has_selection clipboard "$row" || fail "clipboard '$(selection clipboard)', row '$row'"

echo "Exit"
click $(center "$(widget_count)")
expect_exit 0

echo "== what memcheck found"
sed -n '/HEAP SUMMARY/,/ERROR SUMMARY/p' "$log" | sed 's/^==[0-9]*== //' | grep -v '^$'
if grep -qE 'Invalid (read|write|free)|Mismatched free' "$log"; then
    grep -A12 -E 'Invalid (read|write|free)|Mismatched free' "$log" >&2
    fail "memcheck found invalid memory accesses"
fi
if grep -q 'definitely lost in loss record' "$log"; then
    grep -A30 'definitely lost in loss record' "$log" >&2
    fail "the program lost memory"
fi
echo "== lost inside the toolkit, suppressed above (count, bytes, name):"
grep 'used_suppression' "$log" | sed 's/^.*used_suppression: *//; s/ [^ ]*valgrind.supp:[0-9]*//' ||
    echo "none"
echo "all passed"
