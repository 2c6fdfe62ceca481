// A display client that asks for a selection again and again and never finishes: it never
// deletes a property a reply was written to, which a reply sent in parts (INCR) waits for.
// Prints how many requests were answered, how many of those with the whole text at once, and
// the longest reply in bytes. Usage: selection_requests PRIMARY|CLIPBOARD COUNT

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The reply in `property` of `window`, left in place: its type and its length in bytes.
std::pair<Atom, unsigned long> reply(Display* display, Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1 << 20, False, AnyPropertyType, &type,
                           &format, &items, &after, &data) != Success) {
        return {None, 0};
    }
    XFree(data);
    return {type, items * static_cast<unsigned long>(format / 8)};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::atoi(argv[2]) <= 0) {
        std::fprintf(stderr, "usage: selection_requests PRIMARY|CLIPBOARD COUNT\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "selection_requests: cannot open the display\n");
        return 1;
    }
    const int count = std::atoi(argv[2]);
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(display, argv[1], False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    for (int request = 0; request < count; ++request) {
        const std::string name = "SELECTION_REQUEST_" + std::to_string(request);
        XConvertSelection(display, selection, utf8, XInternAtom(display, name.c_str(), False),
                          window, CurrentTime);
    }
    XFlush(display);

    int answered = 0;
    int whole = 0;
    unsigned long longest = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (answered < count && std::chrono::steady_clock::now() < deadline) {
        if (XPending(display) == 0) {
            pollfd descriptor = {ConnectionNumber(display), POLLIN, 0};
            poll(&descriptor, 1, 100);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != SelectionNotify) {
            continue;
        }
        ++answered;
        if (event.xselection.property != None) {
            const auto [type, bytes] = reply(display, window, event.xselection.property);
            whole += type == utf8 ? 1 : 0;
            longest = std::max(longest, bytes);
        }
    }
    std::printf("%d %d %lu\n", answered, whole, longest);
    XCloseDisplay(display);
    return 0;
}
