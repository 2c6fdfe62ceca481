#pragma once
// A small client of the D-Bus session bus that asks one thing, whether the desktop wants
// accessibility, without libdbus: loading libdbus brings libsystemd and its compressors into
// every program that merely asks.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace ui::session_bus {

// A Unix socket a D-Bus address names: a path, or a name in Linux's abstract namespace.
struct UnixSocket {
    std::string name;
    bool abstract = false;
    bool operator==(const UnixSocket&) const = default;
};

// The first entry of `address` (entries separated by ';', as in DBUS_SESSION_BUS_ADDRESS) that
// names a Unix socket a client can connect to, `unix:path=` or `unix:abstract=`, with D-Bus's
// %XX escapes undone. Nothing when no entry does, or when one is malformed.
std::optional<UnixSocket> unix_socket(std::string_view address);

// Over `fd`, a stream socket connected to the bus and not yet authenticated: authenticates as
// `uid`, says Hello, and asks org.a11y.Bus for org.a11y.Status's IsEnabled and
// ScreenReaderEnabled, flagged so that the bus does not start the accessibility bus to answer.
// True when either is true; false when the bus says no, answers with anything else, closes, or
// has not answered within `limit`.
bool accessibility_enabled(int fd, unsigned uid, std::chrono::milliseconds limit);

// Connects to the session bus that DBUS_SESSION_BUS_ADDRESS names and asks the above, waiting at
// most two seconds for the answer.
bool ask_accessibility_enabled();

}  // namespace ui::session_bus
