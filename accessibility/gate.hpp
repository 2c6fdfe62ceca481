#pragma once
// Screen readers: the program joins the desktop's accessibility bus (AT-SPI) when the desktop
// asks for it, through a module of its own that it loads only then, so that without a screen
// reader nothing of ATK, AT-SPI or GLib is in the process.

#include <string>

#include "accessibility/module/description.hpp"
#include "tcl/tcl.hpp"

namespace accessibility {

// Joins the accessibility bus when the desktop asks for it: NO_AT_BRIDGE=1 says no; otherwise
// the session bus's org.a11y.Status says, and the bus found as session_bus.hpp tells, within
// its two seconds, is handed to the accessibility module. The installed program loads the
// module from the library folder fixed at build time; any other, such as the program in the
// build folder, loads the one beside it.
// The module is told what the program's windows are to a reader (`description`). Returns what
// went wrong, for one line on stderr, or nothing: also when the desktop does not ask.
std::string start(tcl::Interp& interp, const accessible::Description& description);

}  // namespace accessibility
