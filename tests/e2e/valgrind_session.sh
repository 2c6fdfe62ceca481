#!/usr/bin/env bash
# Runs the real program under valgrind's memcheck on the current display and drives a session
# from outside: 20 presses of New Password, two About windows, a Copy through the menu, Exit.
# Fails on any invalid read, write or free, and on memory definitely lost by the program's own
# code; what the toolkit's libraries lose (tests/e2e/valgrind.supp) is shown apart.
# Usage: valgrind_session.sh BRISVANE
set -euo pipefail
export E2E_WAIT=${E2E_WAIT:-60}
source "$(dirname "$0")/e2e-lib.sh"
begin_e2e "BRISVANE" "$@"
[ -x "$1" ] || { echo "valgrind_session.sh: $1 is not a program" >&2; exit 2; }
BRISVANE=valgrind
log=$WORK/memcheck.log

# If valgrind or the program cannot start, start_brisvane says so at once with valgrind's own
# words, which go to stderr before the log file takes over.
start_brisvane --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect \
    --num-callers=40 --suppressions="$(dirname "$0")/valgrind.supp" --log-file="$log" "$1"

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
# leak NAME: "BYTES bytes in BLOCKS blocks" from the leak summary's line NAME.
leak() { sed -n "s/^==[0-9]*== *$1: \(.*\)$/\1/p" "$log"; }
invalid=$(grep -cE 'Invalid (read|write|free)|Mismatched free' "$log" || true)
echo "  the test fails on these:"
echo "    invalid reads, writes and frees: $invalid"
echo "    definitely lost: $(leak 'definitely lost')"
echo "    indirectly lost: $(leak 'indirectly lost')"
echo "  not the program's, shown for what they are:"
echo "    possibly lost:   $(leak 'possibly lost') (pieces of Tcl's own 16 KiB allocation blocks)"
echo "    still reachable: $(leak 'still reachable') (what the libraries keep until exit)"
echo "    suppressed:      $(leak 'suppressed') (lost inside fontconfig: tests/e2e/valgrind.supp)"
if [ "$invalid" -gt 0 ]; then
    grep -A12 -E 'Invalid (read|write|free)|Mismatched free' "$log" >&2
    fail "memcheck found invalid memory accesses"
fi
if grep -q 'definitely lost in loss record' "$log"; then
    grep -A30 'definitely lost in loss record' "$log" >&2
    fail "the program lost memory"
fi
echo "all passed"
