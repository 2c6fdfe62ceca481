#!/usr/bin/python3
# A hostile client of the accessibility bus, speaking D-Bus itself (Gio) so that it can send what
# no polite library would: every method of every interface of every object of the running
# program, called with hostile arguments (granularities and boundaries up to 2^32-1, offsets and
# positions from -2^31 to 2^31-1, NaN and infinite values, absurd indexes), then checks that the
# program still answers. Prints what it checked; exits 1 on the first thing that is not as it
# should be.
# Usage: hostile_reader.py VERSION MODE, run by e2e_accessible_hostile.sh on its display and
# session bus. MODE is one of:
#   methods   the table of every method with hostile arguments; a menu entry's action after its
#             menu has closed does nothing
#   long-row  a reader's edits beyond the rows' bound of 256 characters, up to 4,000,000, are
#             refused whole and at once; a row at the bound is read whole
#   about     the objects of 100 About windows opened, read and closed are freed
#   rows      1,000 rows (or the number given third) are walked child by child in time linear
#             in their number
#   text      rows holding é, a NUL, U+1F600 and [ ] { } $ read back as they are, in valid UTF-8;
#             beside U+1F600 (two characters to Tk) the caret, a selection and an insertion are
#             where a reader puts them
import itertools
import math
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

from gi.repository import Gio, GLib

from reader_lib import fail, role_word, wait_for

VERSION, MODE = sys.argv[1], sys.argv[2]
ATSPI = "org.a11y.atspi."
INT_MIN, INT_MAX, UINT_MAX = -2**31, 2**31 - 1, 2**32 - 1
# The hostile values of each D-Bus type a method takes.
HOSTILE = {
    "i": [0, 1, -1, -2, 3, 100000, INT_MAX, INT_MIN],
    "u": [0, 1, 3, 4, 5, 6, 8, 100, 2**31, UINT_MAX],
    "s": ["", "[destroy .]$x{y}", "\u00e9\U0001F600", "e" * 1000],
    "b": [False, True],
    "d": [math.nan, math.inf, -math.inf, 1e308, -1e308, 0.0, 12.0],
    "n": [0, -1, 2**15 - 1, -2**15],
    "q": [0, 2**16 - 1],
    "x": [0, -1, 2**63 - 1],
    "t": [0, 2**64 - 1],
    "y": [0, 255],
}
# What no hostile table calls: the method that ends the program, as Exit's action does, is called
# last, on purpose.
SPARED = {("push button 'Exit'", "Action", "DoAction")}


def accessibility_bus():
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                None, GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 5000,
                                None).unpack()[0]
    return Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
        Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)


bus = accessibility_bus()


class Remote:
    """An object on the accessibility bus, by its bus name and path."""

    def __init__(self, name, path):
        self.name, self.path = name, path

    def call(self, interface, method, arguments=None, timeout=10000):
        """The method's answer unpacked; a D-Bus error is raised as GLib.Error, except that a
        program that does not answer in `timeout` ms fails the test."""
        try:
            return bus.call_sync(self.name, self.path, interface, method, arguments, None,
                                 Gio.DBusCallFlags.NONE, timeout, None).unpack()
        except GLib.Error as error:
            if "Timeout" in error.message or "NoReply" in error.message or \
                    "ServiceUnknown" in error.message or "disconnected" in error.message.lower():
                fail("%s.%s%s on %s: no answer (%s)" % (interface, method, arguments,
                                                         self.path, error.message))
            raise

    def atspi(self, interface, method, signature=None, *values):
        arguments = GLib.Variant("(%s)" % signature, values) if signature else None
        return self.call(ATSPI + interface, method, arguments)

    def property(self, interface, name):
        return self.call("org.freedesktop.DBus.Properties", "Get",
                         GLib.Variant("(ss)", (ATSPI + interface, name)))[0]

    def children(self):
        return [Remote(name, path) for name, path in self.atspi("Accessible", "GetChildren")[0]]

    def describe(self):
        return "%s %r" % (role_word(self.atspi("Accessible", "GetRole")[0]),
                          self.property("Accessible", "Name"))

    def interfaces(self):
        return self.atspi("Accessible", "GetInterfaces")[0]


def application():
    root = Remote("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
    for child in root.children():
        try:
            if child.property("Accessible", "Name") == "brisvane":
                return child
        except GLib.Error:
            pass
    return None


def tree(top):
    """Every object below `top`, `top` first, as (object, description)."""
    found = [(top, top.describe())]
    for child in top.children():
        found += tree(child)
    return found


def methods(remote):
    """Each method of each AT-SPI interface of `remote`, with the D-Bus types of its arguments,
    from the object's own introspection."""
    xml = remote.call("org.freedesktop.DBus.Introspectable", "Introspect")[0]
    for interface in ElementTree.fromstring(xml).iter("interface"):
        short = interface.get("name")[len(ATSPI):]
        if not interface.get("name").startswith(ATSPI):
            continue
        for method in interface.iter("method"):
            types = [arg.get("type") for arg in method.iter("arg")
                     if arg.get("direction", "in") == "in"]
            yield short, method.get("name"), types


def argument_rows(types):
    """The hostile rows of arguments for a method taking `types`: every combination where there
    are few, else each argument through its hostile values while the others stay at their first,
    and all arguments at the same hostile value."""
    if any(t not in HOSTILE for t in types):
        return []
    tables = [HOSTILE[t] for t in types]
    if math.prod(len(table) for table in tables) <= 120:
        return list(itertools.product(*tables))
    rows = set()
    for position, table in enumerate(tables):
        for value in table:
            rows.add(tuple(value if i == position else tables[i][0] for i in range(len(types))))
    for depth in range(max(len(table) for table in tables)):
        rows.add(tuple(table[min(depth, len(table) - 1)] for table in tables))
    return sorted(rows, key=repr)


def call_everything(objects):
    calls = 0
    for remote, described in objects:
        for interface, method, types in methods(remote):
            if (described, interface, method) in SPARED:
                continue
            for row in argument_rows(types):
                signature = "".join(types)
                try:
                    remote.atspi(interface, method, signature, *row)
                except GLib.Error:
                    pass  # a refusal is an answer
                calls += 1
        if "Value" in remote.interfaces():
            for value in HOSTILE["d"]:
                try:
                    remote.call("org.freedesktop.DBus.Properties", "Set", GLib.Variant(
                        "(ssv)", (ATSPI + "Value", "CurrentValue", GLib.Variant("d", value))))
                except GLib.Error:
                    pass
                calls += 1
    return calls


def main_window(app):
    return wait_for(lambda: [c for c in app.children() if c.describe() ==
                             "frame 'Brisvane %s'" % VERSION], "the main window")[0]


def named(frame, description):
    return [c for c in frame.children() if c.describe() == description][0]


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "80", *names], check=True)


def still_answers(app, frame, at_least):
    """The program answers as it did: its window, its widgets, and at least `at_least` rows in
    order."""
    if app.describe() != "application 'brisvane'":
        fail("the application reads %s" % app.describe())
    described = [c.describe() for c in frame.children()]
    rows = described[3:-1]
    if not described[0].startswith("label ") or described[1:3] != [
            "slider 'Length'", "push button 'New Password'"] or \
            described[-1] != "push button 'Exit'" or len(rows) < at_least or \
            rows != ["entry 'Password %d'" % n for n in range(1, len(rows) + 1)]:
        fail("the main window reads %s" % described)


def then_seen_focused(frame):
    """Asks the program to focus the slider and waits until it has: the program answers requests
    in order, so every request made before has been acted on by then."""
    slider = named(frame, "slider 'Length'")
    slider.atspi("Component", "GrabFocus")
    wait_for(lambda: "focused" in states(slider), "the slider focused after the requests before")


def hostile_methods(app):
    frame = main_window(app)
    new_password = named(frame, "push button 'New Password'")
    new_password.atspi("Action", "DoAction", "i", 0)
    new_password.atspi("Action", "DoAction", "i", 0)
    wait_for(lambda: len(frame.children()) == 6, "two rows")
    objects = tree(app)
    roles = sorted({described.split(" '")[0] for _, described in objects})
    calls = call_everything(objects)
    # New Password's action was among the calls: it may have made more rows.
    then_seen_focused(frame)
    still_answers(app, frame, 2)
    print("%d hostile calls to every method of %d objects (%s) were answered, and the program "
          "still answers" % (calls, len(objects), ", ".join(roles)))

    # A menu entry acts only while its menu shows.
    row = [c for c in frame.children() if c.describe().startswith("entry")][0]
    row.atspi("Component", "GrabFocus")
    wait_for(lambda: "focused" in states(row), "the row focused")
    keys("shift+F10")
    menu = wait_for(lambda: len(app.children()) == 2 and app.children()[1], "the context menu")
    about = named(menu, "menu item 'About..'")
    keys("Escape")
    wait_for(lambda: len(app.children()) == 1, "the context menu closed")
    # atk-bridge answers DoAction before it acts, always with true: what counts is what it did.
    about.atspi("Action", "DoAction", "i", 0)
    then_seen_focused(frame)
    if len(app.children()) != 1:
        fail("About.. of a closed menu opened %s" % [c.describe() for c in app.children()])
    print("the action of an entry of a closed menu does nothing")
    named(frame, "push button 'Exit'").atspi("Action", "DoAction", "i", 0)


def states(remote):
    """The names of the object's states, of those the tests look at."""
    words = remote.atspi("Accessible", "GetState")[0]
    bits = words[0] | (words[1] << 32)
    return {name for name, bit in (("focused", 12), ("showing", 25), ("defunct", 6)) if
            bits & (1 << bit)}


def a_row(app):
    """The main window's first row, made through New Password's action."""
    frame = main_window(app)
    named(frame, "push button 'New Password'").atspi("Action", "DoAction", "i", 0)
    return frame, wait_for(lambda: len(frame.children()) == 5 and frame.children()[3], "a row")


def character_count(row):
    return row.property("Text", "CharacterCount")


def median_seconds(action, times=5):
    spent = []
    for _ in range(times):
        started = time.monotonic()
        action()
        spent.append(time.monotonic() - started)
    return sorted(spent)[len(spent) // 2]


# A row holds at most 256 characters. A refused edit of millions of characters is answered in a
# few milliseconds here; 5 s is a bound against a hang or a walk of the text on a loaded machine,
# not a timing.
ROW_BOUND = 256
LONG_ROW_BOUND = 5.0


def long_rows(app):
    """A reader's edits beyond the rows' bound are refused whole, and answered at once; a row at
    the bound is read whole."""
    frame, row = a_row(app)
    password = row.atspi("Text", "GetText", "ii", 0, -1)[0]

    def then_seen(expected, what):
        """Follows what was asked with an edit that shows (the program answers in order), then
        checks the row."""
        row.atspi("EditableText", "InsertText", "isi", 0, "y", 1)
        wait_for(lambda: row.atspi("Text", "GetText", "ii", 0, -1)[0] == "y" + expected,
                 "%s (the row reads %r)" % (what, row.atspi("Text", "GetText", "ii", 0, -1)[0]))
        row.atspi("EditableText", "DeleteText", "ii", 0, 1)
        wait_for(lambda: character_count(row) == len(expected), "the row back to its text")

    for length in (ROW_BOUND + 1, 100_000, 4_000_000):
        def too_long():
            row.atspi("EditableText", "SetTextContents", "s", "x" * length)
            then_seen(password, "a row unchanged by %d characters" % length)
        spent = median_seconds(too_long, 3)
        print("the contents of %d characters refused: %.1f ms" % (length, spent * 1000))
        if spent > LONG_ROW_BOUND:
            fail("refusing %d characters took %.2f s" % (length, spent))

    def ten_inserts():
        for _ in range(10):
            row.atspi("EditableText", "InsertText", "isi", 3, "x" * 100_000, 100_000)
        then_seen(password, "a row unchanged by ten insertions of 100,000 characters")
    spent = median_seconds(ten_inserts, 1)
    print("ten insertions of 100,000 characters refused: %.1f ms" % (spent * 1000))
    if spent > LONG_ROW_BOUND:
        fail("refusing ten insertions took %.2f s" % spent)

    at_bound = "x" * (ROW_BOUND - 1)
    row.atspi("EditableText", "SetTextContents", "s", at_bound)
    then_seen(at_bound, "a row of %d characters" % (ROW_BOUND - 1))
    row.atspi("EditableText", "InsertText", "isi", 0, "x", 1)
    wait_for(lambda: character_count(row) == ROW_BOUND, "a row at the bound")
    piece = row.atspi("Text", "GetTextAtOffset", "iu", ROW_BOUND // 2, 1)
    if piece != ("x" * ROW_BOUND, 0, ROW_BOUND):
        fail("the word of a row at the bound is read as %s" % (piece[1:],))
    row.atspi("EditableText", "InsertText", "isi", 0, "z", 1)
    row.atspi("EditableText", "DeleteText", "ii", 0, 1)
    wait_for(lambda: character_count(row) == ROW_BOUND - 1, "the row after a refused key")
    if row.atspi("Text", "GetText", "ii", 0, -1)[0] != at_bound:
        fail("an insertion beyond the bound went in")
    still_answers(app, frame, 1)
    named(frame, "push button 'Exit'").atspi("Action", "DoAction", "i", 0)


def texts(app):
    """Rows given text Tcl keeps in a form of its own read back as it was given."""
    frame, row = a_row(app)
    for given in ("\u00e9t\u00e9", "a\U0001F600b", "[destroy .]{x}$y", "\U0001F600 \u00e9"):
        row.atspi("EditableText", "SetTextContents", "s", given)
        wait_for(lambda: row.atspi("Text", "GetText", "ii", 0, -1)[0] == given,
                 "the row to read %r (it reads %r)" % (given, row.atspi("Text", "GetText", "ii",
                                                                         0, -1)[0]))
        last = row.atspi("Text", "GetTextAtOffset", "iu", len(given) - 1, 0)
        if last != (given[-1], len(given) - 1, len(given)):
            fail("the last character of %r reads %s" % (given, last))
    print("rows holding \u00e9, U+1F600 and [ ] { } $ read back as given, character by character")
    # Tk counts U+1F600 as two characters, a reader as one: the caret, a selection and an
    # insertion are where the reader puts them, each side of each U+1F600.
    given = "a\U0001F600b\U0001F600c"
    row.atspi("EditableText", "SetTextContents", "s", given)
    wait_for(lambda: row.atspi("Text", "GetText", "ii", 0, -1)[0] == given, "the row %r" % given)
    row.atspi("Component", "GrabFocus")
    wait_for(lambda: "focused" in states(row), "the row focused")
    keys("End")
    wait_for(lambda: row.property("Text", "CaretOffset") == len(given),
             "the caret at the end of %r, %d, after End" % (given, len(given)))
    for offset in range(len(given) + 1):
        row.atspi("Text", "SetCaretOffset", "i", offset)
        wait_for(lambda: row.property("Text", "CaretOffset") == offset,
                 "the caret at %d of %r (it is at %d)"
                 % (offset, given, row.property("Text", "CaretOffset")))
    row.atspi("Text", "SetSelection", "iii", 0, 2, 4)
    wait_for(lambda: row.atspi("Text", "GetSelection", "i", 0) == (2, 4),
             "characters 2 to 4 selected (%s are)" % (row.atspi("Text", "GetSelection", "i", 0),))
    row.atspi("EditableText", "InsertText", "isi", 4, "X", 1)
    wait_for(lambda: row.atspi("Text", "GetText", "ii", 0, -1)[0] == "a\U0001F600b\U0001F600Xc",
             "X inserted at 4 (the row reads %r)" % row.atspi("Text", "GetText", "ii", 0, -1)[0])
    print("the caret, a selection and an insertion fall where a reader puts them beside U+1F600")
    named(frame, "push button 'Exit'").atspi("Action", "DoAction", "i", 0)


def about_window(windows):
    """The About window among the application's `windows`, read once: the menu may leave between
    two readings, just before the About window comes."""
    return len(windows) == 2 and windows[1].describe().split(" '")[1].startswith("About") and \
        windows[1]


def open_and_close_about_window(app, frame):
    """Opens an About window from the context menu, reads it whole, and closes it; returns the
    objects it held."""
    row = [c for c in frame.children() if c.describe().startswith("entry")][0]
    row.atspi("Component", "GrabFocus")
    wait_for(lambda: "focused" in states(row), "the row focused")
    keys("shift+F10")
    menu = wait_for(lambda: len(app.children()) == 2 and app.children()[1], "the context menu")
    named(menu, "menu item 'About..'").atspi("Action", "DoAction", "i", 0)
    about = wait_for(lambda: about_window(app.children()), "an About window")
    held = about.children()
    if [c.describe().split(" '")[0] for c in held] != ["label", "push button"]:
        fail("the About window holds %s" % [c.describe() for c in held])
    held[1].atspi("Action", "DoAction", "i", 0)
    wait_for(lambda: len(app.children()) == 1, "the About window closed")
    return [about] + held


def forgotten(remote):
    """The bridge no longer knows the object: it was freed."""
    try:
        states(remote)
        return False
    except GLib.Error as error:
        return "UnknownObject" in error.message or "Unknown" in error.message


def about_windows(app):
    frame, _ = a_row(app)
    held = []
    for _ in range(100):
        held += open_and_close_about_window(app, frame)
    # atk-bridge keeps an object it has sent in an event for 15 s (its lease) before it lets go.
    wait_for(lambda: all(forgotten(remote) for remote in held),
             "the objects of 100 closed About windows freed (%d of %d still known)"
             % (sum(not forgotten(remote) for remote in held), len(held)), seconds=40)
    print("100 About windows opened, read and closed: all %d of their objects are freed"
          % len(held))
    named(frame, "push button 'Exit'").atspi("Action", "DoAction", "i", 0)


# Walking 1,000 rows (3,000 questions) took 7 s on a machine loaded 10 times over its cores, most
# of it the bus's round trips; 90 s is a bound against a walk that reads the whole window for
# every question (quadratic: the program then did not answer within 10 s at all), not a timing.
ROWS, WALK_BOUND = int(sys.argv[3]) if len(sys.argv) > 3 else 1000, 90.0


def many_rows(app):
    frame = main_window(app)
    new_password = named(frame, "push button 'New Password'")
    started = time.monotonic()
    for _ in range(ROWS):
        new_password.atspi("Action", "DoAction", "i", 0)
    wait_for(lambda: frame.atspi("Accessible", "GetChildren") and
             len(frame.children()) == ROWS + 4, "%d rows" % ROWS, seconds=600)
    made = time.monotonic() - started
    started = time.monotonic()
    count = frame.property("Accessible", "ChildCount")
    for i in range(count):
        name, path = frame.atspi("Accessible", "GetChildAtIndex", "i", i)[0]
        child = Remote(name, path)
        if child.atspi("Accessible", "GetIndexInParent")[0] != i:
            fail("child %d of the main window says it is child %d" % (
                i, child.atspi("Accessible", "GetIndexInParent")[0]))
        if 3 <= i < count - 1 and child.property("Accessible", "Name") != "Password %d" % (i - 2):
            fail("child %d of the main window is named %r" % (i, child.property("Accessible",
                                                                              "Name")))
    walked = time.monotonic() - started
    print("%d rows made in %.1f s; walked (each child, its place, its name) in %.2f s"
          % (ROWS, made, walked))
    if walked > WALK_BOUND:
        fail("walking %d rows took %.1f s" % (ROWS, walked))
    named(frame, "push button 'Exit'").atspi("Action", "DoAction", "i", 0)


if MODE == "methods":
    hostile_methods(wait_for(application, "the application brisvane on the bus"))
elif MODE == "long-row":
    long_rows(wait_for(application, "the application brisvane on the bus"))
elif MODE == "about":
    about_windows(wait_for(application, "the application brisvane on the bus"))
elif MODE == "rows":
    many_rows(wait_for(application, "the application brisvane on the bus"))
elif MODE == "text":
    texts(wait_for(application, "the application brisvane on the bus"))
else:
    fail("unknown mode " + MODE)
