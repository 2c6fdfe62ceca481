#pragma once
// Screen readers: the program joins the desktop's accessibility bus (AT-SPI) when the desktop
// asks for it, through a module of its own that it loads only then, so that without a screen
// reader nothing of ATK, AT-SPI or GLib is in the process.

#include <string>

#include "ui/tcl.hpp"

namespace ui {

// Whether the desktop asks for accessibility, in this order: NO_AT_BRIDGE=1 says no; no session
// bus says no; otherwise the session bus's org.a11y.Status says, IsEnabled or
// ScreenReaderEnabled, asked so that the bus does not start the accessibility bus for it.
bool accessibility_requested();

// Loads the accessibility module from the one place made for it at build time (the build
// folder, named in its RUNPATH, for the program in the build folder; the library folder for the
// installed program; none for a copy elsewhere) and starts it. Returns what went wrong, or nothing.
std::string start_accessibility(tcl::Interp& interp);

}  // namespace ui
