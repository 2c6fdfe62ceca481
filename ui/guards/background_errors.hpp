#pragma once
// Errors of callbacks that run from the event loop, such as a binding or a button's command, are
// written to standard error in one line, and the program goes on. Tk's own handler would open a
// dialog it builds in Tcl from X resources, which any client on the display can write.

#include "tcl/tcl.hpp"

namespace ui {

// Makes the program's handler the interpreter's background-error handler (`interp bgerror`).
void report_background_errors(tcl::Interp& interp);

}  // namespace ui
