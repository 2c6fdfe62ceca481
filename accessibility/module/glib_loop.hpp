#pragma once
// GLib's main context, which atk-bridge talks D-Bus through, run inside Tcl's event loop.

#include <glib.h>

#include <map>
#include <vector>

namespace accessible {

// The loop's state between Tcl's setting up and checking; Tcl stops running it when this ends.
struct GlibLoop {
    GMainContext* context = nullptr;  // GLib's default, once Tcl's event loop runs it
    std::vector<GPollFD> fds;
    std::map<int, int> watched;  // descriptor to the Tcl conditions watched for it
    gint priority = 0;
    gint count = 0;
    bool prepared = false;
    bool dispatching = false;
    GlibLoop() = default;
    GlibLoop(const GlibLoop&) = delete;
    GlibLoop& operator=(const GlibLoop&) = delete;
    ~GlibLoop();
};

// Makes Tcl's event loop run GLib's default main context: before Tcl waits, it also watches the
// descriptors GLib waits on and wakes in time for GLib's next timeout; what is ready is then
// dispatched, never from inside another dispatch.
void run_glib_inside_tcl();

}  // namespace accessible
