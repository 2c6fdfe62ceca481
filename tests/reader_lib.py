# What the scripts that read the program through AT-SPI share: how they fail, how they wait, and
# how they find the program on the bus with pyatspi.
import sys
import time


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(condition, what, seconds=10, interval=0.02, between=None):
    """Returns condition()'s first true result, tried every `interval` seconds for at most
    `seconds`; fails, naming `what`, if none comes. `between`, if given, runs before each try
    (such as GLib's loop, which delivers events)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if between is not None:
            between()
        result = condition()
        if result:
            return result
        time.sleep(interval)
    fail("timed out waiting for " + what)


def application(name="brisvane"):
    """The program's application object as pyatspi shows it, or None while it is not there."""
    import pyatspi

    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        child = desktop.getChildAtIndex(i)
        if child is not None and child.name == name:
            return child
    return None
