#pragma once
// Screen readers: the program joins the desktop's accessibility bus (AT-SPI) when the desktop
// asks for it, through a module of its own that it loads only then, so that without a screen
// reader nothing of ATK, AT-SPI or GLib is in the process.

#include <string>

#include "ui/accessible/description.hpp"
#include "ui/exam.hpp"
#include "ui/tcl.hpp"

namespace ui {

// Joins the accessibility bus when the desktop asks for it: NO_AT_BRIDGE=1 says no; otherwise
// the session bus's org.a11y.Status says, and the bus found as session_bus.hpp tells, within
// its two seconds, is handed to the accessibility module. The module is loaded from the one
// place made for it at build time (the build folder, named in its RUNPATH, for the program in
// the build folder; the library folder for the installed program; none for a copy elsewhere).
// The module is told what `exam`'s windows are to a reader. Returns what went wrong, for one line
// on stderr, or nothing: also when the desktop does not ask.
std::string start_accessibility(tcl::Interp& interp, const Exam& exam);

// What `exam`'s windows are to a screen reader: the table the module is given.
accessible::Description accessible_description(const Exam& exam);

}  // namespace ui
