#!/usr/bin/python3
# A small GTK 3 program showing the given texts the way Brisvane shows them, for a reader to
# compare the two: a window holding a label and an entry, and a dialog holding a label. Its
# application name on the accessibility bus is "gtk_texts".
# Usage: gtk_texts.py LABEL ENTRY DIALOG_LABEL (on a display, with accessibility on)
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

GLib.set_prgname("gtk_texts")
label_text, entry_text, dialog_text = sys.argv[1:4]
window = Gtk.Window(title="gtk_texts")
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
window.add(box)
box.add(Gtk.Label(label=label_text))
entry = Gtk.Entry()
entry.set_text(entry_text)
box.add(entry)
window.connect("destroy", Gtk.main_quit)
window.move(40, 30)
window.show_all()
dialog = Gtk.Dialog(title="gtk_texts dialog", transient_for=window)
dialog.get_content_area().add(Gtk.Label(label=dialog_text))
dialog.move(300, 200)
dialog.show_all()
Gtk.main()
