#!/usr/bin/env bash
# The real program in a person's hurry, driven from outside: Exit pressed twice fast, the main
# window closed while About windows and the menu are open, a right-click while the menu is up,
# and hundreds of presses of New Password in a burst. Each time: no crash, no error dialog from
# Tcl, nothing on stderr, exit status 0. Usage: e2e_hurry.sh BRISVANE WM_CLOSE
set -euo pipefail
source "$(dirname "$0")/e2e-lib.sh"
begin_e2e "BRISVANE WM_CLOSE" "$@"
WM_CLOSE=$2

no_error_dialog() {
    ! xdotool search --name '^Application Error$' >/dev/null 2>&1 ||
        fail "Tcl reported an error in a dialog"
}

echo "Exit pressed twice fast"
start_brisvane
read -r x y <<<"$(center 4)"
xdotool mousemove "$x" "$y" click --repeat 2 --delay 20 1
ends_cleanly

echo "the main window closed with two About windows and the menu open"
start_brisvane
for opened in 1 2; do
    open_about_window "$opened"
done
click $(center 2) 3
popped_menu >/dev/null || fail "no menu after a right-click"
"$WM_CLOSE" "$wid"
ends_cleanly

echo "a right-click while the menu is up"
start_brisvane
click $(center 3)
poll "$WAIT" eval '[ "$(widget_count)" -eq 5 ]' || fail "New Password added no row"
click $(center 1) 3
popped_menu >/dev/null || fail "no menu after a right-click"
click $(center 4) 3
xdotool key Escape
poll "$WAIT" menu_is_gone || xdotool key Escape
poll "$WAIT" menu_is_gone || fail "the menu stayed up"
no_error_dialog
click $(center 3)
poll "$WAIT" eval '[ "$(widget_count)" -eq 6 ]' || fail "New Password no longer works"
click $(center 6)
ends_cleanly

echo "hundreds of presses of New Password in a burst"
start_brisvane
read -r x y <<<"$(center 3)"
xdotool mousemove "$x" "$y" click --repeat 300 --delay 1 1
screen_height=$(xdotool getdisplaygeometry | cut -d' ' -f2)
# Once the rows fill the screen, the window stops growing and hides the rows that do not fit;
# Exit stays at its bottom, in view.
exit_in_view() {
    local bottom
    bottom=$(widgets | tail -n 1 | awk '{ print $5 + $3 }')
    [ "$(widget_count)" -gt 20 ] && [ "$bottom" -le "$screen_height" ]
}
poll 20 exit_in_view || fail "after the burst: $(widget_count) widgets, Exit at $(widgets | tail -n 1)"
no_error_dialog
click $(center "$(widget_count)")
ends_cleanly
echo "all passed"
