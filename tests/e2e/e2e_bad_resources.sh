#!/usr/bin/env bash
# The real program under X resource values that Tk cannot use or that ask for more than a screen
# can show, each loaded alone with xrdb as another client on the display could: the window
# appears, two presses make two rows of the slider's length, Ctrl+C copies, About.. opens a
# window, Exit ends with status 0, and a line on stderr names the resource. Under *Dialog*, the
# same for the message box that a press opens when the kernel gives no random numbers.
# Usage: e2e_bad_resources.sh BRISVANE NO_GETRANDOM, on a screen room enough for the window at
# 480 dots per inch, such as 3840x2160
set -euo pipefail
source "$(dirname "$0")/e2e-lib.sh"
begin_e2e "BRISVANE NO_GETRANDOM" "$@"
NO_GETRANDOM=$2

# Each case: the resource line, then (after the bar) the name stderr must give. Every option of
# every kind, and font sizes in pixels, are tried in-process by resource_fallback_test.
CASES=(
    '*background: notacolor|background'
    '*relief: bogus|relief'
    '*borderWidth: abc|borderWidth'
    '*Menu.activeBackground: notacolor|activeBackground'
    '*Scale.troughColor: notacolor|troughColor'
    '*font: {|font'
    '*Entry.background: notacolor|background'
    '*Entry.font: Helvetica 3000|font'
    'Xft.dpi: 60000|Xft.dpi'
    '*font: Helvetica 30000|font'
    'Brisvane*relief: bogus|relief'
    '*Entry.relief: bogus|relief'
)
# The message box's own windows: a toplevel of class Dialog, themed frames, labels and a button.
DIALOG_CASES=(
    '*Dialog*background: notacolor|background'
    '*Dialog*padding: abc|padding'
)

# press_new_password ROWS: presses New Password and waits for ROWS rows.
press_new_password() {
    click $(center 3)
    poll "$WAIT" eval "[ \"\$(widget_count)\" -eq $(($1 + 4)) ]" || fail "New Password made no row $1"
}

# copies_newest_row LENGTH: the newest row, copied, holds LENGTH different pool characters.
copies_newest_row() {
    local password
    password=$(copy_newest_row)
    is_password "$password" "$1" || fail "the row holds '$password', not $1 pool characters"
}

# named RESOURCE: the program wrote a line naming RESOURCE, and nothing else but such lines.
named() {
    grep -q "^brisvane: the X resource $1 " "$WORK/stderr" ||
        fail "stderr does not name $1: $(cat "$WORK/stderr")"
    ! grep -v "^brisvane: the X resource " "$WORK/stderr" || fail "more on stderr than the above"
}

# exits_after_about: About.. opens a window, Escape closes it, and Exit ends the program.
exits_after_about() {
    open_about_window 1
    xdotool search --name "$ABOUT_TITLE" windowactivate --sync >/dev/null 2>&1 || true
    keys Escape
    poll "$WAIT" eval '[ "$(about_windows)" -eq 0 ]' || fail "Escape left the About window open"
    click $(center "$(widget_count)")
    expect_exit 0
}

start_window_manager

for case in "${CASES[@]}"; do
    echo "${case%|*}"
    printf '%s\n' "${case%|*}" | xrdb -load
    start_brisvane
    press_new_password 1
    press_new_password 2
    copies_newest_row 6
    exits_after_about
    named "${case#*|}"
done

message_box() { xdotool search --onlyvisible --class '^Dialog$' 2>/dev/null | head -n 1; }

for case in "${DIALOG_CASES[@]}"; do
    echo "${case%|*}, with the message box"
    printf '%s\n' "${case%|*}" | xrdb -load
    ASAN_OPTIONS=${ASAN_OPTIONS:-}:verify_asan_link_order=0 LD_PRELOAD=$NO_GETRANDOM start_brisvane
    click $(center 3)
    poll "$WAIT" eval '[ -n "$(message_box)" ]' || fail "no message box: $(cat "$WORK/stderr")"
    xdotool windowactivate --sync "$(message_box)" >/dev/null 2>&1 || true
    keys Return
    poll "$WAIT" eval '[ -z "$(message_box)" ]' || fail "Return left the message box open"
    [ "$(widget_count)" -eq 4 ] || fail "a row was made without random numbers"
    exits_after_about
    named "${case#*|}"
done
echo "all passed"
