#!/usr/bin/env bash
# The cost of many rows to a screen reader: runs accessible_rows.py against the program with
# accessibility on, in a session bus of its own with the accessibility bus running.
# Usage: accessible_rows.sh BRISVANE COUNT... (on a display, for example under tests/with-display)
set -euo pipefail
if [ $# -lt 2 ] || [ ! -x "$1" ]; then
    echo "usage: $0 BRISVANE COUNT..., on a display" >&2
    exit 2
fi
if [ -z "${BRISVANE_SESSION_BUS:-}" ]; then
    BRISVANE_SESSION_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
brisvane=$(realpath "$1")
shift
/usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 >/dev/null 2>&1 &
launcher=$!
program=
trap 'kill $program $launcher 2>/dev/null || true; wait 2>/dev/null || true' EXIT
for _ in $(seq 100); do # until the accessibility bus has its name, for at most 10 s
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.ListNames |
        grep -q '"org.a11y.Bus"' && break
    sleep 0.1
done
"$brisvane" &
program=$!
PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 "$(dirname "$0")/accessible_rows.py" "$@"
wait "$program"
program=
