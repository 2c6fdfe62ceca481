#!/usr/bin/env bash
# The real program, driven from outside: the context menu's Copy and Cut on a selection made
# with the mouse, read from the clipboard while the program runs, with its secret mark; Cut and
# Copy without a selection; About.. and Close Window; Exit with About windows open.
# Usage: e2e_context_menu.sh BRISVANE
set -euo pipefail
source "$(dirname "$0")/e2e-lib.sh"
begin_e2e "BRISVANE" "$@"

start_brisvane

echo "drag the slider to 26 and make passwords until one holds a Tcl character"
drag $(($(widget_field 2 4) + 21)) $(($(widget_field 2 5) + $(widget_field 2 3) - 15)) \
    $(($(widget_field 2 4) + $(widget_field 2 2) + 40))
# A 26-character password lacks all of [ ] { } $ with probability below 0.05; ten below 1e-13.
for press in $(seq 10); do
    rows_before=$(widget_count)
    click $(center 3)
    poll "$WAIT" eval '[ "$(widget_count)" -gt "$rows_before" ]' || fail "New Password added no row"
    row=$rows_before
    click $(center "$row") 1 3
    poll "$WAIT" eval '[ -n "$(selection primary)" ]' || fail "a triple-click selected nothing"
    full=$(selection primary)
    is_password "$full" 26 || fail "the row holds '$full', not a password of 26"
    [[ "$full" == *[][{}\$]* ]] && break
done
[[ "$full" == *[][{}\$]* ]] || fail "ten passwords without [ ] { } or \$"

echo "Copy of a whole row holding Tcl characters gives it exactly"
read -r x y <<<"$(center "$row")"
choose "$x" "$y" 2
poll "$WAIT" has_selection clipboard "$full" || fail "clipboard '$(selection clipboard)', row '$full'"

left=$(($(widget_field "$row" 4) + 6))
middle=$(($(widget_field "$row" 4) + $(widget_field "$row" 2) / 2))
select_part() {
    drag "$left" "$y" "$middle"
    part=$(selection primary)
    [ -n "$part" ] && [ "${#part}" -lt 26 ] && [[ "$full" == *"$part"* ]] ||
        fail "dragging selected '$part' of '$full'"
}

echo "Escape dismisses the menu without a choice"
select_part
click "$middle" "$y" 3
popped_menu >/dev/null || fail "no menu after a right-click"
xdotool key Escape
poll "$WAIT" menu_is_gone || fail "Escape left the menu up"

echo "Copy of part of a row: the clipboard holds the part, the row is unchanged"
choose "$middle" "$y" 2
poll "$WAIT" has_selection clipboard "$part" || fail "clipboard '$(selection clipboard)', part '$part'"
click "$x" "$y" 1 3
poll "$WAIT" has_selection primary "$full" || fail "Copy changed the row to '$(selection primary)'"

echo "Cut of part of a row: the clipboard holds the part, the row loses it"
select_part
choose "$middle" "$y" 1
poll "$WAIT" has_selection clipboard "$part" || fail "clipboard '$(selection clipboard)', part '$part'"
click "$x" "$y" 1 3
poll "$WAIT" has_selection primary "${full/"$part"/}" ||
    fail "after Cut of '$part' from '$full' the row holds '$(selection primary)'"
[ "$(xclip -o -selection clipboard -t x-kde-passwordManagerHint)" = secret ] ||
    fail "Cut put no password hint on the clipboard"

echo "Cut and Copy without a selection leave another program's clipboard as it was"
give_clipboard_to_xclip 'not a password'
click "$left" "$y" # away from the last triple-click, so that Tk sees a single click
poll "$WAIT" eval '[ -z "$(selection primary)" ]' || fail "a click left the row selected"
choose "$x" "$y" 1
choose "$x" "$y" 2
xclip_kept_clipboard 'not a password'

echo "About.. opens an About window; its Close Window closes it"
choose $(center 1) 3
about=$(timeout "$WAIT" xdotool search --sync --name "$ABOUT_TITLE" | head -n 1) ||
    fail "About.. opened no About window"
click $(children "$(first_child "$about")" | tail -n 1 | midpoint)
poll "$WAIT" eval '[ "$(about_windows)" -eq 0 ]' || fail "Close Window left the About window open"

echo "Exit ends the program with two About windows open"
for opened in 1 2; do
    open_about_window "$opened"
done
click $(center "$(widget_count)")
expect_exit 0
echo "all passed"
