#pragma once
// The password rows, in a view that scrolls once they no longer fit: a scrollbar beside them,
// the mouse wheel over them, and the row just made or given the focus brought into view. While
// they fit, nothing scrolls, no scrollbar shows, and the rows sit exactly as if packed straight
// into the main window.
//
// Rows are packed into pages of PAGE_ROWS rows, frames that lie one below the other in a canvas.
// The canvas maps only the pages in view, so no X window grows past the 32,767 pixels that X
// can draw, however many rows there are.

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "tcl/commands.hpp"
#include "tcl/tcl.hpp"
#include "ui/widget.hpp"

namespace ui {

class RowList {
public:
    static constexpr int PAGE_ROWS = 64;
    // Row N's window is named this and N.
    static constexpr std::string_view ROW_WINDOW = "row";

    // The view is made in `owner` when the first row comes; the mouse wheel and the focus are
    // followed through bindings on `toplevel`, the window it is in.
    RowList(const Widget& owner, const Widget& toplevel);

    // Makes the next row whole: an entry created with `options` in the page it belongs to,
    // packed with `packing`, then given its text and tags by `fill`, and scrolled into view.
    // Every row has the same size and packing. Should any step throw, what it made is destroyed
    // and the list is as it was, so the next row takes the same place.
    Widget add(std::initializer_list<tcl::Obj> options, std::initializer_list<tcl::Obj> packing,
               const std::function<void(const Widget& row)>& fill);

    int count() const noexcept { return m_count; }
    // The path of row `number`, 1 being the oldest.
    std::string path(int number) const;
    // The number of the row `path` names, or 0 when it names none.
    int number_of(std::string_view path) const;
    // The window whose children are the pages, which fill one after another.
    const std::string& pages_holder() const noexcept { return m_view.path(); }
    // Scrolls as little as it takes to show row `number` whole, and keeps it in view when the
    // view is resized.
    void show(int number);

private:
    void make_view();
    static std::string page_tag(int number);
    std::pair<double, double> view_in_pixels();
    void scroll_to(double top);
    void wheel(std::string_view path, int rows);

    tcl::Interp& m_interp;
    const Widget m_toplevel;
    const Widget m_frame;
    const Widget m_view;
    const Widget m_bar;
    int m_count = 0;
    int m_pitch = 0;   // the height of a row with its padding
    int m_width = 0;   // the width of a row with its padding
    int m_middle = 0;  // where the pages' middles are
    int m_kept = 0;    // the row kept in view as the view is resized, 0 for none
    bool m_view_made = false;
    bool m_bar_shown = false;
    Commands m_commands;
};

}  // namespace ui
