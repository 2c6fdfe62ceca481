# Helpers for driving the real program from outside with X clients, as a person would.
# Every wait is a bounded poll.

fail() {
    echo "FAIL: $*" >&2
    exit 1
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

# start_brisvane: starts the program; sets $pid and $wid, the main window's X id.
start_brisvane() {
    "$BRISVANE" 2>"$WORK/stderr" &
    pid=$!
    wid=$(timeout 10 xdotool search --sync --name '^Brisvane 3\.0\.1$' | head -n 1) ||
        fail "no window titled Brisvane 3.0.1"
}

# expect_exit STATUS: waits for the program to end and checks its exit status.
expect_exit() {
    poll 10 eval '! kill -0 "$pid" 2>/dev/null' || fail "the program did not end"
    local status=0
    wait "$pid" || status=$?
    [ "$status" -eq "$1" ] || fail "exit status $status, expected $1"
}

# children ID: the X children of window ID, one a line: "id width height x y", x and y on the
# screen, top to bottom.
children() {
    xwininfo -children -id "$1" |
        sed -n 's/^ *\(0x[0-9a-f]*\) .*:.* \([0-9]*\)x\([0-9]*\)+-*[0-9]*+-*[0-9]* *+\(-*[0-9]*\)+\(-*[0-9]*\)$/\1 \2 \3 \4 \5/p' |
        sort -n -k5
}

first_child() { children "$1" | head -n 1 | cut -d' ' -f1; }

# widgets: the widgets of the main window's content, top to bottom: the instructions, the
# slider, New Password, the rows, Exit.
widgets() { children "$(first_child "$(first_child "$wid")")"; }

widget_count() { widgets | wc -l; }

# center N: the middle of the Nth widget from the top, as "x y".
center() { widgets | sed -n "${1}p" | awk '{ print $4 + int($2 / 2), $5 + int($3 / 2) }'; }

# click X Y [BUTTON [TIMES]]
click() {
    xdotool mousemove --sync "$1" "$2" click --repeat "${4:-1}" --delay 100 "${3:-1}"
}

selection() { xclip -o -selection "$1" 2>/dev/null; }

# has_selection NAME TEXT: the selection NAME holds exactly TEXT.
has_selection() { [ "$(selection "$1")" = "$2" ]; }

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
