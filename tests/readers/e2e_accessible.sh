#!/usr/bin/env bash
# The real program with a screen reader's view of it: on a private session bus with the
# accessibility bus running (at-spi-bus-launcher), a reader written with pyatspi reads the tree,
# works the buttons, the slider and the rows, hears the events, opens and closes an About window
# and ends the program with Exit. With accessibility off (the bus says so, NO_AT_BRIDGE=1, or no
# session bus), no library of ATK, AT-SPI or GLib is in the process.
# Also: a copy of the program elsewhere, with no module beside it, says so in one line and runs
# on; while the message box that says no password can be made holds its grab, the program
# answers and ignores a press of Exit.
# Usage: e2e_accessible.sh BRISVANE NO_GETRANDOM (on a display; it starts its own session bus;
# NO_GETRANDOM is a library that, preloaded, takes getrandom(2) away)
set -euo pipefail
source "$(dirname "$0")/../e2e/e2e-lib.sh"
in_own_session_bus "$@"
begin_e2e "BRISVANE NO_GETRANDOM" "$@"
BRISVANE=$(realpath "$BRISVANE")
NO_GETRANDOM=$(realpath "$2")
reader=$(dirname "$0")/accessible_reader.py

# maps_readable: whether the running program's memory map can be read. The program makes itself
# not dumpable, which leaves its map to root alone: for anyone else the check is skipped.
maps_readable() {
    cat "/proc/$pid/maps" >/dev/null 2>&1 ||
        { skip "reading /proc/PID/maps of a process that is not dumpable needs root"; false; }
}
# accessibility_libraries: the libraries of ATK, AT-SPI and GLib in the running program.
accessibility_libraries() { grep -oE 'lib(atk|atspi|atk-bridge|glib|gobject|gio)[^/ ]*\.so[^ ]*' "/proc/$pid/maps" | sort -u; }

start_window_manager

echo "asking whether accessibility is on does not start the accessibility bus"
! accessibility_bus_running || fail "the accessibility bus runs before anyone asked"
start_brisvane
! maps_readable || [ -z "$(accessibility_libraries)" ] || fail "no accessibility bus, yet loaded: $(accessibility_libraries)"
! accessibility_bus_running || fail "asking started the accessibility bus"
click $(center "$(widget_count)")
ends_cleanly

echo "with accessibility off, nothing of it is loaded"
launch_accessibility_bus 0
start_brisvane
! maps_readable || [ -z "$(accessibility_libraries)" ] || fail "the bus says off, yet loaded: $(accessibility_libraries)"
click $(center "$(widget_count)")
ends_cleanly
stop_accessibility_bus
launch_accessibility_bus 1
NO_AT_BRIDGE=1 start_brisvane
! maps_readable || [ -z "$(accessibility_libraries)" ] || fail "NO_AT_BRIDGE=1, yet loaded: $(accessibility_libraries)"
click $(center "$(widget_count)")
ends_cleanly
(unset DBUS_SESSION_BUS_ADDRESS; start_brisvane
! maps_readable || [ -z "$(accessibility_libraries)" ] || fail "no session bus, yet loaded: $(accessibility_libraries)"
click $(center "$(widget_count)")
ends_cleanly)

echo "with accessibility on, a reader reads and works the program from start to Exit"
start_brisvane
! maps_readable || [ -n "$(accessibility_libraries)" ] || fail "accessibility is on, but its libraries are not loaded"
/usr/bin/python3 "$reader" "$VERSION" || fail "the reader found the above"
ends_cleanly

echo "a message box's grab holds off the reader's presses, and the program still answers"
# AddressSanitizer wants its runtime first among the libraries; the preloaded one comes first.
ASAN_OPTIONS=${ASAN_OPTIONS:-}:verify_asan_link_order=0 LD_PRELOAD=$NO_GETRANDOM start_brisvane
/usr/bin/python3 "$reader" "$VERSION" grab || fail "the reader found the above"
ends_cleanly

echo "a copy of the program elsewhere looks for the module beside it, and without one runs on"
mkdir "$WORK/copy"
cp "$BRISVANE" "$WORK/copy/brisvane"
BRISVANE=$WORK/copy/brisvane start_brisvane
! maps_readable || [ -z "$(accessibility_libraries)" ] || fail "a copy loaded: $(accessibility_libraries)"
click $(center "$(widget_count)")
expect_exit 0
grep -qx "brisvane: cannot load the accessibility module: $WORK/copy/libbrisvane_accessible.so: .*" \
    "$WORK/stderr" || fail "the copy did not say why: $(cat "$WORK/stderr")"
stop_accessibility_bus
echo "all passed"
