// Brisvane: makes random passwords to copy into other programs.

#include <tcl.h>

#include <cstdio>
#include <exception>
#include <string>

#include "accessibility/gate.hpp"
#include "ui/accessible_description.hpp"
#include "ui/exam.hpp"
#include "ui/guards/process_guard.hpp"
#include "ui/toolkit.hpp"

int main() {
    // stdio rather than iostreams: the program then never loads the stream and locale
    // machinery, which would take start-up time and memory for a line of text.
    for (const auto& failure : ui::guard_process()) {
        std::fprintf(stderr, "brisvane: %s\n", failure.c_str());
    }
    int status = 0;
    try {
        tcl::Interp interp = ui::start_toolkit();
        {
            ui::Exam exam(ui::Widget::root(interp));
            if (const std::string why =
                    accessibility::start(interp, ui::accessible_description(exam));
                !why.empty()) {
                std::fprintf(stderr, "brisvane: %s\n", why.c_str());
            }
            ui::run_event_loop([&exam] { return exam.exit_requested(); });
        }
        ui::close_main_window(interp);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "brisvane: %s\n", error.what());
        status = 1;
    }
    Tcl_Finalize();
    return status;
}
