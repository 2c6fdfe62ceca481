// The cost of one press of New Password, from the click to the new row shown on the screen, with
// 0, 100, 200 and 1,000 rows already in the window, against its floor: the toolkit alone making
// the same row where the newest row is and scrolling the rows' view to it, in one Tcl procedure
// run by a button of its own. Both are clicked the same way (the pointer's press and release on
// the button, through Tk's own Button bindings) and both end with `update`, which lays the
// window out, waits until the X server has handled every request (XSync) and handles the events
// that come back, the new row's map among them. Each repetition starts a fresh window with the
// rows and makes 20 presses, so "200 rows" is 200 to 219. Needs a display.

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "ui/exam.hpp"
#include "ui/toolkit.hpp"

namespace {

constexpr const char* PASSWORD = "[]{}()*/,.@$abcdefghijklmn";
constexpr int PRESSES = 20;

// A press and release of the first mouse button over `button`, as a click delivers them.
void click(tcl::Interp& interp, const std::string& button) {
    interp.call({"event", "generate", button, "<Enter>"});
    interp.call({"event", "generate", button, "<ButtonPress-1>", "-x", 5, "-y", 5});
    interp.call({"event", "generate", button, "<ButtonRelease-1>", "-x", 5, "-y", 5});
}

// Times a click on the button that `prepare` returns, followed by `update`, on a main window
// that holds state.range(0) rows made by New Password.
void time_click(benchmark::State& state,
                const std::function<std::string(tcl::Interp&, const ui::Exam&)>& prepare) {
    tcl::Interp interp = ui::start_toolkit();
    {
        ui::Exam exam(ui::Widget::root(interp));
        exam.slider.call({"set", 26});
        for (int row = 0; row < state.range(0); ++row) {
            exam.myButton();
        }
        const std::string button = prepare(interp, exam);
        interp.call({"update"});
        for (auto _ : state) {
            click(interp, button);
            interp.call({"update"});
        }
        state.counters["rows"] = static_cast<double>(state.range(0));
    }
    ui::close_main_window(interp);
}

// The toolkit's own way to add the row and show it, written as a Tcl script: a button whose
// command creates, packs and fills an entry with a fresh name where the newest row is, then
// grows the rows' view by a row and scrolls it to the bottom, as a press must to show its row.
// The button stands beside New Password, unpacked, so that the window is the same.
void floor_toolkit_row(benchmark::State& state) {
    time_click(state, [](tcl::Interp& interp, const ui::Exam& exam) {
        const int newest = exam.rows().count();
        const std::string page =
            newest == 0 ? exam.path()
                        : interp.call({"winfo", "parent", exam.rows().path(newest)}).str();
        const std::string view = newest == 0 ? "" : interp.call({"winfo", "parent", page}).str();
        interp.call({"proc", "bare_row", "page view text",
                     "set path $page.bare[incr ::bare_rows]\n"
                     "entry $path -width 26 -borderwidth 2\n"
                     "pack $path -padx 5 -pady 4\n"
                     "$path insert 0 $text\n"
                     "if {$view eq {}} return\n"
                     "set height [expr {[$view cget -height] + [winfo reqheight $path] + 8}]\n"
                     "set width [$view cget -width]\n"
                     "$view configure -height $height -scrollregion [list 0 0 $width $height]\n"
                     "$view yview moveto 1.0"});
        const std::string button = exam.path() + ".floor_button";
        interp.call({"button", button, "-text", "New Password", "-width", 15, "-command",
                     tcl::Obj::list({"bare_row", page, view, PASSWORD})});
        interp.call({"place", button, "-in", exam.PasswordButton.path(), "-x", 0, "-y", 0});
        return button;
    });
}
BENCHMARK(floor_toolkit_row)->Arg(0)->Arg(100)->Arg(200)->Arg(1000)->Iterations(PRESSES);

void new_password_press(benchmark::State& state) {
    time_click(state,
               [](tcl::Interp&, const ui::Exam& exam) { return exam.PasswordButton.path(); });
}
BENCHMARK(new_password_press)->Arg(0)->Arg(100)->Arg(200)->Arg(1000)->Iterations(PRESSES);

}  // namespace

BENCHMARK_MAIN();
