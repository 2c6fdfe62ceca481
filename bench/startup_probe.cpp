// Starts a program and measures how long it takes to map its top-level window with the given
// title, from just before the fork to the server's MapNotify event, then closes that window as
// a window manager does and reports the program's peak resident memory from wait4(2).
// Prints "MILLISECONDS PEAK-KIB". Usage: startup_probe TITLE PROGRAM [ARGUMENT...]

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "tests/wm_delete.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto TIMEOUT = std::chrono::seconds(20);

bool has_title(Display* display, Window window, const char* title) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) == 0 || name == nullptr) {
        return false;
    }
    const bool same = std::strcmp(name, title) == 0;
    XFree(name);
    return same;
}

// Waits for the MapNotify of a child of the root window titled `title`; 0 on timeout. Without
// a window manager a top-level window is such a child, and Tk titles it before mapping it.
Window await_map(Display* display, const char* title, Clock::time_point deadline) {
    while (Clock::now() < deadline) {
        if (XPending(display) == 0) {
            pollfd connection{ConnectionNumber(display), POLLIN, 0};
            poll(&connection, 1, 10);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && has_title(display, event.xmap.window, title)) {
            return event.xmap.window;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_probe TITLE PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "startup_probe: cannot open the display\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const auto started = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        close(ConnectionNumber(display));
        execvp(argv[2], argv + 2);
        std::perror("startup_probe: exec");
        _exit(127);
    }
    const Window window = await_map(display, argv[1], started + TIMEOUT);
    const auto mapped = Clock::now();
    if (window == 0) {
        std::fprintf(stderr, "startup_probe: no window titled %s was mapped\n", argv[1]);
        kill(child, SIGKILL);
    } else {
        send_wm_delete(display, window);
        XFlush(display);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    XCloseDisplay(display);
    if (window == 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "startup_probe: %s did not end normally\n", argv[2]);
        return 1;
    }
    const std::chrono::duration<double, std::milli> elapsed = mapped - started;
    std::printf("%.2f %ld\n", elapsed.count(), usage.ru_maxrss);
    return 0;
}
