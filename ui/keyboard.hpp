#pragma once
// The main window by keyboard alone: Tab and Shift+Tab in the order the window reads (the
// widgets above the rows, the rows from the newest, the widgets below them), Return and the
// keypad's Enter pressing a focused button as Space does, and Page Up and Page Down moving the
// slider by a tenth of its range.

#include <vector>

#include "tcl/commands.hpp"
#include "tcl/tcl.hpp"
#include "ui/row_list.hpp"
#include "ui/widget.hpp"

namespace ui {

class Keyboard {
public:
    // Binds Tab and Shift+Tab on `toplevel`, through `above`, the rows of `rows` from the newest,
    // then `below`, and round again. A row is scrolled into view before it takes the focus, so
    // even rows out of view are reached.
    Keyboard(const Widget& toplevel, std::vector<Widget> above, RowList& rows,
             std::vector<Widget> below);

private:
    int place_of(const std::string& path) const;
    std::string at_place(int place) const;

    tcl::Interp& m_interp;
    const std::vector<Widget> m_above;
    RowList& m_rows;
    const std::vector<Widget> m_below;
    Commands m_commands;
};

}  // namespace ui
