// The X error handler of last resort: one line for each kind of error, never an exit.

#include "ui/guards/x_errors.hpp"

#include <X11/Xlib.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>

namespace ui {
namespace {

// Called by Xlib, or by Tk for what it did not handle; it must not throw and cannot stop the
// program. The return value is ignored.
int report(Display* display, XErrorEvent* error) noexcept {
    // Each error code with each request, once; a set stays empty while the server refuses nothing.
    static std::set<std::pair<int, int>> seen;
    try {
        if (!seen.insert({error->error_code, error->request_code}).second) {
            return 0;
        }
    } catch (...) {  // no memory for the set: the line is written again
    }
    char what[128] = "";
    XGetErrorText(display, error->error_code, what, sizeof what);
    char request[128] = "";
    const std::string number = std::to_string(error->request_code);
    XGetErrorDatabaseText(display, "XRequest", number.c_str(), number.c_str(), request,
                          sizeof request);
    std::fprintf(stderr, "brisvane: the X server refused a request (%s): %s\n", request, what);
    return 0;
}

}  // namespace

void report_x_errors() {
    XSetErrorHandler(report);
}

}  // namespace ui
