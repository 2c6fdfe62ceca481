#!/usr/bin/env bash
# The real program against a hostile client of the accessibility bus (hostile_reader.py): every
# method of every interface called with hostile arguments, edits of up to 4,000,000 characters
# beyond the rows' bound, rows holding text that Tcl keeps in a form of its own, 100 About
# windows whose objects must be freed, and a window of 1,000 rows walked child by child. After each, the program still runs, answers,
# ends through Exit with status 0 and has written nothing on stderr, running throughout with
# G_DEBUG=fatal-criticals, under which any critical warning of libatk or GLib would end it.
# Usage: e2e_accessible_hostile.sh BRISVANE (on a display; it starts its own session bus)
set -euo pipefail
source "$(dirname "$0")/../e2e/e2e-lib.sh"
if [ -z "${BRISVANE_SESSION_BUS:-}" ]; then
    # Once more, inside a session bus of its own.
    BRISVANE_SESSION_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
begin_e2e "BRISVANE" "$@"
reader=$(dirname "$0")/hostile_reader.py

/usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 >"$WORK/launcher.log" 2>&1 &
other=$!
start_window_manager
for mode in methods long-row text about rows; do
    echo "hostile reader: $mode"
    G_DEBUG=fatal-criticals start_brisvane
    /usr/bin/python3 "$reader" "$VERSION" "$mode" || fail "the hostile reader ($mode) found the above; the program wrote: $(cat "$WORK/stderr")"
    ends_cleanly
done
echo "all passed"
