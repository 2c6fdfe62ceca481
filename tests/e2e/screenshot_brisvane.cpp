// Brisvane with fixed passwords and no text cursor, so that the README's screenshots come out
// the same on every run. It is the real program through the same PasswordMaker seam the
// tests use; scripts/screenshots drives it.

#include <cstdio>
#include <exception>
#include <string_view>

#include "ui/exam.hpp"
#include "ui/toolkit.hpp"

namespace {

// Pool characters, all different within each line; a password of length L is a line's first L.
constexpr std::string_view PASSWORDS[] = {
    "q7{Xe.Tz3]bK$rN(u9*GdP/Ym,",
    "H2$kv)Lf8[Zs@c4/Ay}N.gT0Rm",
    "B(9uE,tQ*3xJ{mV]a6@Sn.Kp$h",
    "s]Y5/dC@o8{Fz(L3,kUx*Rb7$g",
};

// The focused row's insertion cursor blinks, so a picture would hold it or not by chance. An
// entry draws no cursor while it is read-only: a row that takes the focus becomes read-only,
// on the background it had.
void hide_text_cursor(tcl::Interp& interp) {
    interp.call({"entry", ".probe"});
    const tcl::Obj background = interp.call({".probe", "cget", "-background"});
    interp.call({"destroy", ".probe"});
    interp.call({"option", "add", "*Entry.readonlyBackground", background, "interactive"});
    interp.call(
        {"bind", "Entry", "<FocusIn>", tcl::Obj::list({"%W", "configure", "-state", "readonly"})});
}

}  // namespace

int main() {
    try {
        tcl::Interp interp = ui::start_toolkit();
        hide_text_cursor(interp);
        {
            int made = 0;
            ui::Exam exam(ui::Widget::root(interp), [&made](int length) {
                const auto line = PASSWORDS[made++ % std::size(PASSWORDS)];
                return generator::Secret(line.substr(0, static_cast<std::size_t>(length)));
            });
            ui::run_event_loop([&exam] { return exam.exit_requested(); });
        }
        ui::close_main_window(interp);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "screenshot_brisvane: %s\n", error.what());
        return 1;
    }
    return 0;
}
