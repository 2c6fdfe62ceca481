#pragma once
// Keeps X resources from setting any widget option that Tk runs as a script, or that ties a
// widget to a Tcl variable. Resources come from the display's RESOURCE_MANAGER property, which
// any client on the display can write, and from ~/.Xdefaults. Tk looks an option up there only
// when it is not given at creation, so every widget is created with these options given, at
// their defaults; resources for colours and fonts still apply.

#include <span>
#include <string_view>

#include "ui/tcl.hpp"

namespace ui {

// The script- and variable-valued options of a widget of `kind` (such as "entry" or
// "ttk::label"), each followed by its default, as words for its creation. Throws
// std::invalid_argument for a kind it does not know, so that no kind is made unguarded.
std::span<const std::string_view> script_option_defaults(std::string_view kind);

// Guards the widgets the program does not create itself: the root window, which Tk makes at
// start-up, and Tk's message box.
void guard_root_and_dialogs(tcl::Interp& interp);

}  // namespace ui
