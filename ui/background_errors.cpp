// The program's background-error handler: one line on standard error, no dialog.

#include "ui/background_errors.hpp"

#include <cstdio>
#include <string>

namespace ui {
namespace {

constexpr const char* HANDLER = "::brisvane::report_background_error";

// Called by Tcl as `HANDLER message options`. It keeps no state, so it needs no delete proc and
// lives as long as the interpreter.
int report(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    const std::string line = background_error_line(objc > 1 ? Tcl_GetString(objv[1]) : "");
    std::fprintf(stderr, "brisvane: %s\n", line.c_str());
    Tcl_ResetResult(interp);
    return TCL_OK;
}

}  // namespace

std::string background_error_line(std::string_view message) {
    std::string line(message);
    for (char& c : line) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return line;
}

void report_background_errors(tcl::Interp& interp) {
    if (Tcl_CreateObjCommand(interp.get(), HANDLER, report, nullptr, nullptr) == nullptr) {
        throw tcl::Error("cannot create the background-error handler");
    }
    interp.call({"interp", "bgerror", "", HANDLER});
}

}  // namespace ui
