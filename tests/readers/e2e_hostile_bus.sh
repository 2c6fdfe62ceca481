#!/usr/bin/env bash
# The real program against clients of the display and buses that try to lead it elsewhere or
# hold it up. The root window's AT_SPI_BUS property, which any client of the display may write,
# pointed at a dead socket and at a bus of the attacker's own: the program is still on the real
# accessibility bus, where a reader sees its window and makes and reads a row, and nothing of it
# reaches the attacker's bus. An accessibility bus that never answers, a session bus whose org.a11y.Bus
# never gives the address, and a session bus that never accepts: the window shows within the
# start-up budget, with one line on stderr that says what went wrong.
# Usage: e2e_hostile_bus.sh BRISVANE (on a display; it starts its own session bus)
set -euo pipefail
source "$(dirname "$0")/../e2e/e2e-lib.sh"
# A build that has not installed the buses or the reader (a distribution's package build) skips
# the whole test, and says why.
for needed in dbus-run-session dbus-daemon dbus-send xprop /usr/libexec/at-spi-bus-launcher; do
    command -v "$needed" >/dev/null || { echo "SKIP: $needed is not installed"; exit "$SKIPPED"; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
    { echo "SKIP: pyatspi (python3-pyatspi) is not installed"; exit "$SKIPPED"; }
in_own_session_bus "$@"
begin_e2e "BRISVANE" "$@"
BRISVANE=$(realpath "$BRISVANE")
hostile=$(dirname "$0")/hostile_bus.py

# Besides what end_e2e ends: the accessibility bus's launcher, the attacker's bus and the
# hostile buses of hostile_bus.py.
hostile_pids=()
end_hostile() {
    local status=$?
    kill ${launcher:-} ${attacker:-} "${hostile_pids[@]}" 2>/dev/null || true
    (exit "$status") # end_e2e reads the script's status from $?
    end_e2e
}
trap end_hostile EXIT

# on_the_bus ADDRESS: a reader on the accessibility bus at ADDRESS finds the program there,
# reads its window, presses New Password and reads the new row.
on_the_bus() {
    AT_SPI_BUS_ADDRESS=$1 /usr/bin/python3 - "$WAIT" "$VERSION" <<'READER'
import sys, time
import pyatspi
def wait_for(what, seconds=float(sys.argv[1])):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = what()
        if found:
            return found
        time.sleep(0.1)
    sys.exit("not on the bus: " + what.__doc__)
def program():
    """the program"""
    desktop = pyatspi.Registry.getDesktop(0)
    programs = [desktop.getChildAtIndex(i) for i in range(desktop.childCount)]
    return next((p for p in programs if p is not None and p.name == "brisvane"), None)
window = wait_for(program).getChildAtIndex(0)
if (window.getRole(), window.name) != (pyatspi.ROLE_FRAME, "Brisvane " + sys.argv[2]):
    sys.exit("not its window: %s %r" % (window.getRole(), window.name))
window.getChildAtIndex(2).queryAction().doAction(0)  # New Password
def row():
    """a row after New Password"""
    return window.childCount == 5 and window.getChildAtIndex(3)
row = wait_for(row)
text = row.queryText().getText(0, -1)
if (row.getRole(), row.name, len(text)) != (pyatspi.ROLE_ENTRY, "Password 1", 6):
    sys.exit("not its row: %s %r holding %d characters" % (row.getRole(), row.name, len(text)))
READER
}

# set_root_property VALUE: what any client of the display can do, as at-spi-bus-launcher does.
set_root_property() { xprop -root -f AT_SPI_BUS 8s -set AT_SPI_BUS "$1"; }

# hostile MODE ARGUMENT: starts hostile_bus.py and waits until it is in place.
hostile() {
    local log=$WORK/hostile.${#hostile_pids[@]}
    /usr/bin/python3 "$hostile" "$1" "$2" >"$log" 2>&1 &
    hostile_pids+=($!)
    poll "$WAIT" grep -qs ready "$log" || fail "hostile_bus.py $1 did not start: $(cat "$log")"
}

# start_timed: start_brisvane; sets $took to the milliseconds from start until the window showed
# with its widgets.
start_timed() {
    local start
    start=$(date +%s%N)
    start_brisvane
    took=$((($(date +%s%N) - start) / 1000000))
}

# held_off_by WHAT PATTERN: the window showed within the bound, and stderr holds one line,
# matching PATTERN, which says that accessibility is off; ends the program.
# The program waits at most 2 s for the buses. The stalls this guards against are 25 s (libdbus's
# own limit for a call) and for good. On a busy machine under the sanitizers these starts took
# 2 s to 4.5 s longer than an ordinary start of the same run; 10 s longer still tells the stalls
# apart.
held_off_by() {
    [ "$took" -lt $((ordinary + 10000)) ] ||
        fail "$1 held the window off for $took ms, against $ordinary ms for an ordinary start"
    click $(center "$(widget_count)")
    expect_exit 0
    [ "$(wc -l <"$WORK/stderr")" -eq 1 ] || fail "$1: not one line on stderr: $(cat "$WORK/stderr")"
    grep -qE "^brisvane: accessibility is off: $2\$" "$WORK/stderr" ||
        fail "$1: $(cat "$WORK/stderr")"
    echo "  $1: the window showed after $took ms, against $ordinary ms for an ordinary start"
}

start_window_manager
launch_accessibility_bus 1
real=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress | tr -d ' ')
[ -n "$real" ] || fail "org.a11y.Bus gave no address"
# The registry of the accessible programs starts on the bus's first call for it; started later,
# it would itself follow the property the test points elsewhere. A desktop has it running.
dbus-send --bus="$real" --print-reply --dest=org.a11y.atspi.Registry \
    /org/a11y/atspi/accessible/root org.freedesktop.DBus.Peer.Ping >/dev/null ||
    fail "the registry of accessible programs did not start"

echo "the root window's AT_SPI_BUS pointed at a dead socket: still on the real accessibility bus"
set_root_property "unix:path=$WORK/dead"
start_brisvane
# The reader, too, is told the real bus, which it would otherwise take from the property.
on_the_bus "$real" || fail "the program is not on the real accessibility bus"
click $(center "$(widget_count)")
ends_cleanly

echo "the root window's AT_SPI_BUS pointed at the attacker's bus: nothing reaches it"
dbus-daemon --session --nofork --print-address=3 3>"$WORK/attacker" 2>/dev/null &
attacker=$!
poll "$WAIT" test -s "$WORK/attacker" || fail "the attacker's bus did not start"
set_root_property "$(head -n 1 "$WORK/attacker")"
start_brisvane
on_the_bus "$real" || fail "the program is not on the real accessibility bus"
click $(center "$(widget_count)")
ends_cleanly
# The first client of a bus is named :1.0; had the program come, even and gone, the name asking
# here would be another.
names=$(dbus-send --bus="$(head -n 1 "$WORK/attacker")" --print-reply=literal \
    --dest=org.freedesktop.DBus / org.freedesktop.DBus.ListNames | tr -s ' \n' ' ')
[ "$names" = " array [ org.freedesktop.DBus :1.0 ] " ] ||
    fail "the attacker's bus had other clients: $names"
kill "$attacker"
xprop -root -remove AT_SPI_BUS

echo "buses that never answer hold the window off for the budget alone"
NO_AT_BRIDGE=1 start_timed
ordinary=$took
click $(center "$(widget_count)")
ends_cleanly
stop_accessibility_bus
poll "$WAIT" eval '! accessibility_bus_running' || fail "the accessibility bus's launcher did not end"
hostile silent "$WORK/silent"
hostile launcher "unix:path=$WORK/silent"
start_timed
held_off_by "an accessibility bus that never answers" \
    "the accessibility bus at unix:path=.*/silent did not answer the authentication within 2 s"
kill "${hostile_pids[-1]}"
poll "$WAIT" eval '! accessibility_bus_running' || fail "the hostile launcher did not end"
hostile launcher mute
start_timed
held_off_by "a GetAddress never answered" \
    "the session bus at unix:path=.* did not answer GetAddress within 2 s"
hostile unaccepting "$WORK/unaccepting"
DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/unaccepting" start_timed
held_off_by "a session bus that never accepts" \
    "the session bus at unix:path=.*/unaccepting did not accept the connection within 2 s"
echo "all passed"
