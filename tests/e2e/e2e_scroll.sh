#!/usr/bin/env bash
# The real program with more rows than the screen holds: sixty presses of New Password on a
# 1920x1080 display. The newest row and Exit stay in view; the first row comes back into view
# with the mouse wheel and with Tab. Run it under `BRISVANE_SCREEN=1920x1080 tests/with-display`.
# Usage: e2e_scroll.sh BRISVANE
set -euo pipefail
source "$(dirname "$0")/e2e-lib.sh"
begin_e2e "BRISVANE" "$@"

screen_height=$(xwininfo -root | awk '/Height:/ { print $2 }')
rows() { widgets | sed '1,3d;$d'; }
# whole_on_screen LINE: the widget given as a line of `children` lies wholly on the screen.
whole_on_screen() { read -r _ _ h _ y <<<"$1" && [ "$y" -ge 0 ] && [ $((y + h)) -le "$screen_height" ]; }
# text_of LINE: the text of the row given as a line of `children`, selected by a triple-click.
text_of() {
    local x y
    read -r x y <<<"$(midpoint <<<"$1")"
    click "$x" "$y" 1 3
    poll "$WAIT" eval '[ -n "$(selection primary)" ]' || fail "a triple-click selected nothing"
    selection primary
}

start_brisvane
xdotool windowfocus --sync "$wid"
echo "the first and the sixtieth password are 26 long, the others 6"
keys Tab End
click $(center 3)
poll "$WAIT" eval '[ "$(widget_count)" -eq 5 ]' || fail "New Password added no row"
keys Home
for press in $(seq 2 59); do
    click $(center 3)
done
keys End
click $(center 3)
poll "$WAIT" eval '[ "$(widget_count)" -gt 20 ] && [ "$(widgets | tail -n 2 | head -n 1 | cut -d" " -f5)" -gt 900 ]' ||
    fail "the rows did not fill the screen"
# The last presses may still be on their way: wait until the window stops changing.
settled() {
    local now
    now=$(widgets)
    [ "$now" = "${last_seen:-}" ] || { last_seen=$now; false; }
}
poll "$WAIT" settled || fail "the window kept changing"

echo "the newest row and Exit are wholly in view"
whole_on_screen "$(widgets | tail -n 1)" || fail "Exit is not wholly on the screen: $(widgets | tail -n 1)"
newest=$(rows | tail -n 1)
whole_on_screen "$newest" || fail "the newest row is not wholly on the screen: $newest"
[ "$(echo "$newest" | cut -d' ' -f5)" -lt "$(widgets | tail -n 1 | cut -d' ' -f5)" ] ||
    fail "the newest row is not above Exit"
text=$(text_of "$newest")
is_password "$text" 26 || fail "the lowest row holds '$text', not the newest password"
keys ctrl+c
poll "$WAIT" has_selection clipboard "$text" || fail "Ctrl+C on a scrolled row copied '$(selection clipboard)'"
[ "$(xclip -o -selection clipboard -t x-kde-passwordManagerHint)" = secret ] ||
    fail "the copy from a scrolled row carries no password hint"

echo "the mouse wheel brings the first row back into view"
read -r x y <<<"$(midpoint <<<"$newest")"
xdotool mousemove "$x" "$y" click --repeat 30 --delay 20 4
poll "$WAIT" eval '[ "$(rows | head -n 1 | cut -d" " -f5)" -eq $(($(widget_field 3 5) + $(widget_field 3 3) + 5 + 4)) ]' ||
    fail "the first row is not at the top of the rows: $(rows | head -n 1)"
first=$(text_of "$(rows | head -n 1)")
is_password "$first" 26 || fail "the top row holds '$first', not the first password"

echo "Tab brings it back into view too"
xdotool mousemove "$x" "$y" click --repeat 30 --delay 20 5
poll "$WAIT" eval '[ "$(text_of "$(rows | tail -n 1)")" = "$text" ]' || fail "the wheel did not go back down"
# From the newest row, which the triple-click gave the focus: New Password, the slider, Exit,
# then the oldest row.
keys shift+Tab shift+Tab shift+Tab shift+Tab
poll "$WAIT" has_selection primary "$first" || fail "Shift+Tab from Exit did not select the first row"
top=$(rows | head -n 1)
[ "$(echo "$top" | cut -d' ' -f5)" -eq $(($(widget_field 3 5) + $(widget_field 3 3) + 5 + 4)) ] ||
    fail "Shift+Tab from Exit left the first row out of view: $top"
click $(center "$(widget_count)")
ends_cleanly
echo "all passed"
