#!/usr/bin/python3
# Every text a reader meets in the running program (a row, the instructions, an About window's
# label) asked every question of AT-SPI's Text interface, beside the same text in a small GTK 3
# program (gtk_texts.py) on the same bus: each method, boundary or granularity and offset (and
# offsets beyond both ends) must be answered as GTK answers it, and places on the screen must
# agree in every coordinate type the way GTK's do. Prints the table; exits 1 if any answer
# differs.
# Usage: text_table.py GTK_TEXTS (run by e2e_text_table.sh, on its display and session bus, with
# the program started)
import subprocess
import sys

import pyatspi
from gi.repository import Gio, GLib

import reader_lib
from reader_lib import application, children, fail
from reader_lib import wait_delivering as wait_for

# A password of the program's own characters, with a piece of each kind a word can break at.
ROW_TEXT = "aB3$[x]{y}z.q,k(9)@*/5"
BOUNDARIES = ["char", "word start", "word end", "sentence start", "sentence end", "line start",
              "line end"]
GRANULARITIES = ["char", "word", "sentence", "line", "paragraph"]
COORDINATES = {"screen": pyatspi.DESKTOP_COORDS, "window": pyatspi.WINDOW_COORDS,
               "parent": 2}


def second_window(app, role):
    """The application's second window if it is of `role`, its windows read once: a menu may
    leave as another window comes, and while they are read."""
    windows = children(app)
    return len(windows) == 2 and windows[1] is not None and windows[1].getRole() == role and \
        windows[1]


def find(root, role):
    """The first object of `role` under `root`, depth first."""
    for child in children(root):
        if child is None:
            continue
        if child.getRole() == role:
            return child
        found = find(child, role)
        if found is not None:
            return found
    return None


def answers(text):
    """Every answer of `text` (a pyatspi Text) to the text questions, by question."""
    length = text.characterCount
    table = {}
    for offset in range(0, length + 1):
        for number, boundary in enumerate(BOUNDARIES):
            for method in ("getTextAtOffset", "getTextBeforeOffset", "getTextAfterOffset"):
                table[(method, boundary, offset)] = tuple(getattr(text, method)(offset, number))
        for number, granularity in enumerate(GRANULARITIES):
            table[("getStringAtOffset", granularity, offset)] = tuple(
                text.getStringAtOffset(offset, number))
    return table


def beyond_the_ends(name, text):
    """Offsets beyond the text's ends are taken to the nearest end: each answer is a piece of the
    text with bounds within it (GTK's answers there are not a model: they reach outside the
    text). Returns how many were not."""
    length, whole = text.characterCount, text.getText(0, -1)
    wrong = 0
    for offset in (-2**31, -1, length + 1, 2**31 - 1):
        for number, boundary in enumerate(BOUNDARIES):
            for method in ("getTextAtOffset", "getTextBeforeOffset", "getTextAfterOffset"):
                piece, start, end = getattr(text, method)(offset, number)
                if not (0 <= start <= end <= length and whole[start:end] == piece):
                    print("    %s: %s %s at %d gives %r" % (name, method, boundary, offset,
                                                            (piece, start, end)))
                    wrong += 1
    return wrong


def bounded_ranges(obj, rectangle):
    """The texts of the ranges within `rectangle` (screen coordinates, no clipping), asked over
    D-Bus itself: pyatspi's own call ends the interpreter here."""
    session = Gio.bus_get_sync(Gio.BusType.SESSION)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                None, GLib.VariantType("(s)"), 0, -1).unpack()[0]
    bus = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
        Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    reply = bus.call_sync(obj.app.bus_name, obj.path, "org.a11y.atspi.Text",
                          "GetBoundedRanges", GLib.Variant("(iiiiuuu)", rectangle + (0, 0, 0)),
                          None, 0, -1).unpack()[0]
    return [content for _, _, content, _ in reply]


def origin(obj, coordinates):
    extents = obj.queryComponent().getExtents(coordinates)
    return extents.x, extents.y


def places(name, program, obj, quiet=False):
    """Where each character is, in each coordinate type: in window coordinates, the place on the
    screen less the window's corner; in parent coordinates, less the parent's; and the middle of
    each character's place gives that character back. Returns how many places are not so."""
    text = obj.queryText()
    window = obj
    while window.parent is not None and window.parent.getRole() != pyatspi.ROLE_APPLICATION:
        window = window.parent
    corners = {"screen": (0, 0), "window": origin(window, pyatspi.DESKTOP_COORDS),
               "parent": origin(obj.parent, pyatspi.DESKTOP_COORDS)}
    wrong = 0
    for offset in range(text.characterCount):
        x, y, width, height = text.getCharacterExtents(offset, pyatspi.DESKTOP_COORDS)
        for kind, coordinates in COORDINATES.items():
            there = text.getCharacterExtents(offset, coordinates)
            expected = (x - corners[kind][0], y - corners[kind][1], width, height)
            middle = (expected[0] + width // 2, expected[1] + height // 2)
            found = text.getOffsetAtPoint(middle[0], middle[1], coordinates)
            if tuple(there) != expected or (width > 0 and found != offset):
                wrong += 1
                if quiet:
                    continue
                print("    %s, %s: character %d in %s coordinates at %s, expected %s; its middle"
                      " gives %d" % (name, program, offset, kind, tuple(there), expected, found))
        if offset + 3 <= text.characterCount:
            # A range's place is the same in each coordinate type, less the same corners.
            rx, ry, rwidth, rheight = text.getRangeExtents(offset, offset + 3,
                                                           pyatspi.DESKTOP_COORDS)
            for kind, coordinates in COORDINATES.items():
                there = tuple(text.getRangeExtents(offset, offset + 3, coordinates))
                if there != (rx - corners[kind][0], ry - corners[kind][1], rwidth, rheight):
                    wrong += 1
                    if not quiet:
                        print("    %s, %s: range from %d in %s coordinates at %s" % (
                            name, program, offset, kind, there))
        if width <= 0 and text.getText(offset, offset + 1) != "\n":
            wrong += 1
            if not quiet:
                print("    %s, %s: character %d has no place" % (name, program, offset))
    if quiet:
        return wrong
    # The ranges within the object's own rectangle hold all its text.
    # A square over it: at-spi2-atk hands the module a rectangle's width as its height and its
    # height as its width.
    box = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    side = max(box.width, box.height)
    ranges = bounded_ranges(obj, (box.x, box.y, side, side))
    covered = "".join(content for content in ranges).replace("\n", "")
    if covered != text.getText(0, -1).replace("\n", ""):
        wrong += 1
        if not quiet:
            print("    %s, %s: the ranges in its rectangle hold %r" % (name, program, covered))
    return wrong


def main():
    app = wait_for(lambda: application(), "the program on the bus")
    frame = app.getChildAtIndex(0)
    instructions = find(frame, pyatspi.ROLE_LABEL)
    new_password = next(c for c in children(frame) if c.name == "New Password")
    new_password.queryAction().doAction(0)
    row = wait_for(lambda: find(frame, pyatspi.ROLE_ENTRY), "a row")
    row.queryEditableText().setTextContents(ROW_TEXT)
    wait_for(lambda: row.queryText().getText(0, -1) == ROW_TEXT, "the row's text set")
    row.queryComponent().grabFocus()
    wait_for(lambda: row.getState().contains(pyatspi.STATE_FOCUSED), "the row focused")
    subprocess.run(["xdotool", "key", "--delay", "80", "shift+F10"], check=True)
    menu = wait_for(lambda: second_window(app, pyatspi.ROLE_MENU), "the context menu")
    children(menu)[2].queryAction().doAction(0)
    about = wait_for(lambda: second_window(app, pyatspi.ROLE_DIALOG), "an About window")
    about_label = find(about, pyatspi.ROLE_LABEL)

    ours = {"row": row, "instructions": instructions, "About label": about_label}
    texts = {name: obj.queryText().getText(0, -1) for name, obj in ours.items()}
    gtk = subprocess.Popen(["/usr/bin/python3", sys.argv[1], texts["instructions"], texts["row"],
                            texts["About label"]])
    try:
        gtk_app = wait_for(lambda: application("gtk_texts"), "the GTK program on the bus")
        gtk_frame = wait_for(lambda: gtk_app.childCount == 2 and gtk_app.getChildAtIndex(0),
                             "the GTK program's windows")
        gtk_dialog = gtk_app.getChildAtIndex(1)
        theirs = {"row": find(gtk_frame, pyatspi.ROLE_TEXT) or find(gtk_frame, pyatspi.ROLE_ENTRY),
                  "instructions": find(gtk_frame, pyatspi.ROLE_LABEL),
                  "About label": find(gtk_dialog, pyatspi.ROLE_LABEL)}
        differences = 0
        for name in ours:
            mine, their = answers(ours[name].queryText()), answers(theirs[name].queryText())
            # GTK's text objects answer no paragraph; a paragraph of the program's is a line.
            for key in mine:
                if key[:2] == ("getStringAtOffset", "paragraph") and their[key] == ("", -1, -1):
                    their[key] = their[("getStringAtOffset", "line", key[2])]
            wrong = [key for key in mine if mine[key] != their[key]]
            differences += len(wrong)
            print("%-13s %5d questions, %d answered otherwise than GTK" % (
                name, len(mine), len(wrong)))
            for key in wrong[:12]:
                print("    %s %s at %d: GTK %r, here %r" % (key + (their[key], mine[key])))
            differences += beyond_the_ends(name, ours[name].queryText())
            differences += places(name, "here", ours[name])
            # GTK 3 is no model here (its window coordinates start at the inside of its window,
            # its parent coordinates are the screen's, its entries find no character at a
            # point): what it answers otherwise is told, not counted.
            print("    (GTK: %d of its places are otherwise)" % places(name, "GTK", theirs[name],
                                                                       quiet=True))
        if differences:
            fail("%d answers differ from GTK's" % differences)
    finally:
        gtk.terminate()
        gtk.wait()


main()
