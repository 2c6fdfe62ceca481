// The right-click menu: its three entries, popping it up with actions for the widget clicked,
// and the bindings that open it by mouse and by keyboard.

#include "ui/context_menu.hpp"

#include <utility>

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

// The actions are set afresh at every pop-up, so they always reach the widget just clicked. Each
// is a list, so the widget's name stays one word whatever it holds.
void ContextMenu::show_menu(const tcl::Obj& w, int x_root, int y_root) {
    m_interp.call({the_menu, "entryconfigure", "Cut", "-command",
                   tcl::Obj::list({"event", "generate", w, "<<Cut>>"})});
    m_interp.call({the_menu, "entryconfigure", "Copy", "-command",
                   tcl::Obj::list({"event", "generate", w, "<<Copy>>"})});
    m_interp.call({the_menu, "entryconfigure", "About..", "-command", m_about});
    m_interp.call({"tk_popup", the_menu, x_root, y_root});
}

ContextMenu::ContextMenu(tcl::Interp& interp, std::function<void()> open_about)
    : m_interp(interp), m_commands(interp) {
    m_about = m_commands.action("open_new_window", std::move(open_about));
}

void ContextMenu::bind(const Widget& toplevel) {
    const tcl::Obj show = m_commands.add("show_menu", [this](std::span<const tcl::Obj> event) {
        tcl::expect_arguments(event, 3, "show_menu takes the widget and the pointer's x and y");
        show_menu(event[0], m_interp.to_int(event[1]), m_interp.to_int(event[2]));
    });
    // Makes the menu's first entry active, if it is still open.
    const tcl::Obj first_entry = m_commands.action("menu_first_entry", [this] {
        if (m_interp.to_int(m_interp.call({"winfo", "viewable", the_menu})) != 0) {
            m_interp.call({"::tk::MenuFirstEntry", the_menu});
        }
    });
    // The break keeps Tk's own F10 binding for menu bars out.
    const tcl::Obj show_here =
        m_commands.add("show_menu_here", [this, first_entry](std::span<const tcl::Obj> event) {
            tcl::expect_arguments(event, 1, "show_menu_here takes the widget");
            const auto place = [&](const char* what) {
                return m_interp.to_int(m_interp.call({"winfo", what, event[0]}));
            };
            show_menu(event[0], place("rootx"), place("rooty") + place("height"));
            // Opened by keyboard, its first entry is active, as in other desktop programs. Once
            // Tk has handled the pointer's crossing into the menu that its grab queued, which
            // makes the entry under the pointer (none) the active one.
            m_interp.call({"after", "idle", first_entry});
            throw tcl::Break();
        });
    m_commands.bind(toplevel.path(), "<Button-3>", tcl::Obj::list({show, "%W", "%X", "%Y"}));
    for (const char* key : {"<Key-Menu>", "<Shift-Key-F10>"}) {
        m_commands.bind(toplevel.path(), key, tcl::Obj::list({show_here, "%W"}));
    }
}

}  // namespace ui
