// The cost of one New Password press, myButton followed by `update idletasks`, with 0, 100 and
// 1,000 rows already in the window, against its floor: the toolkit alone making the same row
// where the newest row is and scrolling the rows' view to it, in one Tcl procedure. The ratio
// shows what the press adds: the slider, the password, the row's bind tags, and the calls that
// build the row from C++. The first press of a page (one in 64) also makes the page; undoing a
// press leaves it, so the figures are those of the other 63. Needs a display.

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "ui/exam.hpp"
#include "ui/toolkit.hpp"

namespace {

constexpr const char* PASSWORD = "[]{}()*/,.@$abcdefghijklmn";

// Times `add_row` on a main window that holds state.range(0) rows before each press;
// `remove_row` takes the row away again outside the timing.
void time_press(benchmark::State& state, const std::function<void(ui::Exam&)>& add_row,
                const std::function<void(ui::Exam&)>& remove_row) {
    tcl::Interp interp = ui::start_toolkit();
    {
        ui::Exam exam(ui::Widget::root(interp));
        exam.slider.call({"set", 26});
        for (int row = 0; row < state.range(0); ++row) {
            exam.myButton();
        }
        interp.call({"update"});
        for (auto _ : state) {
            add_row(exam);
            interp.call({"update", "idletasks"});
            state.PauseTiming();
            remove_row(exam);
            interp.call({"update", "idletasks"});
            state.ResumeTiming();
        }
        state.counters["rows"] = static_cast<double>(state.range(0));
    }
    ui::close_main_window(interp);
}

// The toolkit's own way to add the row and show it: one Tcl procedure that creates, packs and
// fills an entry with a fresh name where the newest row is, then grows the rows' view by a row
// and scrolls it to the bottom, as a press must to show its row. The path and the text reach it
// as arguments, never as script.
void floor_toolkit_row(benchmark::State& state) {
    int rows = 0;
    std::string entry;
    time_press(
        state,
        [&](ui::Exam& exam) {
            tcl::Interp& interp = exam.interp();
            if (rows == 0) {
                interp.call(
                    {"proc", "bare_row", "path text view",
                     "entry $path -width 26 -borderwidth 2\n"
                     "pack $path -padx 5 -pady 4\n"
                     "$path insert 0 $text\n"
                     "if {$view eq {}} return\n"
                     "set height [expr {[$view cget -height] + [winfo reqheight $path] + 8}]\n"
                     "set width [$view cget -width]\n"
                     "$view configure -height $height -scrollregion [list 0 0 $width $height]\n"
                     "$view yview moveto 1.0"});
            }
            const int newest = exam.rows().count();
            const std::string parent =
                newest == 0 ? exam.path()
                            : interp.call({"winfo", "parent", exam.rows().path(newest)}).str();
            const std::string view =
                newest == 0 ? "" : interp.call({"winfo", "parent", parent}).str();
            entry = parent + ".bare" + std::to_string(++rows);
            interp.call({"bare_row", entry, PASSWORD, view});
        },
        [&entry](ui::Exam& exam) {
            exam.interp().call({"destroy", entry});
            // Puts the view back to the rows it holds.
            if (const int count = exam.rows().count()) {
                exam.rows().remove_newest();
                exam.myButton();
            }
        });
}
BENCHMARK(floor_toolkit_row)->Arg(0)->Arg(100)->Arg(1000)->MinTime(0.1);

void new_password_press(benchmark::State& state) {
    time_press(
        state, [](ui::Exam& exam) { exam.myButton(); },
        [](ui::Exam& exam) { exam.rows().remove_newest(); });
}
BENCHMARK(new_password_press)->Arg(0)->Arg(100)->Arg(1000)->MinTime(0.1);

}  // namespace

BENCHMARK_MAIN();
