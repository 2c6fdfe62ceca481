// The cost of one New Password press in the real window, against its floor: the same window
// with a bare entry created, packed and filled by hand through the Tcl layer, so the ratio
// shows what the press adds (the slider, the password, the widget helpers). Needs a display.

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "ui/exam.hpp"
#include "ui/toolkit.hpp"

namespace {

// Rows pile up; starting a fresh window every so often keeps the packer's work, which grows
// with the rows, the same for both.
constexpr int ROWS_PER_WINDOW = 200;

// Times `add_row` on a main window that is rebuilt every ROWS_PER_WINDOW rows.
void time_rows(benchmark::State& state, const std::function<void(ui::Exam&, int row)>& add_row) {
    tcl::Interp interp = ui::start_toolkit();
    std::unique_ptr<ui::Exam> exam;
    int rows = ROWS_PER_WINDOW;
    for (auto _ : state) {
        if (rows == ROWS_PER_WINDOW) {
            state.PauseTiming();
            if (exam) {
                exam.reset();
                interp.call({"destroy", ".exam"});
            }
            exam = std::make_unique<ui::Exam>(ui::Widget::root(interp));
            exam->slider.call({"set", 26});
            interp.call({"update"});
            rows = 0;
            state.ResumeTiming();
        }
        add_row(*exam, ++rows);
        interp.call({"update", "idletasks"});
    }
    exam.reset();
    ui::close_main_window(interp);
}

void floor_bare_entry_row(benchmark::State& state) {
    time_rows(state, [](ui::Exam& exam, int row) {
        const ui::Widget entry(exam, "bare" + std::to_string(row));
        exam.interp().call({"entry", entry.path(), "-width", 26, "-borderwidth", 2});
        exam.interp().call({"pack", entry.path(), "-padx", 5, "-pady", 4});
        exam.interp().call({entry.path(), "insert", 0, "[]{}()*/,.@$abcdefghijklmn"});
    });
}
BENCHMARK(floor_bare_entry_row);

void new_password_row(benchmark::State& state) {
    time_rows(state, [](ui::Exam& exam, int) { exam.myButton(); });
}
BENCHMARK(new_password_row);

}  // namespace

BENCHMARK_MAIN();
