#!/usr/bin/env bash
# The real program against selections that are too long or never finished: pastes of 3,999,
# 4,000 and 6,000 bytes into a row are refused and leave it unchanged; a paste up to the rows'
# bound of 256 characters is taken and a key beyond it refused; with the row selected and
# copied, a client asks for PRIMARY and CLIPBOARD once and 1,000 times without ever finishing,
# and each request gets the whole row at once, after which New Password still works.
# Usage: e2e_selection.sh BRISVANE SELECTION_REQUESTS
set -euo pipefail
source "$(dirname "$0")/e2e-lib.sh"
begin_e2e "BRISVANE SELECTION_REQUESTS" "$@"
REQUESTS=$2

# text_of LENGTH: LENGTH bytes of "w", a letter no password holds.
text_of() { head -c "$1" /dev/zero | tr '\0' w; }

# paste_into_newest_row TEXT: another program holds TEXT as the clipboard; Ctrl+V in the row,
# and waits until the holder has answered the row's request. (The program waits for the answer
# with its event loop running: a click that came before the answer was sent would be taken
# during the paste, and change what the paste does.)
paste_into_newest_row() {
    give_clipboard_to_xclip "$1"
    click $(newest_row | midpoint)
    local answered
    answered=$(clipboard_requests_answered)
    keys ctrl+v
    poll "$WAIT" eval '[ "$(clipboard_requests_answered)" -gt '"$answered"' ]' ||
        fail "the row asked nothing of the clipboard's holder"
}

# floods_answered LENGTH: a client asks for each selection once and 1,000 times, never
# finishing; every request is answered with all LENGTH bytes at once.
floods_answered() {
    local selection count answered whole longest
    for selection in PRIMARY CLIPBOARD; do
        for count in 1 1000; do
            read -r answered whole longest <<<"$("$REQUESTS" "$selection" "$count")"
            [ "$answered" -eq "$count" ] && [ "$whole" -eq "$count" ] &&
                [ "$longest" -eq "$1" ] ||
                fail "$count requests for $selection: $answered answered, $whole whole, longest $longest"
        done
    done
}

start_window_manager
start_brisvane
make_first_row

for bytes in 3999 4000 6000; do
    echo "a paste of $bytes bytes is refused"
    paste_into_newest_row "$(text_of "$bytes")"
    # The copy is handled after the paste: the row it reads is the row after the paste.
    row=$(copy_newest_row)
    [ "$row" = "$password" ] ||
        fail "the paste of $bytes bytes changed the row to '${row:0:80}' (${#row} characters)"
    kill "$xclip" 2>/dev/null || true
    floods_answered 6
done

echo "a paste up to 256 characters is taken, a key beyond them refused"
paste_into_newest_row "$(text_of 250)"
row=$(copy_newest_row)
kill "$xclip" 2>/dev/null || true
[ "${#row}" -eq 256 ] && [ "${row//w/}" = "$password" ] || fail "the row holds '$row'"
keys End y
[ "$(copy_newest_row)" = "$row" ] || fail "a key made the row longer than 256 characters"
floods_answered 256

echo "New Password still answers"
click $(center 3)
poll "$WAIT" eval '[ "$(widget_count)" -eq 6 ]' || fail "New Password made no second row"
click $(center 6)
expect_exit 0
echo "all passed"
