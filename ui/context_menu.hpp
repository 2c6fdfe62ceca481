#pragma once
// The pop-up menu on the right mouse button: Cut, Copy and About.. .

#include <string>

#include "ui/tcl.hpp"
#include "ui/widget.hpp"

namespace ui {

// The program's one context menu, by path name; empty until make_menu has run. Only the name
// is kept, so no Tcl value outlives the interpreter.
extern std::string the_menu;

// Creates the_menu as a child of `w`, without a tear-off, holding the entries "Cut", "Copy"
// and "About.." with no actions yet.
void make_menu(const Widget& w);

// Points Cut and Copy at `w`, the widget under the pointer, and About.. at `about_script`, then
// pops the menu up at (`x_root`, `y_root`) on the screen with no entry preselected.
void show_menu(tcl::Interp& interp, const tcl::Obj& w, int x_root, int y_root,
               const tcl::Obj& about_script);

}  // namespace ui
