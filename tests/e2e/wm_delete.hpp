#pragma once
// Asking a window to close the way a window manager does: a WM_DELETE_WINDOW message of the
// WM_PROTOCOLS kind. Shared by the test helper wm_close and the start-up benchmark.

#include <X11/Xlib.h>

// Sends the message to `window`; returns XSendEvent's status (0 when it failed).
inline Status send_wm_delete(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    return XSendEvent(display, window, False, NoEventMask, &event);
}
