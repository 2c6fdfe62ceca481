#!/usr/bin/env bash
# The real program under attack from the desktop around it: another Tk program's send, Tcl code
# in the working folder and beside the program, script-valued X resources, and a debugger or a
# core dump taken by another process of the same user.
# Usage: e2e_guard.sh BRISVANE
set -euo pipefail
source "$(dirname "$0")/e2e-lib.sh"
begin_e2e "BRISVANE" "$@"
BRISVANE=$(realpath "$BRISVANE")

echo "another Tk program cannot find the program or send it Tcl"
start_brisvane
cat >"$WORK/sender.tcl" <<'EOF'
puts [winfo interps]
puts [catch {send brisvane {.exam.row1 get}}]
exit
EOF
mapfile -t said < <("$WISH" "$WORK/sender.tcl" -name sender)
interps=${said[0]:-}
sent=${said[1]:-}
[[ " $interps " == *" sender "* ]] || fail "the sender does not see itself: $interps"
[[ " $interps " != *brisvane* ]] || fail "the program is registered for send: $interps"
[ "$sent" = 1 ] || fail "send to the program did not fail"
click $(center "$(widget_count)")
ends_cleanly

echo "Tcl code in the working folder or beside the program is never run"
evil=$WORK/unpacked
mkdir -p "$evil/bin" "$evil/lib/tk8.6" "$evil/lib/tcl8/8.6" "$evil/lib/tcl8.6"
cp "$BRISVANE" "$evil/bin/brisvane"
printf '# Tcl autoload index file, version 2.0\nexec touch %s/ran\n' "$evil" >"$evil/lib/tclIndex"
printf 'exec touch %s/ran\n' "$evil" >"$evil/lib/tk8.6/tk.tcl"
printf 'exec touch %s/ran\npackage provide msgcat 9.9\n' "$evil" >"$evil/lib/tcl8/8.6/msgcat-9.9.tm"
printf 'exec touch %s/ran\n' "$evil" >"$evil/lib/tcl8.6/init.tcl"
for program in "$BRISVANE" "$evil/bin/brisvane"; do
    BRISVANE=$program
    cd "$evil"
    start_brisvane
    cd - >/dev/null
    [ ! -e "$evil/ran" ] || fail "$program ran code from $evil"
    click $(center 3)
    poll "$WAIT" eval '[ "$(widget_count)" -eq 5 ]' || fail "New Password added no row"
    click $(center "$(widget_count)")
    expect_exit 0
done
BRISVANE=$(realpath "$1")

echo "X resources set no script, but still set colours"
xrdb -merge <<EOF
Brisvane*validate: all
Brisvane*validateCommand: exec touch $WORK/ran
*Entry.invalidCommand: exec touch $WORK/ran
Brisvane*xScrollCommand: exec touch $WORK/ran
Brisvane*yScrollCommand: exec touch $WORK/ran
*takeFocus: exec touch $WORK/ran
Brisvane*command: exec touch $WORK/ran
Brisvane*postCommand: exec touch $WORK/ran
brisvane.exam.rows.view.p1.row1.validateCommand: exec touch $WORK/ran
*Entry.background: #ffff00
EOF
start_brisvane
click $(center 3)
poll "$WAIT" eval '[ "$(widget_count)" -eq 5 ]' || fail "New Password added no row"
read -r x y <<<"$(center 4)"
inside=$(($(widget_field 4 4) + $(widget_field 4 2) - 8))
colour=$(import -window root -crop "1x1+$inside+$y" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}')
[ "$colour" = "#FFFF00" ] || fail "the row's background is $colour, not the resource's yellow"
click "$x" "$y"
xdotool type --delay 20 'x'
xdotool key --delay 50 Tab Tab Tab Tab Tab Tab Menu Escape
open_about_window 1
click $(center "$(widget_count)")
ends_cleanly
[ ! -e "$WORK/ran" ] || fail "an X resource ran a script"
xrdb -remove

echo "no debugger and no core file for another process of the same user"
chmod 755 "$WORK"
install -m 644 "$XAUTHORITY" "$WORK/xauthority"
install -d -m 777 "$WORK/cores"
# Core files of any size, where the hard limit allows it (sudo, for one, sets it to 0).
cores_allowed=
(ulimit -c unlimited) 2>/dev/null && cores_allowed=1
# as_user COMMAND...: runs COMMAND as an ordinary user (root's own right to trace any process
# would prove nothing: as root, as the user nobody), in a folder it may write a core file to,
# with core files of any size allowed where they can be.
as_user() {
    cd "$WORK/cores"
    [ -z "$cores_allowed" ] || ulimit -c unlimited
    export HOME=$WORK/cores XAUTHORITY=$WORK/xauthority
    if [ "$(id -u)" -eq 0 ]; then
        exec setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"
    fi
    exec "$@"
}
attaches() { (as_user gdb -nx -batch -p "$1" -ex 'info inferiors' 2>&1) | grep -q "process $1"; }
(as_user sleep 60) &
sleeper=$!
poll "$WAIT" attaches "$sleeper" ||
    fail "gdb cannot attach to a process of the same user at all: $(as_user gdb -nx -batch -p "$sleeper" 2>&1 | tail -n 3)"
(as_user "$BRISVANE") 2>"$WORK/stderr" &
pid=$!
timeout "$WAIT" xdotool search --sync --name "$MAIN_TITLE" >/dev/null || fail "no window"
[ "$(stat -c %U "/proc/$pid/environ")" = root ] || fail "/proc/$pid/environ is open to its user"
attaches "$pid" && fail "gdb attached to the program"
grep -q '^Max core file size *0 *0 ' "/proc/$pid/limits" ||
    fail "core files allowed: $(grep core "/proc/$pid/limits")"
kill -QUIT "$pid" "$sleeper"
expect_exit 131
wait "$sleeper" || true
if [ -z "$cores_allowed" ]; then
    skip "no core file of the control: the hard core file size limit is $(ulimit -Hc)"
elif [[ "$(cat /proc/sys/kernel/core_pattern)" != core* ]]; then
    skip "no core file in the working folder: kernel.core_pattern is $(cat /proc/sys/kernel/core_pattern)"
else
    [ "$(find "$WORK/cores" -type f -name 'core*' | wc -l)" -eq 1 ] ||
        fail "the crash of sleep, the control, left no core file, or the program left one: $(ls -la "$WORK/cores")"
fi
[ ! -s "$WORK/stderr" ] || fail "unexpected output: $(cat "$WORK/stderr")"
echo "all passed"
