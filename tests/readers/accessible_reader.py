#!/usr/bin/python3
# A screen reader's view of the running program through AT-SPI, with pyatspi: reads the tree,
# presses buttons through their "click" action, sets the slider through Value, and listens for
# the events a reader announces. Keys go through xdotool, as a person's would. Prints what it
# checked; exits 1 on the first thing that is not as it should be.
# Usage: accessible_reader.py VERSION [grab] (run by e2e_accessible.sh, on its display and session
# bus). With "grab", the program can make no password: it checks that while the message box that
# says so holds its grab, the program still answers and a press of Exit does nothing.
import subprocess
import sys

import pyatspi
from gi.repository import GLib

import reader_lib
from reader_lib import application, children, fail
from reader_lib import wait_delivering as wait_for

VERSION = sys.argv[1]
POOL = "abcdefghijklmnopqrstuvxyzABCDEFGHIJKLMNOPQRSTUVXYZ0123456789[]{}()*/,.@$"
events = []


def second_window(role=None):
    """The application's second window (of `role`, if given), its windows read once: a menu may
    leave between two readings, as another window comes, and even while they are read (its
    place then reads as None)."""
    windows = children(app)
    return len(windows) == 2 and windows[1] is not None and (
        role is None or reader_lib.role_word(windows[1].getRole()) == role) and windows[1]


def describe(accessible):
    return "%s %r" % (reader_lib.role_word(accessible.getRole()), accessible.name)


def is_password(text, length):
    return len(text) == length and len(set(text)) == length and all(c in POOL for c in text)


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "80", *names], check=True)


def described(accessible):
    """`describe`, or "" for an object that has left the bus by the time the event is read (a
    window's removal is announced as it goes)."""
    try:
        return describe(accessible) if hasattr(accessible, "getRole") else ""
    except GLib.GError:
        return ""


def on_event(event):
    events.append((event.type, described(event.source), described(event.any_data)))


caret_moves = []
pyatspi.Registry.registerEventListener(
    lambda event: caret_moves.append((described(event.source), event.detail1)),
    "object:text-caret-moved")
for kind in ("object:children-changed", "object:state-changed:focused",
             "object:text-changed", "object:property-change:accessible-value",
             "window:activate", "focus:"):
    pyatspi.Registry.registerEventListener(on_event, kind)

app = wait_for(application, "the application brisvane on the bus")

if sys.argv[2:] == ["grab"]:
    main = children(app)[0]
    slider, new_password, exit_button = children(main)[1], children(main)[2], children(main)[3]
    new_password.queryAction().doAction(0)
    subprocess.run(["xdotool", "search", "--sync", "--name", "^Brisvane %s$" % VERSION],
                   check=True, stdout=subprocess.DEVNULL, timeout=10)
    wait_for(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "^Dialog$"],
                                    stdout=subprocess.DEVNULL).returncode == 0,
             "the message box")
    alert = wait_for(second_window, "the message box on the bus")
    heard = [describe(child) for child in children(alert)]
    if describe(alert) != "alert 'Brisvane %s'" % VERSION or not any(
            "No password was made" in line for line in heard):
        fail("the message box reads %s: %s" % (describe(alert), heard))
    # Exit while the message box holds the grab: the program drops the request.
    exit_button.queryAction().doAction(0)
    keys("Return")
    wait_for(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "^Dialog$"],
                                    stdout=subprocess.DEVNULL).returncode != 0,
             "the message box closed")
    # The program answers requests in order: once the slider has moved, Exit had its turn.
    slider.queryValue().currentValue = 7
    wait_for(lambda: slider.queryValue().currentValue == 7, "the slider moved after Exit")
    if describe(main) != "frame 'Brisvane %s'" % VERSION or main.childCount != 4:
        fail("the program no longer answers behind its message box: %s, %d children"
             % (describe(main), main.childCount))
    print("the message box is read as an alert; behind it the program answers, and Exit "
          "through AT-SPI did nothing")
    exit_button.queryAction().doAction(0)
    sys.exit(0)

frames = children(app)
if [describe(frame) for frame in frames] != ["frame 'Brisvane %s'" % VERSION]:
    fail("frames: %s" % [describe(frame) for frame in frames])
main = frames[0]
instructions = ("1.Use Slider for the length of an Password.\n2. Click Password Button. \n"
                "3. Higlight password with cursor\n4. Press CTRL-C or use right mouse-click")
expected = ["label %r" % instructions, "slider 'Length'", "push button 'New Password'",
            "push button 'Exit'"]
if [describe(child) for child in children(main)] != expected:
    fail("the main window reads %s" % [describe(child) for child in children(main)])
label, slider, new_password, exit_button = children(main)
# The instructions have the focus as the window opens, so that a reader reads them first.
wait_for(lambda: label.getState().contains(pyatspi.STATE_FOCUSED) and any(
    e[0].startswith("object:state-changed:focused") and e[1] == describe(label) for e in events),
         "the instructions focused as the window opens")
value = slider.queryValue()
if (value.currentValue, value.minimumValue, value.maximumValue, value.minimumIncrement) != \
        (6, 6, 26, 1):
    fail("slider: %s %s %s %s" % (value.currentValue, value.minimumValue, value.maximumValue,
                                  value.minimumIncrement))
print("the tree reads as the window shows it, with the instructions focused")

# The instructions answer by character, word and line, from the model rows use too.
reading = label.queryText()
second_line = instructions.index("\n") + 1
click = instructions.index("Click")
password_word = instructions.index("Password", click)
asked = [tuple(reading.getStringAtOffset(3, pyatspi.TEXT_GRANULARITY_CHAR)),
         tuple(reading.getStringAtOffset(3, pyatspi.TEXT_GRANULARITY_WORD)),
         tuple(reading.getStringAtOffset(click + 1, pyatspi.TEXT_GRANULARITY_LINE)),
         tuple(reading.getTextAtOffset(click + 1, pyatspi.TEXT_BOUNDARY_WORD_START)),
         tuple(reading.getTextAfterOffset(0, pyatspi.TEXT_BOUNDARY_LINE_START))]
lines_end = instructions.index("\n", second_line) + 1
# A word is a run of letters and digits, as GTK words it: "1." and "Use " are two.
answers = [("s", 3, 4), ("Use ", 2, 6),
           (instructions[second_line:lines_end], second_line, lines_end),
           (instructions[click:password_word], click, password_word),
           (instructions[second_line:lines_end], second_line, lines_end)]
if asked != answers:
    fail("the instructions read as %s, not %s" % (asked, answers))
print("the instructions are read by character, word and line")

events.clear()
new_password.queryAction().doAction(0)
wait_for(lambda: main.childCount == 5, "a row after the click action")
row = children(main)[3]
if describe(row) != "entry 'Password 1'":
    fail("the new row reads %s" % describe(row))
text = row.queryText().getText(0, -1)
if not is_password(text, 6):
    fail("the first row holds %r" % text)
wait_for(lambda: any(e[0].startswith("object:children-changed:add") and e[2] == describe(row)
                     for e in events), "children-changed for the new row")
reading = row.queryText()
pieces = [reading.getTextAtOffset(2, pyatspi.TEXT_BOUNDARY_LINE_START),
          reading.getTextAtOffset(2, pyatspi.TEXT_BOUNDARY_CHAR),
          reading.getTextAfterOffset(2, pyatspi.TEXT_BOUNDARY_CHAR),
          reading.getTextBeforeOffset(2, pyatspi.TEXT_BOUNDARY_CHAR)]
if [tuple(piece) for piece in pieces] != [(text, 0, 6), (text[2], 2, 3), (text[3], 3, 4),
                                          (text[1], 1, 2)]:
    fail("the row read by line and by character: %s" % [tuple(piece) for piece in pieces])
print("the click action adds a row, announced, holding a password of 6, read whole as a line "
      "and by character")

PARENT_COORDS = 2  # AT-SPI's, which pyatspi does not name
# Places on the screen, in the window (whose frame the window manager puts away from the screen's
# corner) and in the parent, which for a widget is the window.
frame_x, frame_y = main.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)[:2]
if (frame_x, frame_y) == (0, 0):
    fail("the window is at the screen's corner, where the coordinate types cannot differ")
for what, place in (
        ("the slider", lambda coords: slider.queryComponent().getExtents(coords)),
        ("a row's first character", lambda coords: row.queryText().getCharacterExtents(0, coords)),
        ("a row's range", lambda coords: row.queryText().getRangeExtents(0, 3, coords)),
        ("the instructions' first line",
         lambda coords: label.queryText().getRangeExtents(0, 5, coords))):
    on_screen, in_window, in_parent = (tuple(place(coords)[:2]) for coords in (
        pyatspi.DESKTOP_COORDS, pyatspi.WINDOW_COORDS, PARENT_COORDS))
    expected = (on_screen[0] - frame_x, on_screen[1] - frame_y)
    if in_window != expected or in_parent != expected:
        fail("%s is at %s on the screen, %s in the window and %s in its parent, not %s"
             % (what, on_screen, in_window, in_parent, expected))
print("places are given on the screen, in the window and in the parent")

# The character at a point: the middle of a character's place gives that character back.
for what, reading, offset in (("a row", row.queryText(), 2),
                              ("the instructions", label.queryText(), click)):
    for coords in (pyatspi.DESKTOP_COORDS, pyatspi.WINDOW_COORDS):
        x, y, width, height = reading.getCharacterExtents(offset, coords)
        found = reading.getOffsetAtPoint(x + width // 2, y + height // 2, coords)
        if found != offset:
            fail("the middle of %s's character %d gives %d" % (what, offset, found))
    if reading.getOffsetAtPoint(-5, -5, pyatspi.DESKTOP_COORDS) != -1:
        fail("a point outside %s gives a character" % what)
print("the character at a point is the one shown there")

events.clear()
value.currentValue = 12
wait_for(lambda: value.currentValue == 12, "the slider at 12")
wait_for(lambda: ("object:property-change:accessible-value", "slider 'Length'", "") in events,
         "the slider's new value announced")
new_password.queryAction().doAction(0)
wait_for(lambda: main.childCount == 6, "a second row")
second = children(main)[4]
if describe(second) != "entry 'Password 2'" or not is_password(
        second.queryText().getText(0, -1), 12):
    fail("the second row reads %s %r" % (describe(second), second.queryText().getText(0, -1)))
print("setting the slider through Value is announced and makes the next password 12 long")
# Each row tells its place among the rows, as a list's items do on the web.
places = [sorted(a for a in children(main)[i].getAttributes() if a.split(":")[0] in
                 ("posinset", "setsize")) for i in (3, 4)]
if places != [["posinset:1", "setsize:2"], ["posinset:2", "setsize:2"]]:
    fail("the rows tell their places as %s" % places)
print("each row tells its place among the rows")

events.clear()
keys("Tab", "Tab", "Tab", "Tab", "Tab")
focused = lambda: {e[1] for e in events if e[0].startswith("object:state-changed:focused")}
wait_for(lambda: {"slider 'Length'", "push button 'New Password'", "entry 'Password 2'",
                  "entry 'Password 1'", "push button 'Exit'"} <= focused(),
         "focus events round the window (heard: %s)" % sorted(focused()))
print("Tab round the window brings focus events for the slider, the buttons and the rows")

keys("shift+Tab")
wait_for(lambda: row.getState().contains(pyatspi.STATE_FOCUSED), "the first row focused")
events.clear()
keys("End", "x")
wait_for(lambda: any(e[0].startswith("object:text-changed:insert") and e[1] == describe(row)
                     for e in events), "text-changed when typing into a row")
if row.queryText().getText(0, -1) != text + "x":
    fail("the row reads %r after typing" % row.queryText().getText(0, -1))
print("typing into a row brings a text-changed event")

# A screen reader hears every key, and may take one for a command of its own: a taken key never
# reaches the row. The keys are sent while this loop runs, since the bus asks it about each one.
heard_keys = []


def on_key(event):
    heard_keys.append(event.event_string)
    return event.event_string == "z"


pyatspi.Registry.registerKeystrokeListener(on_key, kind=(pyatspi.KEY_PRESSED_EVENT,))
typing = subprocess.Popen(["xdotool", "key", "--delay", "80", "z", "y"])
wait_for(lambda: row.queryText().getText(0, -1) == text + "xy", "the y typed after z")
typing.wait()
pyatspi.Registry.deregisterKeystrokeListener(on_key, kind=(pyatspi.KEY_PRESSED_EVENT,))
if heard_keys[:2] != ["z", "y"]:
    fail("the reader heard the keys %s" % heard_keys)
keys("BackSpace")
wait_for(lambda: row.queryText().getText(0, -1) == text + "x", "y deleted")
print("a reader hears each key typed, and a key it takes stays out of the row")

# A reader edits a row as the keyboard does; what it gives is text, never script.
editing = row.queryEditableText()
script = "[destroy .]$x{y}"
events.clear()
editing.insertText(0, script, len(script))
wait_for(lambda: row.queryText().getText(0, -1) == script + text + "x", "the text inserted")
wait_for(lambda: any(e[0].startswith("object:text-changed:insert") and e[1] == describe(row)
                     for e in events), "text-changed for the inserted text")
editing.deleteText(0, len(script))
wait_for(lambda: row.queryText().getText(0, -1) == text + "x", "the inserted text deleted")
# Tk counts U+1F600 as two characters, a reader as one: the caret's moves are told in the
# reader's characters.
editing.insertText(0, "\U0001F600", 1)
with_emoji = "\U0001F600" + text + "x"
wait_for(lambda: row.queryText().getText(0, -1) == with_emoji, "U+1F600 inserted")
caret_moves.clear()
keys("End")
wait_for(lambda: (describe(row), len(with_emoji)) in caret_moves,
         "the caret's move to the end told as %d" % len(with_emoji))
editing.deleteText(0, 1)
wait_for(lambda: row.queryText().getText(0, -1) == text + "x", "U+1F600 deleted")
if describe(main) != "frame 'Brisvane %s'" % VERSION or main.childCount != 6:
    fail("after the edits, the main window reads %s with %d children"
         % (describe(main), main.childCount))
print("a reader inserts and deletes text in a row, taken as text")


def context_menu():
    """The context menu, once it is open and on the bus."""
    return wait_for(lambda: second_window("menu"), "the context menu on the bus")


events.clear()
keys("ctrl+slash", "shift+F10")
menu = context_menu()
if [describe(entry) for entry in children(menu)] != [
        "menu item 'Cut'", "menu item 'Copy'", "menu item 'About..'"]:
    fail("the context menu reads %s" % [describe(entry) for entry in children(menu)])
# Opened by keyboard, the menu has its first entry active.
wait_for(lambda: any(e[0].startswith("object:state-changed:focused") and e[1] == "menu item 'Cut'"
                     for e in events), "focus on Cut")
keys("Return")
wait_for(lambda: any(e[0].startswith("object:text-changed:delete") and e[1] == describe(row)
                     for e in events), "text-changed when Cut empties the row")
wait_for(lambda: app.childCount == 1, "the context menu gone from the tree")
if row.queryText().getText(0, -1) != "":
    fail("after Cut of all of it, the row reads %r" % row.queryText().getText(0, -1))
print("the context menu reads Cut, Copy and About.., its entries take the focus, and Cut "
      "through it is heard as a text change")

keys("shift+F10")
children(context_menu())[2].queryAction().doAction(0)
about = wait_for(lambda: second_window("dialog"), "an About window")
if describe(about) != "dialog 'About Brisvane %s..'" % VERSION:
    fail("the About window reads %s" % describe(about))
about_children = [describe(child) for child in children(about)]
about_text = "Brisvane %s\nBrisvane %s\nThe Brisvane developers\nhttps://brisvane.example.org/" % (
    VERSION, VERSION)
if about_children != ["label %r" % about_text, "push button 'Close Window'"]:
    fail("the About window holds %s" % about_children)
children(about)[1].queryAction().doAction(0)
wait_for(lambda: app.childCount == 1, "the About window gone from the tree")
print("an About window is a dialog with its label and Close Window, and leaves when closed")

exit_button.queryAction().doAction(0)
print("Exit pressed through its action")
