#!/usr/bin/env bash
# The real program, driven from outside: New Password, select a row with the mouse, Ctrl+C,
# read the clipboard and its secret mark; the window class and icon, also of a second instance;
# Exit; a window manager's close; no display; arguments.
# Usage: e2e_main_window.sh BRISVANE WM_CLOSE
set -euo pipefail
source "$(dirname "$0")/e2e-lib.sh"
begin_e2e "BRISVANE WM_CLOSE" "$@"
WM_CLOSE=$2

echo "copy a new password with the mouse and Ctrl+C"
start_brisvane
[ "$(xprop -id "$wid" WM_CLASS)" = 'WM_CLASS(STRING) = "brisvane", "Brisvane"' ] ||
    fail "window class: $(xprop -id "$wid" WM_CLASS)"
[ "$(widget_count)" -eq 4 ] || fail "expected 4 widgets and no rows at start"
click $(center 3)
poll "$WAIT" eval '[ "$(widget_count)" -eq 5 ]' || fail "New Password added no row"
click $(center 4) 1 3
poll "$WAIT" eval '[ -n "$(selection primary)" ]' || fail "a triple-click selected nothing"
row=$(selection primary)
is_password "$row" 6 || fail "the row holds '$row', not a password of 6"
xdotool key --clearmodifiers ctrl+c
poll "$WAIT" has_selection clipboard "$row" || fail "clipboard: '$(selection clipboard)', row: '$row'"
xclip -o -selection clipboard -t TARGETS | grep -qx x-kde-passwordManagerHint ||
    fail "the clipboard offers no password hint: $(xclip -o -selection clipboard -t TARGETS)"
[ "$(xclip -o -selection clipboard -t x-kde-passwordManagerHint)" = secret ] ||
    fail "password hint: $(xclip -o -selection clipboard -t x-kde-passwordManagerHint)"

echo "Ctrl+C without a selection leaves another program's clipboard as it was"
give_clipboard_to_xclip 'not a password'
click $(center 4)
poll "$WAIT" eval '[ -z "$(selection primary)" ]' || fail "a click left the row selected"
xdotool key --clearmodifiers ctrl+c
# The program handles events in order: once the new row shows, Ctrl+C has been handled.
click $(center 3)
poll "$WAIT" eval '[ "$(widget_count)" -eq 6 ]' || fail "New Password added no row"
xclip_kept_clipboard 'not a password'

echo "the window shows the program's icon, set once the window has shown"
icons() { xprop -id "$wid" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' '; }
poll "$WAIT" eval '[ "$(icons)" = "Icon (48 x 48) Icon (128 x 128) " ]' ||
    fail "window icons: '$(icons)'"

echo "a second instance has the same class and name: neither is registered for Tk's send"
"$BRISVANE" 2>"$WORK/stderr2" &
second=$!
second_window() { xdotool search --name "$MAIN_TITLE" | grep -vx "$wid"; }
poll "$WAIT" second_window >/dev/null || fail "the second instance shows no window"
[ "$(xprop -id "$(second_window)" WM_CLASS)" = 'WM_CLASS(STRING) = "brisvane", "Brisvane"' ] ||
    fail "second instance's class: $(xprop -id "$(second_window)" WM_CLASS)"
"$WM_CLOSE" "$(second_window)"
wait "$second" || fail "the second instance ended with status $?"
[ ! -s "$WORK/stderr2" ] || fail "the second instance wrote: $(cat "$WORK/stderr2")"

echo "Exit ends the program with status 0"
click $(center 6)
ends_cleanly

echo "closing the main window ends the program with status 0"
start_brisvane
"$WM_CLOSE" "$wid"
expect_exit 0

echo "arguments are not read, not even the toolkit's own"
start_brisvane -display :4095 -geometry 10x10+500+500 -name other
[ "$(xprop -id "$wid" WM_CLASS)" = 'WM_CLASS(STRING) = "brisvane", "Brisvane"' ] ||
    fail "-name was read"
[ "$(widgets | tail -n 1 | cut -d' ' -f5)" -lt 500 ] || fail "-geometry was read"
"$WM_CLOSE" "$wid"
expect_exit 0

echo "without a display the program says why in one line and exits with 1"
for display in unset :4095; do
    status=0
    if [ "$display" = unset ]; then
        env -u DISPLAY "$BRISVANE" 2>"$WORK/stderr" || status=$?
        reason='no display name and no $DISPLAY environment variable'
    else
        DISPLAY=$display "$BRISVANE" 2>"$WORK/stderr" || status=$?
        reason='couldn'"'"'t connect to display ":4095"'
    fi
    [ "$status" -eq 1 ] || fail "exit status $status without display ($display)"
    [ "$(cat "$WORK/stderr")" = "brisvane: cannot open the display: $reason" ] ||
        fail "stderr without display ($display): $(cat "$WORK/stderr")"
done
echo "all passed"
