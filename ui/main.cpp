// Brisvane: makes random passwords to copy into other programs.

#include <tcl.h>

#include <exception>
#include <iostream>

#include "ui/exam.hpp"
#include "ui/toolkit.hpp"

int main() {
    int status = 0;
    try {
        tcl::Interp interp = ui::start_toolkit();
        {
            ui::Exam exam(ui::Widget::root(interp));
            ui::run_event_loop([&exam] { return exam.exit_requested(); });
        }
        ui::close_main_window(interp);
    } catch (const std::exception& error) {
        std::cerr << "brisvane: " << error.what() << '\n';
        status = 1;
    }
    Tcl_Finalize();
    return status;
}
