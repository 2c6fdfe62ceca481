// Resident memory a row costs: adds ROWS rows to the main window, either by New Password
// (`press`) or by the toolkit alone making the same entry (`toolkit`), and prints the growth of
// the resident set divided by ROWS, in bytes. Run each way in a process of its own, so that
// neither reuses memory the other freed. Needs a display.
// Usage: row_memory press|toolkit ROWS

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "ui/exam.hpp"
#include "ui/toolkit.hpp"

namespace {

long resident_bytes() {
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// The same entry in the same place: in frames of as many rows as the rows' pages, under path
// names as long as the rows' own, since Tk keeps each path name several times.
void add_toolkit_row(ui::Exam& exam, int row) {
    tcl::Interp& interp = exam.interp();
    const std::string view = exam.path() + ".rows.view";
    if (row == 1) {
        interp.call({"frame", exam.path() + ".rows"});
        interp.call({"frame", view});
        interp.call({"pack", view});
        interp.call({"pack", exam.path() + ".rows"});
    }
    const std::string page = view + ".p" + std::to_string((row - 1) / ui::RowList::PAGE_ROWS + 1);
    if ((row - 1) % ui::RowList::PAGE_ROWS == 0) {
        interp.call({"frame", page});
        interp.call({"pack", page});
    }
    const std::string path = page + ".row" + std::to_string(row);
    interp.call({"entry", path, "-width", 26, "-borderwidth", 2});
    interp.call({"pack", path, "-padx", 5, "-pady", 4});
    interp.call({path, "insert", 0, "[]{}()*/,.@$abcdefghijklmn"});
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view way = argc == 3 ? argv[1] : "";
    if (way != "press" && way != "toolkit") {
        std::fprintf(stderr, "usage: row_memory press|toolkit ROWS\n");
        return 2;
    }
    const int rows = std::stoi(argv[2]);
    tcl::Interp interp = ui::start_toolkit();
    {
        ui::Exam exam(ui::Widget::root(interp));
        exam.slider.call({"set", 26});
        interp.call({"update"});
        const long before = resident_bytes();
        for (int row = 1; row <= rows; ++row) {
            if (way == "press") {
                exam.myButton();
            } else {
                add_toolkit_row(exam, row);
            }
        }
        interp.call({"update"});
        std::printf("%ld\n", (resident_bytes() - before) / rows);
    }
    ui::close_main_window(interp);
    return 0;
}
