#!/usr/bin/env bash
# The real program under a window manager (openbox), used by keyboard alone: Tab to the slider
# and the arrow keys, Return, the keypad's Enter and Space on New Password, Tab to the newest
# row and Ctrl+C, the Menu key and Shift+F10 for Copy and About.., Escape in the About window,
# and Tab on to Exit.
# Usage: e2e_keyboard.sh BRISVANE
set -euo pipefail
source "$(dirname "$0")/e2e-lib.sh"
begin_e2e "BRISVANE" "$@"

start_window_manager
start_brisvane
poll "$WAIT" eval '[ "$(focused_window)" = "$wid" ]' || fail "the window manager gave no focus"

echo "Tab reaches the slider; the arrow keys, Home and End move it"
keys Tab Right Right Right End Home Right Right
echo "Return, the keypad's Enter and Space press New Password"
keys Tab Return KP_Enter space
poll "$WAIT" eval '[ "$(widget_count)" -eq 7 ]' || fail "three keys made $(($(widget_count) - 4)) rows"

echo "Tab selects the newest password and Ctrl+C copies it"
keys Tab
poll "$WAIT" eval '[ -n "$(selection primary)" ]' || fail "Tab selected no password"
newest=$(selection primary)
is_password "$newest" 8 || fail "the newest row holds '$newest', not a password of 8"
keys ctrl+c
poll "$WAIT" has_selection clipboard "$newest" || fail "Ctrl+C copied '$(selection clipboard)'"

echo "the Menu key opens the menu on the focused row at Cut; Down, Return is Copy"
give_clipboard_to_xclip 'not a password'
keys Menu
popped_menu >/dev/null || fail "the Menu key opened no menu"
keys Down Return
poll "$WAIT" menu_is_gone || fail "the menu stayed after Return"
poll "$WAIT" has_selection clipboard "$newest" || fail "Copy by keyboard gave '$(selection clipboard)'"
wait "$xclip" 2>/dev/null || true

echo "Shift+F10 opens the menu; Up from Cut is About.., which opens an About window that Escape closes"
keys shift+F10
popped_menu >/dev/null || fail "Shift+F10 opened no menu"
keys Up Return
poll "$WAIT" eval '[ "$(about_windows)" -eq 1 ]' || fail "About.. by keyboard opened no window"
about=$(xdotool search --name "$ABOUT_TITLE")
poll "$WAIT" eval '[ "$(focused_window)" = "$about" ]' || fail "the About window has no focus"
[ "$(xprop -id "$about" WM_CLASS)" = 'WM_CLASS(STRING) = "about1", "Brisvane"' ] ||
    fail "About window class: $(xprop -id "$about" WM_CLASS)"
xprop -id "$about" WM_TRANSIENT_FOR | grep -q "window id # 0x" || fail "the About window is not transient"
keys Tab Escape
poll "$WAIT" eval '[ "$(about_windows)" -eq 0 ]' || fail "Escape left the About window open"

echo "Tab goes on through the older rows to Exit, and Space there ends the program"
poll "$WAIT" eval '[ "$(focused_window)" = "$wid" ]' || fail "the focus did not come back"
keys Tab Tab Tab space
ends_cleanly
echo "all passed"
