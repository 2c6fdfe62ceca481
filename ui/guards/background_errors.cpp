// The program's background-error handler: one line on standard error, no dialog.

#include "ui/guards/background_errors.hpp"

#include <cstdio>
#include <string>
#include <string_view>

#include "tcl/c_callback.hpp"
#include "tcl/commands.hpp"

namespace ui {
namespace {

// The handler's name, in the program's namespace.
std::string handler_name() {
    return std::string(COMMAND_PREFIX) + "report_background_error";
}

// The line written for an error with `message`: its lines joined by spaces.
std::string background_error_line(std::string_view message) {
    std::string line(message);
    for (char& c : line) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return line;
}

// Called by Tcl as `handler message options`. It keeps no state, so it needs no delete proc and
// lives as long as the interpreter.
int report(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    const std::string line = background_error_line(objc > 1 ? Tcl_GetString(objv[1]) : "");
    std::fprintf(stderr, "brisvane: %s\n", line.c_str());
    Tcl_ResetResult(interp);
    return TCL_OK;
}

}  // namespace

void report_background_errors(tcl::Interp& interp) {
    const std::string name = handler_name();
    if (Tcl_CreateObjCommand(interp.get(), name.c_str(), guarded<report>, nullptr, nullptr) ==
        nullptr) {
        throw tcl::Error("cannot create the background-error handler");
    }
    interp.call({"interp", "bgerror", "", name});
}

}  // namespace ui
