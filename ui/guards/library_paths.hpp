#pragma once
// Where Tcl and Tk look for code: the program tells Tcl its real path and keeps the package and
// module paths to the Tcl and Tk installed on the system, never the working folder or a folder
// relative to it or to the program.

#include <string>

#include "tcl/tcl.hpp"

namespace ui {

// The program's own file, as the kernel knows it; empty if /proc cannot tell.
std::string program_path();

// Takes out of auto_path and the module path every relative entry and the folder "lib" beside
// the program's own folder, unless that is one of Tcl's own package folders. Call after
// Tcl_Init, before Tk_Init.
void confine_library_paths(tcl::Interp& interp);

}  // namespace ui
