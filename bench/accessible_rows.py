#!/usr/bin/python3
# What a screen reader pays for many rows, through AT-SPI with pyatspi: the time to make rows by
# New Password's click action (each waited for on the bus), and the time to walk the main window
# (its child count, then every child's name, role and index in its parent, with what pyatspi
# kept of the window dropped first). Prints one line a measurement, the time it took and the
# processor time the program spent on it: "make N rows: S s (program S s)" for the rows made
# since the last line, up to N, and "walk N rows: S s (program S s)".
# Usage: accessible_rows.py COUNT... (run by accessible_rows.sh, on its display and session bus;
# each COUNT is the number of rows to have before the next walk, in rising order)
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "readers"))
import reader_lib  # noqa: E402
from reader_lib import application  # noqa: E402

FIXED = 4  # the instructions, the slider, New Password and Exit


def wait_for(condition, what, seconds=600):
    return reader_lib.wait_for(condition, what, seconds, interval=0.01)


app = wait_for(application, "the program on the bus", 20)
program_stat = "/proc/%d/stat" % app.get_process_id()


def program_time():
    """The processor time the program has used, user and system, in seconds."""
    with open(program_stat) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


main = app.getChildAtIndex(0)
new_password = main.getChildAtIndex(2)
rows = 0
for count in map(int, sys.argv[1:]):
    started, used = time.monotonic(), program_time()
    action = new_password.queryAction()
    for rows in range(rows + 1, count + 1):
        action.doAction(0)
        # Each made before the next is asked for, as a reader's user would.
        wait_for(lambda: main.childCount == FIXED + rows, "row %d" % rows)
    print("make %d rows: %.2f s (program %.2f s)" % (count, time.monotonic() - started,
                                                    program_time() - used), flush=True)
    # What pyatspi keeps of the window is dropped, so that every question reaches the program,
    # as it does for a reader that has not met the window before.
    main.clear_cache()
    started, used = time.monotonic(), program_time()
    total = main.childCount
    for i in range(total):
        child = main.getChildAtIndex(i)
        child.name, child.getRole()
        if child.getIndexInParent() != i:
            sys.exit("child %d says it is at %d" % (i, child.getIndexInParent()))
    print("walk %d rows: %.2f s (program %.2f s)" % (count, time.monotonic() - started,
                                                    program_time() - used), flush=True)
main.getChildAtIndex(main.childCount - 1).queryAction().doAction(0)  # Exit
