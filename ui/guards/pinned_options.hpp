#pragma once
// X resources may change how the program looks, never what it does. Resources come from the
// display's RESOURCE_MANAGER property, which any client on the display can write, and from
// ~/.Xdefaults; Tk looks an option up there only when it is not given at creation. So every
// widget is created with every option that decides what it does given explicitly, and only
// appearance (colours, fonts, reliefs, border widths, padding) is left to resources.

#include <span>
#include <string_view>

#include "tcl/tcl.hpp"

namespace ui {

// Every option of a widget of `kind` (such as "entry" or "ttk::label") that is not appearance,
// each followed by Tk's own default, as words for its creation; the caller's own settings come
// after them and win. Throws std::invalid_argument for a kind it does not know, so that no kind
// is made unpinned.
std::span<const std::string_view> pinned_options(std::string_view kind);

// The options resources may still set, on any kind of widget: how it looks.
std::span<const std::string_view> appearance_options();

// Before Tk_Init: gives the root window's creation options that Tk would otherwise take from
// resources (-use, -visual, -colormap) as empty words of argv, which Tk_Init reads, and its class,
// `class_name`, the program's own.
void pin_root_creation_options(tcl::Interp& interp, std::string_view class_name);

// After Tk_Init: pins the root window's other options, keeps resources from embedding any frame
// in another client's window, and pins what changes behaviour in Tk's message box, which Tk
// builds in Tcl out of reach of creation options. Throws tcl::Error when a resource made the
// root window a container, which then can hold no widget of the program's.
void pin_root_and_dialogs(tcl::Interp& interp);

}  // namespace ui
