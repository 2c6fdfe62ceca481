// The program's background-error handler: one line on standard error, no dialog.

#include "ui/guards/background_errors.hpp"

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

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

}  // namespace

void report_background_errors(tcl::Interp& interp) {
    // Called by Tcl as `handler message options`; it keeps no state, and lives as long as the
    // interpreter. Made once: a second call only names it as the handler again.
    tcl::Obj name(handler_name());
    Tcl_CmdInfo made;
    if (Tcl_GetCommandInfo(interp.get(), handler_name().c_str(), &made) == 0) {
        name = tcl::Command::for_the_interpreter(
            interp, handler_name(), [](std::span<const tcl::Obj> error) {
                const std::string line = background_error_line(error.empty() ? "" : error[0].str());
                std::fprintf(stderr, "brisvane: %s\n", line.c_str());
            });
    }
    interp.call({"interp", "bgerror", "", name});
}

}  // namespace ui
