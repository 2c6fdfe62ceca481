// GLib's main context, which atk-bridge talks D-Bus through, run inside Tcl's event loop as a
// Tcl event source: no thread, and no timer polling it.

#include "accessibility/module/glib_loop.hpp"

#include <tcl.h>

#include "accessibility/module/state.hpp"
#include "tcl/c_callback.hpp"

namespace accessible {
namespace {

void wake(ClientData, int) {}

// Before Tcl waits: Tcl watches what GLib would wait on, and wakes in time for it.
void setup(ClientData, int flags) {
    GlibLoop& loop = running().loop;
    if ((flags & TCL_FILE_EVENTS) == 0 || loop.dispatching || loop.prepared ||
        !g_main_context_acquire(loop.context)) {
        return;
    }
    if (g_main_context_prepare(loop.context, &loop.priority)) {
        Tcl_Time now = {0, 0};
        Tcl_SetMaxBlockTime(&now);
    }
    gint timeout = -1;
    loop.count = g_main_context_query(loop.context, loop.priority, &timeout, loop.fds.data(),
                                      static_cast<gint>(loop.fds.size()));
    if (loop.count > static_cast<gint>(loop.fds.size())) {
        loop.fds.resize(static_cast<std::size_t>(loop.count));
        loop.count = g_main_context_query(loop.context, loop.priority, &timeout, loop.fds.data(),
                                          static_cast<gint>(loop.fds.size()));
    }
    // Each descriptor with the conditions GLib waits for: a socket is nearly always writable,
    // so watching for that unasked would keep Tcl from ever waiting, or reaching its idle work.
    // (`watched` is empty here: check emptied it.)
    for (gint i = 0; i < loop.count; ++i) {
        const GPollFD& fd = loop.fds[static_cast<std::size_t>(i)];
        int& mask = loop.watched[fd.fd];
        mask |= ((fd.events & G_IO_IN) != 0 ? TCL_READABLE : 0) |
                ((fd.events & G_IO_OUT) != 0 ? TCL_WRITABLE : 0) |
                ((fd.events & (G_IO_PRI | G_IO_ERR | G_IO_HUP)) != 0 ? TCL_EXCEPTION : 0);
    }
    for (const auto& [fd, mask] : loop.watched) {
        Tcl_CreateFileHandler(fd, mask, ui::guarded<wake>, nullptr);
    }
    if (timeout >= 0) {
        Tcl_Time wait = {timeout / 1000, (timeout % 1000) * 1000};
        Tcl_SetMaxBlockTime(&wait);
    }
    loop.prepared = true;
}

// After Tcl has waited: what is ready is dispatched, never from inside a dispatch.
void check(ClientData, int) {
    GlibLoop& loop = running().loop;
    if (!loop.prepared) {
        return;
    }
    loop.prepared = false;
    // Tcl watches GLib's descriptors only while it waits: a dispatch may close one (a connection
    // that failed), and Tcl 9's notifier panics when it is told to stop watching a descriptor
    // that is no longer open. Setting up again before the next wait watches them anew.
    for (const auto& [fd, mask] : loop.watched) {
        Tcl_DeleteFileHandler(fd);
    }
    loop.watched.clear();
    g_poll(loop.fds.data(), static_cast<guint>(loop.count), 0);
    if (g_main_context_check(loop.context, loop.priority, loop.fds.data(), loop.count)) {
        loop.dispatching = true;
        g_main_context_dispatch(loop.context);
        loop.dispatching = false;
    }
    g_main_context_release(loop.context);
}

}  // namespace

void run_glib_inside_tcl() {
    GlibLoop& loop = running().loop;
    loop.context = g_main_context_default();
    loop.fds.resize(16);
    Tcl_CreateEventSource(ui::guarded<setup>, ui::guarded<check>, nullptr);
}

GlibLoop::~GlibLoop() {
    if (context == nullptr) {
        return;
    }
    Tcl_DeleteEventSource(ui::guarded<setup>, ui::guarded<check>, nullptr);
    for (const auto& [fd, mask] : watched) {
        Tcl_DeleteFileHandler(fd);
    }
    if (prepared) {
        g_main_context_release(context);
    }
}

}  // namespace accessible
