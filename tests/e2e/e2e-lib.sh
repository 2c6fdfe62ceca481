# Helpers for driving the real program from outside with X clients, as a person would.
# Every wait is a bounded poll; E2E_WAIT sets the bound in seconds (10 unless set), for slow
# runs such as under valgrind.
WAIT=${E2E_WAIT:-10}
# The readers' shared Python module is imported from the sources, which a test leaves as it
# found them: no compiled copy is written beside it.
export PYTHONDONTWRITEBYTECODE=1
# The shell of the Tk the program is built with (ctest sets it: wish8.6 or wish9.0), for a second
# Tk application beside the program.
WISH=${BRISVANE_WISH:-wish}

# The program's version, from its one source, the project's CMakeLists.txt; the window titles
# that hold it, as patterns for xdotool search.
VERSION=$(sed -n 's/^project(brisvane VERSION \([0-9.]*\).*/\1/p' "$(dirname "${BASH_SOURCE[0]}")/../../CMakeLists.txt")
MAIN_TITLE="^Brisvane ${VERSION//./\\.}\$"
ABOUT_TITLE="^About Brisvane ${VERSION//./\\.}\\.\\.\$"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# check_arguments "NAME..." ARGUMENT...: stops with a usage line unless there is one ARGUMENT
# for each NAME and the first exists; stops with the command to use when there is no display.
check_arguments() {
    local names=$1 script
    shift
    script=$(basename "$0")
    # The script as the project's root names it: tests/FOLDER/NAME.sh.
    local named
    named=tests/$(basename "$(dirname "$0")")/$script
    if [ $# -ne "$(wc -w <<<"$names")" ]; then
        echo "usage: $script $names" >&2
        echo "on a private display: tests/with-display $named $names" >&2
        exit 2
    fi
    if [ ! -e "$1" ]; then
        echo "$script: $1 does not exist; scripts/test builds build/release" >&2
        exit 2
    fi
    if [ -z "${DISPLAY:-}" ]; then
        echo "$script needs a display: tests/with-display $named $*" >&2
        exit 2
    fi
}

# begin_e2e "NAME..." ARGUMENT...: the opening of every end-to-end script. Checks the
# arguments as check_arguments does, sets BRISVANE to the first, makes the scratch folder $WORK,
# and at exit ends every process the helpers and the script started ($pid, $xclip, $wm, $second,
# $other, $sleeper), takes its X resources off the display and removes $WORK. A script whose
# checks all passed but some were skipped exits with SKIPPED (77), which ctest reports as
# skipped.
SKIPPED=77
begin_e2e() {
    check_arguments "$@"
    shift
    BRISVANE=$1
    WORK=$(mktemp -d)
    trap end_e2e EXIT
}

# skip REASON: says that a check is skipped, and why; the script then ends as skipped.
skip() {
    echo "SKIP: $*"
    echo "$*" >>"$WORK/skipped"
}

end_e2e() {
    local status=$?
    kill ${pid:-} ${xclip:-} ${wm:-} ${second:-} ${other:-} ${sleeper:-} 2>/dev/null || true
    xrdb -remove 2>/dev/null || true
    local skipped=
    [ "$status" -eq 0 ] && [ -s "$WORK/skipped" ] && skipped=$(sort -u "$WORK/skipped")
    rm -rf "$WORK"
    if [ -n "$skipped" ]; then
        printf 'the other checks passed; skipped, because:\n%s\n' "$skipped"
        exit "$SKIPPED"
    fi
}

# poll SECONDS COMMAND...: runs COMMAND until it succeeds, for at most SECONDS.
poll() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# start_brisvane [ARGUMENT...]: starts the program and waits until its main window shows; sets
# $pid and $wid, the main window's X id. Fails at once, with what the program wrote, if it ends
# before its window shows.
start_brisvane() {
    "$BRISVANE" "$@" 2>"$WORK/stderr" &
    pid=$!
    main_window_shown() {
        wid=$(xdotool search --name "$MAIN_TITLE" 2>/dev/null | head -n 1)
        [ -n "$wid" ] || { kill -0 "$pid" 2>/dev/null || fail "$BRISVANE ended before its window showed: $(cat "$WORK/stderr")"; false; }
    }
    poll "$WAIT" main_window_shown || fail "no window titled Brisvane $VERSION: $(cat "$WORK/stderr")"
    # The title is set before the window is mapped; wait until it shows with its four widgets.
    poll "$WAIT" eval 'viewable "$wid" && [ "$(widget_count)" -ge 4 ]' ||
        fail "the main window did not show its widgets"
}

# ends_cleanly: the program ends with status 0, having written nothing on stderr.
ends_cleanly() {
    expect_exit 0
    [ ! -s "$WORK/stderr" ] || fail "unexpected output: $(cat "$WORK/stderr")"
}

# expect_exit STATUS: waits for the program to end and checks its exit status.
expect_exit() {
    poll "$WAIT" eval '! kill -0 "$pid" 2>/dev/null' || fail "the program did not end"
    local status=0
    wait "$pid" || status=$?
    [ "$status" -eq "$1" ] || fail "exit status $status, expected $1: $(cat "$WORK/stderr" 2>/dev/null)"
}

# children ID: the X children of window ID, one a line: "id width height x y", x and y on the
# screen, top to bottom. None for no ID: xwininfo without one would wait for a click.
children() {
    [ -n "$1" ] || return 0
    xwininfo -children -id "$1" |
        sed -n 's/^ *\(0x[0-9a-f]*\) .*:.* \([0-9]*\)x\([0-9]*\)+-*[0-9]*+-*[0-9]* *+\(-*[0-9]*\)+\(-*[0-9]*\)$/\1 \2 \3 \4 \5/p' |
        sort -n -k5
}

first_child() { children "$1" | head -n 1 | cut -d' ' -f1; }

# tree ID: every window below ID, one a line: "depth id width height x y", x and y on the
# screen, in xwininfo's order (each window before its children); ID's children have depth 1.
tree() {
    [ -n "$1" ] || return 0
    xwininfo -tree -id "$1" |
        sed -n 's/^\( *\)\(0x[0-9a-f]*\) .*:.* \([0-9]*\)x\([0-9]*\)+-*[0-9]*+-*[0-9]* *+\(-*[0-9]*\)+\(-*[0-9]*\)$/\1 \2 \3 \4 \5 \6/p' |
        awk '{ indent = match($0, /[^ ]/) - 1; $1 = $1; print (indent - 6) / 3 + 1, $0 }'
}

viewable() { xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }

# widgets: the widgets of the main window's content that are in view, top to bottom, as lines
# of `children`: the instructions, the slider, New Password, the rows in view, Exit. The rows
# lie in pages (depth 3) in a canvas (depth 2) in a frame of their own (depth 1); the canvas
# unmaps the pages out of view and clips the rows at its edges. A row counts as in view when
# its middle is.
widgets() {
    local windows hidden=" " page
    windows=$(tree "$(first_child "$(first_child "$wid")")")
    for page in $(awk '$1 == 3 { print $2 }' <<<"$windows"); do
        viewable "$page" || hidden+="$page "
    done
    awk -v hidden="$hidden" '
        { depth[NR] = $1; line[NR] = $2 " " $3 " " $4 " " $5 " " $6; top[NR] = $6; height[NR] = $4 }
        $1 == 3 { shown = index(hidden, " " $2 " ") == 0 }
        { page_shown[NR] = shown }
        END {
            for (i = 1; i < NR; i++) {
                if (depth[i] == 2 && depth[i + 1] == 3) { view_top = top[i]; view_bottom = top[i] + height[i] }
            }
            for (i = 1; i <= NR; i++) {
                leaf = (i == NR || depth[i + 1] <= depth[i])
                middle = top[i] + height[i] / 2
                row_in_view = depth[i] == 4 && page_shown[i] && middle >= view_top && middle < view_bottom
                if (leaf && (depth[i] == 1 || row_in_view)) print line[i]
            }
        }' <<<"$windows" | sort -n -k5
}

widget_count() { widgets | wc -l; }

# midpoint: the middle of each window given as a line of `children`, as "x y".
midpoint() { awk '{ print $4 + int($2 / 2), $5 + int($3 / 2) }'; }

# center N: the middle of the Nth widget from the top, as "x y".
center() { widgets | sed -n "${1}p" | midpoint; }

# newest_row: the newest row in view, as a line of `children`: the widget above Exit.
newest_row() { widgets | tail -n 2 | head -n 1; }

# click X Y [BUTTON [TIMES]]
click() {
    xdotool mousemove "$1" "$2" click --repeat "${4:-1}" --delay 100 "${3:-1}"
}

selection() { xclip -o -selection "$1" 2>/dev/null; }

# has_selection NAME TEXT: the selection NAME holds exactly TEXT.
has_selection() { [ "$(selection "$1")" = "$2" ]; }

# copy_newest_row: selects the whole newest row with a triple click and copies it with Ctrl+C;
# prints what the clipboard then holds.
copy_newest_row() {
    local x y
    read -r x y <<<"$(newest_row | midpoint)"
    click "$x" "$y" 1 3
    poll "$WAIT" eval '[ -n "$(selection primary)" ]' || fail "a triple click selected nothing"
    keys ctrl+c
    poll "$WAIT" eval 'has_selection clipboard "$(selection primary)"' ||
        fail "Ctrl+C copied '$(selection clipboard)', the row holds '$(selection primary)'"
    selection clipboard
}

# make_first_row: presses New Password in the window, which has no row yet, waits for the row,
# and sets $password to its text, checked as a password of the slider's first length, 6.
make_first_row() {
    click $(center 3)
    poll "$WAIT" eval '[ "$(widget_count)" -eq 5 ]' || fail "New Password made no row"
    password=$(copy_newest_row)
    is_password "$password" 6 || fail "the row holds '$password'"
}

# give_clipboard_to_xclip TEXT: another program, xclip, takes the clipboard with TEXT; sets
# $xclip to its process id. It notes each request it has answered in $WORK/xclip.log.
give_clipboard_to_xclip() {
    printf '%s' "$1" | xclip -i -verbose -selection clipboard >"$WORK/xclip.log" 2>&1 &
    xclip=$!
    poll "$WAIT" has_selection clipboard "$1" || fail "xclip did not take the clipboard"
}

# clipboard_requests_answered: how many requests for the clipboard xclip has answered so far.
clipboard_requests_answered() {
    local waiting
    waiting=$(grep -c 'Waiting for selection request number' "$WORK/xclip.log" 2>/dev/null || true)
    echo $((${waiting:-0} > 0 ? waiting - 1 : 0))
}

# xclip_kept_clipboard TEXT: xclip still owns the clipboard and it still holds TEXT; ends xclip.
xclip_kept_clipboard() {
    has_selection clipboard "$1" || fail "the clipboard was taken: $(selection clipboard)"
    kill -0 "$xclip" 2>/dev/null || fail "xclip lost the clipboard"
    kill "$xclip"
}

# is_password TEXT LENGTH: TEXT is LENGTH different characters of the pool.
is_password() {
    local pool='abcdefghijklmnopqrstuvxyzABCDEFGHIJKLMNOPQRSTUVXYZ0123456789[]{}()*/,.@$'
    [ "${#1}" -eq "$2" ] || return 1
    local i c
    for ((i = 0; i < ${#1}; i++)); do
        c=${1:i:1}
        [[ "$pool" == *"$c"* ]] || return 1
        [ "$(tr -cd "$c" <<<"$1" | wc -c)" -eq 1 ] || return 1
    done
}

# drag X1 Y X2: presses the left button at (X1, Y), moves to (X2, Y) and lets go.
drag() {
    xdotool mousemove "$1" "$2" mousedown 1 mousemove "$(($1 + 2))" "$2" \
        mousemove "$3" "$2" mouseup 1
}

# widget_field N FIELD: a field of the Nth widget from the top (2 width, 3 height, 4 x, 5 y).
widget_field() { widgets | sed -n "${1}p" | cut -d' ' -f"$2"; }

# popped_menu: the X id of the context menu once it shows.
popped_menu() { timeout "$WAIT" xdotool search --sync --onlyvisible --class '^Menu$' | head -n 1; }

menu_is_gone() { ! xdotool search --onlyvisible --class '^Menu$' >/dev/null; }

# choose X Y ENTRY: right-clicks at (X, Y) and clicks the menu's ENTRY-th entry (1 Cut,
# 2 Copy, 3 About..). The menu's three entries share its height.
choose() {
    click "$1" "$2" 3
    local menu
    menu=$(popped_menu) || fail "no menu after a right-click at $1 $2"
    eval "$(xdotool getwindowgeometry --shell "$menu")"
    click $((X + WIDTH / 2)) $((Y + HEIGHT * (2 * $3 - 1) / 6))
    poll "$WAIT" menu_is_gone || fail "the menu stayed after a choice"
}

about_windows() { xdotool search --name "$ABOUT_TITLE" 2>/dev/null | wc -l; }

# open_about_window COUNT: chooses About.. over the instructions and waits until COUNT About
# windows are open. Without a window manager a new window opens at the top left; it is moved
# off the main window, as a user would.
open_about_window() {
    local count=$1
    choose $(center 1) 3
    poll "$WAIT" eval '[ "$(about_windows)" -eq "$count" ]' || fail "About.. opened no window"
    xdotool windowmove "$(xdotool search --name '^About Brisvane' | tail -n 1)" 600 $((count * 300))
}

# start_window_manager: starts openbox on the display, as a desktop has one; sets $wm to its
# process id. It waits until openbox runs its start-up command, which openbox does when its own
# start-up is over. Its _NET_SUPPORTING_WM_CHECK comes earlier, and Debian 13's openbox (3.6.1-12)
# can leave a window mapped between the two unmanaged, and so never shown, until some other event
# reaches it: about one start in ten on a private Xvfb.
start_window_manager() {
    mkdir -p "$WORK/home"
    HOME=$WORK/home openbox --sm-disable --startup "touch $(printf %q "$WORK/openbox.started")" \
        >"$WORK/openbox.log" 2>&1 &
    wm=$!
    poll "$WAIT" eval '[ -e "$WORK/openbox.started" ]' ||
        fail "openbox did not start: $(cat "$WORK/openbox.log")"
}

# focused_window: the X window that has the keyboard focus, as a decimal id.
focused_window() { xdotool getwindowfocus; }

# in_own_session_bus ARGUMENT...: runs the calling script again, with ARGUMENT..., inside a
# session bus of its own, unless it already runs in one.
in_own_session_bus() {
    if [ -z "${BRISVANE_SESSION_BUS:-}" ]; then
        BRISVANE_SESSION_BUS=1 exec dbus-run-session -- "$0" "$@"
    fi
}

# accessibility_bus_running: whether org.a11y.Bus has an owner on the session bus.
accessibility_bus_running() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.ListNames |
        grep -q '"org.a11y.Bus"'
}

# launch_accessibility_bus ON: starts the accessibility bus, which says on (1) or off (0); sets
# $launcher.
launch_accessibility_bus() {
    /usr/libexec/at-spi-bus-launcher --launch-immediately --a11y="$1" >"$WORK/launcher.log" 2>&1 &
    launcher=$!
    poll "$WAIT" accessibility_bus_running ||
        fail "the accessibility bus did not start: $(cat "$WORK/launcher.log")"
}
stop_accessibility_bus() { kill "$launcher" 2>/dev/null || true; wait "$launcher" 2>/dev/null || true; }

# keys KEY...: presses each key in turn, as a person would, on whatever has the focus.
keys() { xdotool key --delay 80 "$@"; }
