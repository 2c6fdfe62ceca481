// The right-click menu: its three entries, and popping it up with actions for the widget
// clicked.

#include "ui/context_menu.hpp"

namespace ui {

std::string the_menu;

void make_menu(const Widget& w) {
    const Widget menu(w, "the_menu");
    menu.create("menu", {"-tearoff", 0});
    for (const char* label : {"Cut", "Copy", "About.."}) {
        menu.call({"add", "command", "-label", label});
    }
    the_menu = menu.path();
}

// The actions are set afresh at every pop-up, so they always reach the widget just clicked.
// Each is a list, so the widget's name stays one word whatever it holds.
void show_menu(tcl::Interp& interp, const tcl::Obj& w, int x_root, int y_root,
               const tcl::Obj& about_script) {
    interp.call({the_menu, "entryconfigure", "Cut", "-command",
                 tcl::Obj::list({"event", "generate", w, "<<Cut>>"})});
    interp.call({the_menu, "entryconfigure", "Copy", "-command",
                 tcl::Obj::list({"event", "generate", w, "<<Copy>>"})});
    interp.call({the_menu, "entryconfigure", "About..", "-command", about_script});
    interp.call({"tk_popup", the_menu, x_root, y_root});
}

}  // namespace ui
