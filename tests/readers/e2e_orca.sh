#!/usr/bin/env bash
# The real program with the Orca screen reader listening, as a blind user would use it, by
# keyboard alone on a desktop whose window manager gives new windows the focus: the window's
# title and its instructions as it opens, and not again as the focus moves; Tab to the slider and
# move it; New Password, which names the row it made, then Tab to the row; Ctrl+A and copies
# there; typing (an é, with the program in the C locale);
# the context menu by Shift+F10 and by the Menu key; an About window read as it opens and in flat
# review; and Exit. Orca's speech goes nowhere; what it would say is read from its debug log, one
# utterance at a time (ORCA_LOG, if set, names a file to keep that log in).
# The steps are the same for Orca 43 (Debian 12) and Orca 48 (Debian 13); where the two word a
# step differently, a table by version below gives each one's words. Where Orca is not installed,
# another Orca of this user runs (Orca then refuses to start), or Orca is of another version, the
# test is skipped (status 77) with the reason.
# Usage: e2e_orca.sh BRISVANE (on a display; needs Debian's orca; it starts its own session bus)
set -euo pipefail
source "$(dirname "$0")/../e2e/e2e-lib.sh"
skip() {
    echo "SKIP: $*"
    exit 77
}
command -v orca >/dev/null || skip "orca is not installed (Debian: apt-get install orca)"
# Orca 43 says "43.1", Orca 48 "Orca version 48.1, AT-SPI2 version: 2.56.2".
orca_version=$(orca --version 2>/dev/null | grep -oE '[0-9]+' | head -n 1 || true)
# What each Orca says where the two differ: a label's role after its text; a button's role; the
# percentage after a slider's value; a notification, in one utterance or as its role and then its
# text; whether the first copy of a row is confirmed, and how long after a confirmed copy another
# of the same text is confirmed again (Orca 48 takes one within a second for the same copy); and,
# on Escape from the context menu, the window (Orca 48 finds the window active again at the key,
# before it echoes it, and then takes the row as the focus without a word).
case "$orca_version" in
43)
    label_role=" label"
    button="push button"
    percent=""
    new_row=("notification Password 1\.")
    first_copy=()
    copy_again_after=0
    menu_escaped=("escape" "Brisvane $VERSION" "Password 1 entry .*")
    ;;
48)
    label_role=""
    button="button"
    percent=" [0-9]+ percent"
    new_row=("notification" "Password 1")
    first_copy=("Copied selection to clipboard\.")
    copy_again_after=1.2
    menu_escaped=("Brisvane $VERSION frame" "escape")
    ;;
*) skip "the steps know the speech of Orca 43 and 48; this is Orca ${orca_version:-of an unknown version}" ;;
esac
in_own_session_bus "$@"
begin_e2e "BRISVANE" "$@"
source "$(dirname "$0")/orca-lib.sh"
start_orca

# The C locale, in which Xlib gives typed characters in Latin-1, not UTF-8.
LC_ALL=C LANG=C start_brisvane
says "Brisvane $VERSION frame\."
says "1\.Use Slider for the length of an Password\. .* 4\. Press CTRL-C or use right mouse-click$label_role"
echo "Orca names the window as it opens, then reads its instructions"
press Tab "tab" "Length horizontal slider 6$percent\."
at_slider=$heard
press Right "7"
! said_since "$at_slider" "6\.?" || fail "Orca said the slider's value twice: $(spoken | tail -n +$at_slider)"
press Tab "tab" "New Password $button\."
# The new row does not take the focus; a notification tells its name, never its text.
press space "space" "${new_row[@]}"
poll "$WAIT" eval '[ "$(widget_count)" -ge 5 ]' || fail "New Password made no row"
press Tab "tab" "Password 1 entry .{7} selected\."
password=$(spoken | sed -n 's/^Password 1 entry \(.*\) selected$/\1/p' | tail -n 1)
is_password "$password" 7 || fail "Orca read the row as $password"
echo "Orca reads the slider once, the button, that a row was made, and the row with its password"
[ "$(spoken | grep -c '^1\.Use Slider')" -eq 1 ] || fail "Orca read the instructions again on Tab"

press End "Text unselected\."
# Orca says either, as the selection event comes before or after it has handled the key.
with_control a "left control" "a" "entire document selected|.{7}"
with_control c "left control" "c" "${first_copy[@]}"
poll "$WAIT" has_selection clipboard "$password" || fail "Ctrl+A, Ctrl+C copied $(selection clipboard)"
for _ in 1 2; do
    sleep "$copy_again_after"
    with_control c "left control" "c" "Copied selection to clipboard\."
done
echo "Ctrl+A selects the row, and Orca confirms the copies"

press End "Text unselected\."
press eacute "é|e acute"
press BackSpace "backspace" "é|e acute"
press Return "return"
press Escape "escape"
echo "Orca echoes typing in the C locale, and keys that type nothing by name"

press shift+F10 "left shift" "F10" "menu" "Cut\."
press Up "About\.\."
press Down "Cut\."
press Escape "${menu_escaped[@]}"
echo "Shift+F10 opens the menu with its first entry active, and Up and Down wrap"

press Menu "menu" "Cut\."
press Up "About\.\."
about="Brisvane $VERSION Brisvane $VERSION [^ ].* [^ ]+"
press Return "return" "About Brisvane $VERSION\.\. dialog $about" "Close Window $button\."
echo "The Menu key opens the menu; an About window is read whole as it opens"
# Flat review: the current line is the button; above it, the label's lines, last to first.
press KP_Up "Close Window"
press KP_Home "[^ ]+"
press KP_Home "[^ ].*[^ ]"
press KP_Home "Brisvane $VERSION"
press KP_Home "Brisvane $VERSION"
echo "Orca reads an About window line by line in flat review"
press space "space" "Brisvane $VERSION( frame)?" "Password 1 entry .*"
# The instructions, above the slider: up from the slider, their last line, then the one before.
press shift+Tab "left shift" "New Password $button\."
press shift+Tab "Length horizontal slider 7$percent\."
press KP_Home "4\. Press CTRL-C or use right mouse-click"
press KP_Home "3\. Higlight password with cursor"
echo "Orca reads the instructions line by line in flat review"
press shift+Tab "Exit $button\."
keys space
ends_cleanly
echo "all passed"
