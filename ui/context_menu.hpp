#pragma once
// The pop-up menu on the right mouse button: Cut, Copy and About.., its bindings on the main
// window (the right mouse button, the Menu key and Shift+F10), and the commands they run.

#include <functional>
#include <string>

#include "tcl/commands.hpp"
#include "tcl/tcl.hpp"
#include "ui/widget.hpp"

namespace ui {

// The program's one context menu, by path name; empty until make_menu has run. Only the name
// is kept, so no Tcl value outlives the interpreter.
extern std::string the_menu;

// Creates the_menu as a child of `w`, without a tear-off, holding the entries "Cut", "Copy"
// and "About.." with no actions yet.
void make_menu(const Widget& w);

// The menu's commands and bindings, which go with this object.
class ContextMenu {
public:
    // Registers the commands that pop the menu up; `open_about` is the action of About...
    ContextMenu(tcl::Interp& interp, std::function<void()> open_about);

    // Binds the menu on `toplevel`, so that it serves every widget of that window: the right
    // mouse button opens it at the pointer; the Menu key and Shift+F10 open it for the widget
    // with the focus, at its lower left corner.
    void bind(const Widget& toplevel);

private:
    // Points Cut and Copy at `w`, the widget under the pointer, and About.. at its action, then
    // pops the menu up at (`x_root`, `y_root`) on the screen with no entry preselected.
    void show_menu(const tcl::Obj& w, int x_root, int y_root);

    tcl::Interp& m_interp;
    tcl::Obj m_about;  // the script of About..
    Commands m_commands;
};

}  // namespace ui
