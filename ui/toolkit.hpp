#pragma once
// Starting Tcl and Tk, running their event loop, and closing the main window.

#include <functional>

#include "tcl/tcl.hpp"

namespace ui {

// Creates an interpreter with Tcl and Tk started for the program "brisvane", from which Tk takes
// the window class "Brisvane", with the program's icon for every window. Throws tcl::Error with a
// message for the user when Tcl or Tk cannot start, for example when there is no display.
tcl::Interp start_toolkit();

// Handles events, one at a time, until `stop_requested` says so or no main window is left.
void run_event_loop(const std::function<bool()>& stop_requested);

// Destroys the main window, with every window in it, if it still exists.
void close_main_window(tcl::Interp& interp);

}  // namespace ui
