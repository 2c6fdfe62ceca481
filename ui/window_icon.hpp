#pragma once
// The program's icon, shown by the window manager and the task bar for its windows.

#include "ui/tcl.hpp"

namespace ui {

// Makes the icon, compiled into the program, the default icon of every toplevel window.
void set_window_icon(tcl::Interp& interp);

}  // namespace ui
