# What the scripts that listen to Orca share: starting Orca (as the user's only Orca, with a
# debug log read as it is written, ended with the script), reading what it said, and keys
# pressed while waiting for what Orca says. Sourced after e2e-lib.sh and begin_e2e; needs a
# `skip` function and Debian's orca.
# start_orca: starts the window manager, the accessibility bus and Orca, and waits until Orca
# speaks; `heard` then counts what it said so far.
start_orca() {
    # Orca itself looks for another of its user's processes named orca, and ends if it finds one.
    if pgrep -u "$(id -u)" -x orca >/dev/null; then
        skip "another Orca of this user runs (pid $(pgrep -u "$(id -u)" -x orca | tr '\n' ' '))"
    fi

    start_window_manager
    launch_accessibility_bus 1
    export XDG_RUNTIME_DIR=$WORK/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    # Orca writes its debug log through a buffer, and line by line only to a terminal: run under
    # script(1), it writes to the pseudo-terminal that script gives it, and script copies each line
    # into the log as it comes.
    script -qfec "orca --user-prefs $(printf %q "$WORK/orca") --debug-file /dev/tty" /dev/null \
        >"$WORK/orca.log" 2>&1 &
    orca=$!
    # descendants PID: the processes below PID, one a line.
    descendants() {
        local child
        for child in $(pgrep -P "$1"); do
            echo "$child"
            descendants "$child"
        done
    }
    # Orca itself, below script(1) and the shell it runs, ends too, before the next test looks for
    # another Orca.
    stop_orca() {
        [ -z "${ORCA_LOG:-}" ] || cp "$WORK/orca.log" "$ORCA_LOG" 2>/dev/null || true
        local processes
        processes="$orca $(descendants "$orca")"
        kill $processes 2>/dev/null || true
        wait "$orca" 2>/dev/null || true
        poll "$WAIT" eval '! kill -0 $processes 2>/dev/null' || kill -KILL $processes 2>/dev/null || true
        stop_accessibility_bus
        end_e2e
    }
    trap stop_orca EXIT

    # spoken: what Orca has said so far, one utterance a line; the lines of an utterance of several
    # (a label's text) are joined with a space. The full stop that ends an utterance is left out:
    # Orca 43 (Debian 12) ends each with one, Orca 48 (Debian 13) does not.
    spoken() {
        tr -d '\r' <"$WORK/orca.log" | awk '
            {
                line = $0
                if (sub(/^[0-9:.]+ - SPEECH OUTPUT: \x27/, "", line)) { said = line; open = 1 }
                else if (open) { sub(/^ +/, "", line); said = said " " line }
            }
            open && sub(/\x27 *\[?\{.*$/, "", said) { sub(/ +$/, "", said); sub(/\.$/, "", said); print said; open = 0 }'
    }
    heard=0
    # On a busy machine Orca may speak seconds after a key: it is given three times the usual wait.
    ORCA_WAIT=$((3 * WAIT))
    # says PATTERN: waits until Orca says something matching the extended regular expression
    # PATTERN, after what it said before; fails with what it did say.
    says() {
        local pattern=${1%\\.}
        said_it() { spoken | tail -n +$((heard + 1)) | grep -qE "^($1)$"; }
        poll "$ORCA_WAIT" said_it "$pattern" ||
            fail "Orca did not say /$pattern/; it said: $(spoken | tail -n +$((heard + 1)))"
        heard=$((heard + $(spoken | tail -n +$((heard + 1)) | grep -nE "^($pattern)$" | head -n 1 | cut -d: -f1)))
    }
    # press KEY PATTERN...: presses KEY and waits for Orca to say each PATTERN in turn.
    press() {
        keys "$1"
        shift
        local pattern
        for pattern in "$@"; do says "$pattern"; done
    }
    # with_control KEY PATTERN...: presses KEY while holding Control, letting Control go last, as a
    # person does (xdotool's KEY+KEY lets Control go first, and Orca takes a copy for a Ctrl+C only
    # while the C it last heard came with Control), and waits for Orca to say each PATTERN in turn.
    with_control() {
        xdotool keydown Control_L key --delay 80 "$1" keyup Control_L
        shift
        local pattern
        for pattern in "$@"; do says "$pattern"; done
    }
    # said_since LINE PATTERN: whether Orca said something matching PATTERN after utterance LINE.
    said_since() { spoken | tail -n +$(($1 + 1)) | grep -qE "^($2)$"; }

    # Orca first tries to start a speech server, which takes it some seconds.
    poll 30 eval 'spoken | grep -q "^Screen reader on$" || grep -q "Another screen reader" "$WORK/orca.log"' ||
        fail "Orca did not start: $(tail -n 20 "$WORK/orca.log")"
    ! grep -q "Another screen reader" "$WORK/orca.log" || skip "another Orca of this user started meanwhile"
    heard=$(spoken | wc -l)
}
