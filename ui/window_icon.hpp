#pragma once
// The program's icon, shown by the window manager and the task bar for its windows.

#include "tcl/tcl.hpp"

namespace ui {

// Makes the icon, compiled into the program, the default icon of every toplevel window, once
// the main window has shown: decoding it takes about a fiftieth of the start-up's work, which
// the window then need not wait for. Window managers take the icon whenever it is set.
void set_window_icon_once_shown(tcl::Interp& interp);

}  // namespace ui
