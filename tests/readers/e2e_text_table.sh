#!/usr/bin/env bash
# Every text a reader meets in the real program (a row, the instructions, an About window's
# label) asked every question of AT-SPI's Text interface, and answered as GTK 3 answers for the
# same text, with GLib's critical warnings fatal, as some desktops set them: no question may make
# the program print one or end.
# Usage: e2e_text_table.sh BRISVANE (on a display; it starts its own session bus)
set -euo pipefail
source "$(dirname "$0")/../e2e/e2e-lib.sh"
in_own_session_bus "$@"
begin_e2e "BRISVANE" "$@"

start_window_manager
launch_accessibility_bus 1
G_DEBUG=fatal-criticals start_brisvane
/usr/bin/python3 "$(dirname "$0")/text_table.py" "$(dirname "$0")/gtk_texts.py" ||
    fail "the table above"
[ ! -s "$WORK/stderr" ] || fail "the program wrote: $(cat "$WORK/stderr")"
stop_accessibility_bus
echo "all passed"
