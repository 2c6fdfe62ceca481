#!/usr/bin/python3
# Buses that misbehave, for the end-to-end test of the program's start-up against them. Each
# prints "ready" once it is in place and runs until it is killed.
# Usage: hostile_bus.py silent PATH         listens at PATH, accepts, and never says a word
#        hostile_bus.py unaccepting PATH    listens at PATH with its queue full, never accepting
#        hostile_bus.py launcher ADDRESS    on the session bus, as org.a11y.Bus: accessibility
#                                           is on, and the accessibility bus is at ADDRESS
#        hostile_bus.py launcher mute       the same, but GetAddress is never answered
import socket
import sys
import time

from gi.repository import Gio, GLib

STATUS = """
<node>
  <interface name="org.a11y.Bus">
    <method name="GetAddress"><arg type="s" direction="out"/></method>
  </interface>
  <interface name="org.a11y.Status">
    <property name="IsEnabled" type="b" access="read"/>
    <property name="ScreenReaderEnabled" type="b" access="read"/>
  </interface>
</node>
"""


def ready():
    print("ready", flush=True)


def listener(path, backlog):
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(backlog)
    return server


def silent(path):
    server = listener(path, 8)
    ready()
    held = []
    while True:
        held.append(server.accept()[0])


def unaccepting(path):
    server = listener(path, 0)
    # Connections that wait in the queue until it is full: the next connect cannot complete.
    waiting = []
    while True:
        client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        client.setblocking(False)
        try:
            client.connect(path)
        except BlockingIOError:
            break
        waiting.append(client)
    ready()
    while True:  # the listener and the waiting connections stay open
        time.sleep(3600)


def launcher(address):
    held = []

    def method_call(connection, sender, path, interface, method, parameters, invocation):
        if address == "mute":
            held.append(invocation)  # kept, so that no answer is ever sent
        else:
            invocation.return_value(GLib.Variant("(s)", (address,)))

    def get_property(connection, sender, path, interface, name):
        return GLib.Variant("b", True)

    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    node = Gio.DBusNodeInfo.new_for_xml(STATUS)
    for interface in node.interfaces:
        bus.register_object("/org/a11y/bus", interface, method_call, get_property, None)
    owned = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "RequestName", GLib.Variant("(su)", ("org.a11y.Bus", 4)), None,
                          Gio.DBusCallFlags.NONE, -1, None)
    if owned.unpack()[0] != 1:
        sys.exit("hostile_bus.py: org.a11y.Bus has another owner")
    ready()
    GLib.MainLoop().run()


modes = {"silent": silent, "unaccepting": unaccepting, "launcher": launcher}
if len(sys.argv) != 3 or sys.argv[1] not in modes:
    sys.exit("usage: hostile_bus.py silent|unaccepting PATH, or launcher ADDRESS|mute")
modes[sys.argv[1]](sys.argv[2])
