// Start-up as Tk's own tkMain.c does it, but returning: Tcl, the pins, Tk, the guards, the
// icon; then the event loop and closing the main window.

#include "ui/toolkit.hpp"

#include <tk.h>

#include <string>

#include "ui/guards/background_errors.hpp"
#include "ui/guards/desktop_scale.hpp"
#include "ui/guards/library_paths.hpp"
#include "ui/guards/pinned_options.hpp"
#include "ui/guards/resource_fallback.hpp"
#include "ui/guards/x_errors.hpp"
#include "ui/version.hpp"
#include "ui/window_icon.hpp"

namespace ui {
namespace {

// Tk's default maximum size for a toplevel, about the screen's, is only a hint to the window
// manager until it is set explicitly; then Tk keeps the window within it itself. Unbounded, the
// main window grows a row at a time past the 32,767 pixels X can draw (Tk then fails to allocate
// a pixmap of that height, and Xlib ends the program) and on past the 65,535 pixels its sizes can
// hold. Bounded, the packer hides the rows that no longer fit, and Exit stays in view.
void limit_main_window_size(tcl::Interp& interp) {
    const auto size = interp.to_list(interp.call({"wm", "maxsize", "."}));
    interp.call({"wm", "maxsize", ".", size.at(0), size.at(1)});
}

// Tk 9, as it starts on X, sets its own scaling from what it finds on the desktop: it runs ps,
// xrdb, gsettings and xfconf-query, takes Xft.dpi at any size, sets `tk scaling` from it and
// draws its images at that size (an Xft.dpi of 60,000 draws them for minutes). The program sets
// the scaling itself from the desktop's Xft.dpi, bounded (desktop_scale), as with Tk 8.6, so
// that the two never add up; Tk skips its own once it is marked done, which this does before Tk
// starts. Tk 8.6 has no such step, and the mark means nothing to it.
void skip_tk_own_scaling(tcl::Interp& interp) {
    if (Tcl_CreateNamespace(interp.get(), "::tk", nullptr, nullptr) == nullptr) {
        interp.check(TCL_ERROR);
    }
    interp.call({"set", "::tk::doneScalingInitX11", 1});
}

}  // namespace

tcl::Interp start_toolkit() {
    const std::string program = program_path();
    Tcl_FindExecutable(program.empty() ? nullptr : program.c_str());
    tcl::Interp interp;
    // Tk reads the program's name from argv0 and its options from argv. argv holds only the
    // program's own pins, so that the program takes no options from its command line, not even
    // Tk's own -display or -geometry.
    interp.call({"set", "argv0", PROGRAM_NAME});
    try {
        interp.check(Tcl_Init(interp.get()));
    } catch (const tcl::Error& error) {
        throw tcl::Error("cannot start Tcl: ", error);
    }
    confine_library_paths(interp);
    report_x_errors();
    skip_tk_own_scaling(interp);
    try {
        init_tk_despite_resources(interp, PROGRAM_CLASS);
    } catch (const tcl::Error& error) {
        const bool no_display = error.error_code().starts_with("TK NO_DISPLAY") ||
                                error.error_code().starts_with("TK DISPLAY");
        throw tcl::Error(no_display ? "cannot open the display: " : "cannot start Tk: ", error);
    }
    // What Tk_Init left of argv (nothing) is not the program's to keep.
    Tcl_UnsetVar(interp.get(), "argv", TCL_GLOBAL_ONLY);
    Tcl_UnsetVar(interp.get(), "argc", TCL_GLOBAL_ONLY);
    // Deleting `send` withdraws the program from the display's list of Tk applications, so that
    // no other client can run Tcl in it; Tk has handled no event yet, so none could so far.
    Tcl_DeleteCommand(interp.get(), "send");
    // Nothing here ends the process through Tcl; without `exit` no script can either, so main
    // always gets to delete the interpreter and run the C++ destructors.
    Tcl_DeleteCommand(interp.get(), "exit");
    pin_root_and_dialogs(interp);
    report_background_errors(interp);
    read_desktop_scale(interp);
    set_window_icon_once_shown(interp);
    limit_main_window_size(interp);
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
