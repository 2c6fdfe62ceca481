// Starts a program and measures how long it takes to map its top-level window with the given
// title, from just before the fork to the server's MapNotify event, then closes that window as
// a window manager does and reports the program's peak resident memory and the processor time it
// used in all, from wait4(2). Half a second after the window showed it also reads the program's
// memory map: its anonymous memory (heap, stack, the data it wrote) and the resident part of
// the shared C++ runtime (libstdc++ and libgcc_s), which a C program such as wish does not load.
// Prints "MILLISECONDS PEAK-KIB CPU-MILLISECONDS ANONYMOUS-KIB RUNTIME-KIB", the last two "-"
// where the map cannot be read (a program that is not dumpable, for a user who is not root).
// Usage: startup_probe TITLE PROGRAM [ARGUMENT...]

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e/wm_delete.hpp"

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

struct MemoryMap {
    long anonymous_kib = 0;
    long runtime_kib = 0;
};

// Sums the "Rss" of the C++ runtime's mappings of `pid`, and the "Anonymous" of all others.
std::optional<MemoryMap> read_memory_map(pid_t pid) {
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    MemoryMap map;
    bool runtime = false;
    bool read_any = false;
    std::string line;
    while (std::getline(smaps, line)) {
        std::istringstream words(line);
        std::string first;
        long kib = 0;
        words >> first;
        if (first.find('-') != std::string::npos && first.find(':') == std::string::npos) {
            runtime = line.find("/libstdc++.so") != std::string::npos ||
                      line.find("/libgcc_s.so") != std::string::npos;
        } else if (first == "Rss:" && (words >> kib) && runtime) {
            map.runtime_kib += kib;
        } else if (first == "Anonymous:" && (words >> kib)) {
            // The runtime's relocated data is anonymous too; its Rss already counts it.
            map.anonymous_kib += runtime ? 0 : kib;
            read_any = true;
        }
    }
    return read_any ? std::optional(map) : std::nullopt;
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
    std::optional<MemoryMap> memory;
    if (window != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        memory = read_memory_map(child);
    }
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
    const auto milliseconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
    };
    std::printf("%.2f %ld %.1f", elapsed.count(), usage.ru_maxrss,
                milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime));
    if (memory) {
        std::printf(" %ld %ld\n", memory->anonymous_kib, memory->runtime_kib);
    } else {
        std::printf(" - -\n");
    }
    return 0;
}
