#pragma once
// A small client of D-Bus that finds, within a fixed time, whether the desktop wants
// accessibility and where its accessibility bus is, without libdbus: loading libdbus brings
// libsystemd and its compressors into every program that merely asks.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace accessibility::session_bus {

// A Unix socket a D-Bus address names: a path, or a name in Linux's abstract namespace.
struct UnixSocket {
    std::string name;
    bool abstract = false;
    bool operator==(const UnixSocket&) const = default;
};

// The first entry of `address` (entries separated by ';', as in DBUS_SESSION_BUS_ADDRESS) that
// names a Unix socket a client can connect to, `unix:path=` or `unix:abstract=`, with D-Bus's
// %XX escapes undone; a malformed entry is passed over for the next. Nothing when none names one.
std::optional<UnixSocket> unix_socket(std::string_view address);

// The D-Bus address of `socket` alone, escaped as D-Bus wants it: what is handed on is exactly
// the socket that was checked, with no other entry to fall back to.
std::string address_of(const UnixSocket& socket);

// What the session bus said.
struct SessionAnswer {
    bool enabled = false;  // org.a11y.Status's IsEnabled or ScreenReaderEnabled is true
    std::string address;   // org.a11y.Bus's GetAddress, when enabled and asked for
    std::string failure;   // what the bus did wrong, for one line on stderr; empty when nothing
};

// Over `fd`, a stream socket connected to the session bus and not yet authenticated:
// authenticates as `uid`, says Hello, and asks org.a11y.Bus for org.a11y.Status's IsEnabled and
// ScreenReaderEnabled; when either is true and `ask_address`, asks org.a11y.Bus's GetAddress
// too. The questions are flagged so that the bus starts no service to answer them. A bus that
// has no org.a11y.Bus says off; one that closes, answers with something malformed, or has not
// answered within `limit` says off with a failure.
SessionAnswer ask(int fd, unsigned uid, std::chrono::milliseconds limit, bool ask_address);

// Over `fd`, a stream socket connected to an accessibility bus `name`d for the failure's text:
// authenticates as `uid` and says Hello. What the bus did wrong, or "" when it answered within
// `limit`.
std::string hello(int fd, unsigned uid, std::chrono::milliseconds limit, std::string_view name);

// What a client may join.
struct AccessibilityBus {
    std::string address;  // the accessibility bus, checked that it answers; empty to stay off
    std::string failure;  // why a bus is not joined, for one line on stderr; empty when the
                          // desktop simply does not ask for accessibility
};

// The whole way, all within `budget`: connects to the session bus (DBUS_SESSION_BUS_ADDRESS, or
// when it is unset $XDG_RUNTIME_DIR/bus, a socket of the user's own, as libdbus and sd-bus look
// for it; a relative XDG_RUNTIME_DIR is refused) and asks it the above; takes the accessibility
// bus's address from the user's own AT_SPI_BUS_ADDRESS or else from GetAddress, never from
// anything another client of the display could write; and checks that the accessibility bus
// answers Hello. Each bus is joined only when the kernel says that the process at the other end
// of its socket is the user's own or root's, whichever way its address came.
AccessibilityBus find_accessibility_bus(std::chrono::milliseconds budget = std::chrono::seconds(2));

}  // namespace accessibility::session_bus
