#pragma once
// X resource values that Tk cannot use. Tk reads every option of a new window from the option
// database and fails the window's creation on the first value it cannot use, such as an unknown
// colour; any client on the display can write such a value. When a creation fails, a widget of
// the same kind made aside tries each value the database gives the window; each one Tk refuses is
// dropped for that option of that window alone: one line on standard error names it, the option
// is held at Tk's default, and the creation runs again. Nothing is checked while every value is
// usable, and what decides is whether Tk takes a value, never the words of its error.

#include <span>
#include <string_view>

#include "tcl/tcl.hpp"

namespace ui {

// Runs `words`, a call that creates windows of the kind `kind` ("entry", "ttk::label"; empty for
// a call that creates Tk's message box, whose windows are a dialog's), and returns its result.
tcl::Obj call_despite_resources(tcl::Interp& interp, std::span<const tcl::Obj> words,
                                std::string_view kind);

// Tk_Init, with the same for the root window, which Tk_Init creates before any command of ours can
// run: a refused value is held from the second try on. The root window's class is `class_name`.
void init_tk_despite_resources(tcl::Interp& interp, std::string_view class_name);

}  // namespace ui
