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


def deliver_events():
    """Runs GLib's loop until it has nothing pending: pyatspi's events arrive through it."""
    from gi.repository import GLib

    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_delivering(condition, what, seconds=10):
    """wait_for, with pyatspi's events delivered before each try."""
    return wait_for(condition, what, seconds, between=deliver_events)


def children(accessible):
    return [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]


def role_word(role):
    """The tests' own word for an AT-SPI role, given as its number (D-Bus's GetRole) or as
    pyatspi's ROLE_ value: the words the libraries give the roles change between releases
    ("push button" became "button"), their numbers do not."""
    import pyatspi

    words = {
        pyatspi.ROLE_ALERT: "alert",
        pyatspi.ROLE_APPLICATION: "application",
        pyatspi.ROLE_DIALOG: "dialog",
        pyatspi.ROLE_ENTRY: "entry",
        pyatspi.ROLE_FRAME: "frame",
        pyatspi.ROLE_LABEL: "label",
        pyatspi.ROLE_MENU: "menu",
        pyatspi.ROLE_MENU_ITEM: "menu item",
        pyatspi.ROLE_NOTIFICATION: "notification",
        pyatspi.ROLE_PUSH_BUTTON: "push button",
        pyatspi.ROLE_SLIDER: "slider",
    }
    return next((word for known, word in words.items() if int(known) == int(role)),
                "role %d" % int(role))


def application(name="brisvane"):
    """The program's application object as pyatspi shows it, or None while it is not there."""
    import pyatspi

    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        child = desktop.getChildAtIndex(i)
        if child is not None and child.name == name:
            return child
    return None
