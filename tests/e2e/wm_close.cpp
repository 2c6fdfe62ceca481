// Asks a window to close the way a window manager does: a WM_DELETE_WINDOW message of the
// WM_PROTOCOLS kind. Usage: wm_close WINDOW-ID

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

#include "tests/e2e/wm_delete.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wm_close WINDOW-ID\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "wm_close: cannot open the display\n");
        return 1;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const Status sent = send_wm_delete(display, window);
    XSync(display, False);
    XCloseDisplay(display);
    return sent != 0 ? 0 : 1;
}
