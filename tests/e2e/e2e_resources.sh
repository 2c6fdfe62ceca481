#!/usr/bin/env bash
# The real program under X resources that another client on the display wrote, as an attacker
# would: resources that used to make a callback fail, beside scripts for Tk's error dialog and
# for every widget; then resources that would change what the program does. Both times the
# program must work exactly as without them, with no script run. Also: a row selected with the
# mouse marks the primary selection as secret.
# Usage: e2e_resources.sh BRISVANE
set -euo pipefail
source "$(dirname "$0")/e2e-lib.sh"
begin_e2e "BRISVANE" "$@"

# The script every script-valued resource holds: it leaves a file behind, whatever arguments
# Tk appends.
payload="apply {args {close [open $WORK/ran w]}}"

start_window_manager

echo "resources that once broke a callback, with scripts for Tk's error dialog: no script runs"
xrdb -merge <<EOF
Brisvane*Scale.digits: 4
Brisvane*Scale.resolution: 0.5
Brisvane*about1.use: 0x7777777
Brisvane*rows.class: Button
Brisvane*exam.class: Button
*ErrorDialog*Text.xScrollCommand: $payload
*ErrorDialog*Text.yScrollCommand: $payload
*ErrorDialog*TButton.takeFocus: $payload
*ErrorDialog*takeFocus: $payload
*Text.xScrollCommand: $payload
*TButton.command: $payload
*TButton.takeFocus: $payload
*Dialog*takeFocus: $payload
*command: $payload
*takeFocus: $payload
*validate: all
*validateCommand: $payload
*postCommand: $payload
*xScrollCommand: $payload
*yScrollCommand: $payload
EOF
start_brisvane
make_first_row
echo "the primary selection of a selected row is marked secret"
xclip -o -selection primary -t TARGETS | grep -qx x-kde-passwordManagerHint ||
    fail "PRIMARY's TARGETS: $(xclip -o -selection primary -t TARGETS | tr '\n' ' ')"
[ "$(xclip -o -selection primary -t x-kde-passwordManagerHint)" = secret ] ||
    fail "PRIMARY's mark reads '$(xclip -o -selection primary -t x-kde-passwordManagerHint)'"
# The pointer over the rows, Tab round the window and Return, the menu and an About window.
read -r x y <<<"$(newest_row | midpoint)"
xdotool mousemove $((x - 40)) "$y" mousemove "$x" $((y + 2)) mousemove $((x + 40)) "$y"
keys Tab Tab Tab Return
poll "$WAIT" eval '[ "$(widget_count)" -eq 6 ]' || fail "Return on New Password added no row"
choose $(newest_row | midpoint) 2
open_about_window 1
xdotool search --name '^About Brisvane' windowactivate --sync >/dev/null 2>&1 || true
keys Tab Escape
poll "$WAIT" eval '[ "$(about_windows)" -eq 0 ]' || fail "Escape left the About window open"
click $(center "$(widget_count)")
ends_cleanly
[ ! -e "$WORK/ran" ] || fail "a resource's script ran in the program"
xrdb -remove

echo "resources that would change what the program does change nothing"
cat >"$WORK/other.tcl" <<'EOF'
frame .container -container 1 -width 300 -height 300
pack .container
update
puts [winfo id .container]
flush stdout
EOF
"$WISH" "$WORK/other.tcl" -name other >"$WORK/other.id" &
other=$!
poll "$WAIT" eval '[ -s "$WORK/other.id" ]' || fail "the other client showed no window"
container=$(cat "$WORK/other.id")
xrdb -merge <<EOF
Brisvane.use: $container
Brisvane*about1.use: $container
Brisvane*rows.use: $container
Brisvane*Scale.resolution: 100
Brisvane*Scale.showValue: 0
Brisvane*Scale.state: disabled
Brisvane*Button.state: disabled
Brisvane*Entry.state: disabled
Brisvane*Entry.show: *
Brisvane*Entry.exportSelection: 0
Brisvane*Menu.tearOff: 1
Brisvane*Button.repeatDelay: 10
EOF
start_brisvane
[ "$(children "$container" | wc -l)" -eq 0 ] ||
    fail "the main window went into the other client's window"
click $(center 3)
poll "$WAIT" eval '[ "$(widget_count)" -eq 5 ]' || fail "New Password added no row"
password=$(copy_newest_row)
is_password "$password" 6 || fail "the slider at 6 made '$password', not 6 pool characters"
keys shift+Tab shift+Tab Home Right Right Right
click $(center 3)
poll "$WAIT" eval '[ "$(widget_count)" -eq 6 ]' || fail "New Password added no second row"
password=$(copy_newest_row)
is_password "$password" 9 || fail "three steps up the slider made '$password', not 9 characters"
open_about_window 1
[ "$(children "$container" | wc -l)" -eq 0 ] ||
    fail "the About window went into the other client's window"
click $(center "$(widget_count)")
ends_cleanly
xrdb -remove

echo "a resource that would leave the main window no room for widgets stops it with a reason"
echo 'Brisvane.container: 1' | xrdb -merge
"$BRISVANE" 2>"$WORK/stderr" && fail "the program started as a container"
grep -q '^brisvane: .*Brisvane.container' "$WORK/stderr" || fail "no reason given: $(cat "$WORK/stderr")"
echo "all passed"
