#!/usr/bin/env bash
# The real program with the Orca screen reader listening, as a blind user would use it: Tab to the
# slider, move it, press New Password, Tab to the new row and type in it, open the context menu,
# open and close an About window, and leave through Exit. Orca's speech goes nowhere; what it
# would say is read from its debug log, one spoken line at a time.
# Usage: e2e_orca.sh BRISVANE (on a display; needs Debian's orca; it starts its own session bus)
set -euo pipefail
source "$(dirname "$0")/e2e-lib.sh"
if [ -z "${BRISVANE_SESSION_BUS:-}" ]; then
    BRISVANE_SESSION_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
begin_e2e "BRISVANE" "$@"
command -v orca >/dev/null || fail "orca is not installed (Debian: apt-get install orca)"

start_window_manager
/usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 >"$WORK/launcher.log" 2>&1 &
launcher=$!
poll "$WAIT" eval 'dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.ListNames | grep -q "\"org.a11y.Bus\""' ||
    fail "the accessibility bus did not start: $(cat "$WORK/launcher.log")"
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Orca writes its debug log through a buffer, and line by line only to a terminal: run under
# script(1), it writes to the pseudo-terminal that script gives it, and script copies each line
# into the log as it comes.
script -qfec "orca --user-prefs $(printf %q "$WORK/orca") --debug-file /dev/tty" /dev/null \
    >"$WORK/orca.log" 2>&1 &
orca=$!
stop_orca() {
    kill "$orca" "$launcher" 2>/dev/null || true
    wait "$orca" "$launcher" 2>/dev/null || true
    end_e2e
}
trap stop_orca EXIT

# spoken: what Orca has said so far, one utterance a line.
spoken() { tr -d '\r' <"$WORK/orca.log" | sed -n "s/^.* - SPEECH OUTPUT: '\(.*\)' *{.*$/\1/p"; }
heard=0
# says PATTERN: waits until Orca says something matching the extended regular expression
# PATTERN, after what it said before; fails with what it did say.
says() {
    said_it() { spoken | tail -n +$((heard + 1)) | grep -qE "^($1)$"; }
    poll "$WAIT" said_it "$1" || fail "Orca did not say /$1/; it said: $(spoken | tail -n +$((heard + 1)))"
    heard=$(spoken | grep -nE "^($1)$" | tail -n 1 | cut -d: -f1)
}
# press KEY PATTERN: presses KEY and waits for Orca to say PATTERN.
press() { keys "$1"; says "$2"; }

# Orca first tries to start a speech server, which takes it some seconds.
poll 30 eval 'spoken | grep -q "^Screen reader on\.$"' ||
    fail "Orca did not start: $(tail -n 20 "$WORK/orca.log")"
start_brisvane
xdotool windowactivate --sync "$wid"
press Tab "Length horizontal slider 6\."
press Right "7"
press Tab "New Password push button\."
keys space
poll "$WAIT" eval '[ "$(widget_count)" -ge 5 ]' || fail "New Password made no row"
press Tab "Password 1 entry .{7} selected\."
password=$(spoken | sed -n 's/^Password 1 entry \(.*\) selected\.$/\1/p' | tail -n 1)
is_password "$password" 7 || fail "Orca read the row as $password"
echo "Orca reads the slider, the button and the new row with its password of 7"
press End "Text unselected\."
press x "x "
press BackSpace "x"
echo "Orca echoes typing in the row"
keys shift+F10
press Down "Cut\."
press Down "Copy\."
press Escape "Password 1 entry .*"
echo "Orca reads the context menu entry by entry"
keys shift+F10
press Down "Cut\."
press Down "Copy\."
press Down "About\.\."
press Return "About Brisvane $VERSION\.\.( frame\.)?"
press Tab "Close Window push button\."
press space "Password 1 entry .*"
echo "Orca reads an About window opened from the menu, and the row again once it is closed"
press Tab "Exit push button\."
keys space
ends_cleanly
echo "all passed"
