#pragma once
// GLib's main context, which atk-bridge talks D-Bus through, run inside Tcl's event loop.

namespace accessible {

// Makes Tcl's event loop run GLib's default main context: before Tcl waits, it also watches the
// descriptors GLib waits on and wakes in time for GLib's next timeout; what is ready is then
// dispatched, never from inside another dispatch.
void run_glib_inside_tcl();

}  // namespace accessible
