#!/usr/bin/python3
# A GTK 3 window built like Brisvane's, for a screen reader's speed to be measured beside it: a
# label, a button, ROWS entries named "Password 1" to "Password ROWS", each holding a fixed text,
# and an Exit button. The button has the focus as the window opens; Tab goes from it to the
# first entry. Its application name on the accessibility bus is "gtk_rows".
# Usage: gtk_rows.py TITLE ROWS (on a display, with accessibility on)
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

GLib.set_prgname("gtk_rows")
title, rows = sys.argv[1], int(sys.argv[2])
window = Gtk.Window(title=title)
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
window.add(box)
box.add(Gtk.Label(label="1.Use Slider for the length of an Password."))
button = Gtk.Button(label="New Password")
box.add(button)
for number in range(rows, 0, -1):
    entry = Gtk.Entry()
    entry.set_text("aB3$[x]{y}")
    entry.get_accessible().set_name("Password %d" % number)
    box.add(entry)
box.add(Gtk.Button(label="Exit"))
window.connect("destroy", Gtk.main_quit)
window.show_all()
button.grab_focus()
Gtk.main()
