#pragma once
// X resource values that Tk cannot use. Tk reads every option of a new window from the option
// database and fails the window's creation on the first value it cannot use, such as an unknown
// colour; any client on the display can write such a value. Here such a value is dropped for that
// option of that window alone: one line on standard error names it, the option is held at a value
// Tk accepts, and the creation runs again. Nothing is checked while every value is usable.

#include <span>
#include <string_view>

#include "ui/tcl.hpp"

namespace ui {

// Runs `words`, a call that creates windows of the kind `kind` ("entry", "ttk::label"; empty for
// a call that creates windows of several kinds, such as tk_messageBox), and returns its result.
// A window of the call's own kind whose option was held gets Tk's default for that option, unless
// `words` set the option themselves.
tcl::Obj call_despite_resources(tcl::Interp& interp, std::span<const tcl::Obj> words,
                                std::string_view kind);

// Tk_Init, with the same for the root window, which Tk_Init creates before any command of ours
// can run: a rejected value is held from the second try on.
void init_tk_despite_resources(tcl::Interp& interp);

}  // namespace ui
