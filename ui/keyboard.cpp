// Tab order through the main window, the rows included, Return on buttons, Page Up and Page
// Down on the slider, and Ctrl+A in rows.

#include "ui/keyboard.hpp"

#include <algorithm>

namespace ui {

Keyboard::Keyboard(const Widget& toplevel, std::vector<Widget> above, RowList& rows,
                   std::vector<Widget> below)
    : m_interp(toplevel.interp()),
      m_above(std::move(above)),
      m_rows(rows),
      m_below(std::move(below)),
      m_commands(m_interp) {
    const tcl::Obj move = m_commands.add("move_focus", [this](std::span<const tcl::Obj> event) {
        tcl::expect_arguments(event, 2, "move_focus takes the widget and the step");
        // From a widget outside the order (the window itself, when nothing has the focus yet),
        // Tk's own traversal finds the first widget, which is the first of the order.
        const int place = place_of(event[0].str());
        if (place < 0) {
            return;
        }
        const int places = static_cast<int>(m_above.size() + m_below.size()) + m_rows.count();
        const std::string to = at_place((place + m_interp.to_int(event[1]) + places) % places);
        if (const int number = m_rows.number_of(to)) {
            m_rows.show(number);
        }
        m_interp.call({"tk::TabToWindow", to});
        throw tcl::Break();
    });
    // Tk's own bindings for these virtual events, on the tag "all", come later and would move
    // the focus again in Tk's order; move_focus ends with a break where it moved it.
    m_commands.bind(toplevel.path(), "<<NextWindow>>", tcl::Obj::list({move, "%W", 1}));
    m_commands.bind(toplevel.path(), "<<PrevWindow>>", tcl::Obj::list({move, "%W", -1}));
    for (const char* key : {"<Return>", "<KP_Enter>"}) {
        m_commands.bind("Button", key, tcl::Obj::list({"tk::ButtonInvoke", "%W"}));
    }
    // Page Up and Page Down move a slider by a tenth of its range, as in GTK: Tk's own step for
    // Control with the arrows. Tk's "down" is towards the slider's larger end.
    m_commands.bind("Scale", "<Prior>",
                    tcl::Obj::list({"tk::ScaleIncrement", "%W", "down", "big", "noRepeat"}));
    m_commands.bind("Scale", "<Next>",
                    tcl::Obj::list({"tk::ScaleIncrement", "%W", "up", "big", "noRepeat"}));
    // Ctrl+A selects a row's whole text, as in every other desktop program; Tk's own keys for X11
    // move to the start of the line with it, as Emacs does (Home still does).
    for (const char* key : {"<Control-Key-a>", "<Control-Lock-Key-A>"}) {
        m_interp.call({"event", "delete", "<<LineStart>>", key});
        m_interp.call({"event", "add", "<<SelectAll>>", key});
    }
}

// Places run through the widgets above, the rows from the newest, and the widgets below.
int Keyboard::place_of(const std::string& path) const {
    const int above = static_cast<int>(m_above.size());
    if (const auto at = std::ranges::find(m_above, path, &Widget::path); at != m_above.end()) {
        return static_cast<int>(at - m_above.begin());
    }
    if (const int number = m_rows.number_of(path)) {
        return above + m_rows.count() - number;
    }
    if (const auto at = std::ranges::find(m_below, path, &Widget::path); at != m_below.end()) {
        return above + m_rows.count() + static_cast<int>(at - m_below.begin());
    }
    return -1;
}

std::string Keyboard::at_place(int place) const {
    const int above = static_cast<int>(m_above.size());
    if (place < above) {
        return m_above[place].path();
    }
    if (place < above + m_rows.count()) {
        return m_rows.path(m_rows.count() - (place - above));
    }
    return m_below.at(place - above - m_rows.count()).path();
}

}  // namespace ui
