// The program's background-error handler: one line on standard error, no dialog.

#include "ui/guards/background_errors.hpp"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>

#include "tcl/commands.hpp"

namespace ui {

void report_background_errors(tcl::Interp& interp) {
    // Called by Tcl as `handler message options`; it keeps no state, and lives as long as the
    // interpreter. Made once: a second call only names it as the handler again.
    const std::string name = std::string(COMMAND_PREFIX) + "report_background_error";
    Tcl_CmdInfo made;
    if (Tcl_GetCommandInfo(interp.get(), name.c_str(), &made) == 0) {
        tcl::Command::for_the_interpreter(interp, name, [](std::span<const tcl::Obj> error) {
            // The message's lines joined by spaces, in one line.
            std::string line = error.empty() ? "" : error[0].str();
            std::ranges::replace(line, '\n', ' ');
            std::ranges::replace(line, '\r', ' ');
            std::fprintf(stderr, "brisvane: %s\n", line.c_str());
        });
    }
    interp.call({"interp", "bgerror", "", name});
}

}  // namespace ui
