#include "ui/toolkit.hpp"

#include <tk.h>

#include "ui/window_icon.hpp"

namespace ui {

tcl::Interp start_toolkit() {
    Tcl_FindExecutable(nullptr);
    tcl::Interp interp;
    // Tk reads the program's name from argv0 and its options from argv. argv stays unset, so
    // that the program takes no options, not even Tk's own -display or -geometry.
    if (Tcl_SetVar2Ex(interp.get(), "argv0", nullptr, tcl::Obj("brisvane").get(),
                      TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG) == nullptr) {
        interp.check(TCL_ERROR);
    }
    try {
        interp.check(Tcl_Init(interp.get()));
    } catch (const tcl::Error& error) {
        throw tcl::Error(std::string("cannot start Tcl: ") + error.what());
    }
    try {
        interp.check(Tk_Init(interp.get()));
    } catch (const tcl::Error& error) {
        throw tcl::Error(std::string("cannot open the display: ") + error.what());
    }
    // Nothing here ends the process through Tcl; without `exit` no script can either, so main
    // always gets to delete the interpreter and run the C++ destructors.
    Tcl_DeleteCommand(interp.get(), "exit");
    set_window_icon(interp);
    return interp;
}

void run_event_loop(const std::function<bool()>& stop_requested) {
    while (Tk_GetNumMainWindows() > 0 && !stop_requested()) {
        Tcl_DoOneEvent(TCL_ALL_EVENTS);
    }
}

void close_main_window(tcl::Interp& interp) {
    if (Tk_MainWindow(interp.get()) != nullptr) {
        interp.call({"destroy", "."});
    }
}

}  // namespace ui
