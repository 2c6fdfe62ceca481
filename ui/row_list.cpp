// The rows' scrolling view: pages of rows in a canvas, the scrollbar, the wheel, and keeping
// the newest or focused row in view.

#include "ui/row_list.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

#include "ui/guards/desktop_scale.hpp"

namespace ui {

constexpr int WHEEL_ROWS = 3;

RowList::RowList(const Widget& owner, const Widget& toplevel)
    : m_interp(owner.interp()),
      m_toplevel(toplevel),
      m_frame(owner, "rows"),
      m_view(m_frame, "view"),
      m_bar(m_frame, "bar"),
      m_commands(m_interp) {}

void RowList::make_view() {
    const tcl::Obj scrolled =
        m_commands.add("rows_scrolled", [this](std::span<const tcl::Obj> view) {
            tcl::expect_arguments(view, 2, "rows_scrolled takes the first and last fraction");
            m_bar.call({"set", view[0], view[1]});
            // The scrollbar shows only while some rows are out of view.
            const bool needed = m_interp.to_double(view[0]) > 0 || m_interp.to_double(view[1]) < 1;
            if (needed && !m_bar_shown) {
                m_bar.pack({"-side", "right", "-fill", "y", "-before", m_view.path()});
            } else if (!needed && m_bar_shown) {
                m_interp.call({"pack", "forget", m_bar.path()});
            }
            m_bar_shown = needed;
        });
    const tcl::Obj scroll_bar_moved =
        m_commands.add("rows_yview", [this](std::span<const tcl::Obj> arguments) {
            m_kept = 0;
            std::vector<tcl::Obj> words = {m_view.path(), "yview"};
            words.insert(words.end(), arguments.begin(), arguments.end());
            m_interp.call(words);
        });
    // Keeps the pages in the middle of a view made wider than the rows, and the kept row in view
    // of a view made shorter.
    const tcl::Obj resized = m_commands.action("rows_resized", [this] {
        m_middle = m_interp.to_int(m_interp.call({"winfo", "width", m_view.path()})) / 2;
        for (int first = 1; first <= m_count; first += PAGE_ROWS) {
            m_view.call({"coords", page_tag(first), m_middle, (first - 1) * m_pitch});
        }
        if (m_kept > 0) {
            show(m_kept);
        }
    });
    const tcl::Obj wheeled = m_commands.add("rows_wheel", [this](std::span<const tcl::Obj> event) {
        tcl::expect_arguments(event, 2, "rows_wheel takes the widget and the rows to move");
        wheel(event[0].str(), m_interp.to_int(event[1]));
    });
    // Tk 9 gives the wheel on X as <MouseWheel>, whose delta is positive upwards; Tk 8.6 gives
    // it as buttons 4 and 5.
    const tcl::Obj wheeled_by_delta =
        m_commands.add("rows_wheel_delta", [this](std::span<const tcl::Obj> event) {
            tcl::expect_arguments(event, 2, "rows_wheel_delta takes the widget and the delta");
            const int delta = m_interp.to_int(event[1]);
            if (delta != 0) {
                wheel(event[0].str(), delta > 0 ? -WHEEL_ROWS : WHEEL_ROWS);
            }
            throw tcl::Break();  // the turn is taken: no later binding scrolls again
        });
    const tcl::Obj focused =
        m_commands.add("rows_focused", [this](std::span<const tcl::Obj> event) {
            tcl::expect_arguments(event, 1, "rows_focused takes the widget");
            if (const int number = number_of(event[0].str())) {
                show(number);
            }
        });

    m_frame.create("frame", {});
    m_view.create("canvas", {"-highlightthickness", 0, "-borderwidth", 0, "-yscrollcommand",
                             tcl::Obj::list({scrolled})});
    m_bar.create("scrollbar", {"-orient", "vertical", "-width", px(11), "-command",
                               tcl::Obj::list({scroll_bar_moved})});
    m_view.pack({"-side", "left", "-fill", "both", "-expand", 1});
    m_frame.pack({"-side", "top", "-fill", "y", "-expand", 1});

    m_commands.bind(m_view.path(), "<Configure>", resized);
    // On the toplevel, so that they serve every row and the space between them with one binding.
    m_commands.bind(m_toplevel.path(), "<Button-4>", tcl::Obj::list({wheeled, "%W", -WHEEL_ROWS}));
    m_commands.bind(m_toplevel.path(), "<Button-5>", tcl::Obj::list({wheeled, "%W", WHEEL_ROWS}));
    m_commands.bind(m_toplevel.path(), "<MouseWheel>",
                    tcl::Obj::list({wheeled_by_delta, "%W", "%D"}));
    // The canvas's own wheel binding in Tk 9 scrolls by a part of its height, not by rows.
    m_commands.bind(m_view.path(), "<MouseWheel>", tcl::Obj::list({wheeled_by_delta, "%W", "%D"}));
    m_commands.bind(m_toplevel.path(), "<FocusIn>", tcl::Obj::list({focused, "%W"}));
}

// Each page is known in the canvas by a tag of the same name. (Appending to the prefix, rather than
// "p" + std::to_string(...), keeps GCC 12's -Wrestrict from a false alarm in optimised builds.)
std::string RowList::page_tag(int number) {
    std::string tag = "p";
    tag += std::to_string((number - 1) / PAGE_ROWS + 1);
    return tag;
}

Widget RowList::add(std::initializer_list<tcl::Obj> options,
                    std::initializer_list<tcl::Obj> packing,
                    const std::function<void(const Widget& row)>& fill) {
    if (!m_view_made) {
        make_view();
        m_view_made = true;
    }
    const int number = m_count + 1;
    const Widget row_page(m_view, page_tag(number));
    // Every row before this one was made whole, so a page is full before the next begins.
    const bool new_page = (number - 1) % PAGE_ROWS == 0;
    const Widget row(row_page, std::string(ROW_WINDOW) + std::to_string(number));
    try {
        if (new_page) {
            row_page.create("frame", {});
            m_view.call({"create", "window", m_middle, (number - 1) * m_pitch, "-window",
                         row_page.path(), "-anchor", "n", "-tags", page_tag(number)});
        }
        row.create("entry", options);
        row.pack(packing);
        fill(row);
    } catch (...) {
        // The page goes with the row when it was made for it; destroying it takes the row too.
        m_interp.call({"destroy", new_page ? row_page.path() : row.path()});
        if (new_page) {
            m_view.call({"delete", page_tag(number)});
        }
        throw;
    }
    ++m_count;
    // The first row sets every row's pitch and width, and the column the pages stand in.
    if (m_count == 1) {
        const tcl::Obj packed = m_interp.call({"pack", "info", row.path()});
        m_pitch = m_interp.to_int(m_interp.call({"winfo", "reqheight", row.path()})) +
                  2 * m_interp.to_int(m_interp.call({"dict", "get", packed, "-pady"}));
        m_width = m_interp.to_int(m_interp.call({"winfo", "reqwidth", row.path()})) +
                  2 * m_interp.to_int(m_interp.call({"dict", "get", packed, "-padx"}));
        m_middle = m_width / 2;
        m_view.call({"coords", page_tag(1), m_middle, 0});
    }
    // The view asks for the room of every row; the window's maximum size and the packer decide
    // how much of it it gets.
    const int height = m_count * m_pitch;
    m_view.call({"configure", "-width", m_width, "-height", height, "-scrollregion",
                 tcl::Obj::list({0, 0, m_width, height})});
    show(m_count);
    return row;
}

std::string RowList::path(int number) const {
    return m_view.path() + "." + page_tag(number) + "." + std::string(ROW_WINDOW) +
           std::to_string(number);
}

// The number after the last ROW_WINDOW in `path` is the only one it can name.
int RowList::number_of(std::string_view path) const {
    const auto at = path.rfind(ROW_WINDOW);
    if (at == std::string_view::npos) {
        return 0;
    }
    int number = 0;
    std::from_chars(path.data() + at + ROW_WINDOW.size(), path.data() + path.size(), number);
    return number >= 1 && number <= m_count && this->path(number) == path ? number : 0;
}

void RowList::show(int number) {
    m_kept = number;
    const auto [top, height] = view_in_pixels();
    const double row_top = static_cast<double>(number - 1) * m_pitch;
    if (row_top < top) {
        scroll_to(row_top);
    } else if (row_top + m_pitch > top + height) {
        scroll_to(row_top + m_pitch - height);
    }
}

// The top of the view and its height, in pixels of the rows' height.
std::pair<double, double> RowList::view_in_pixels() {
    const auto view = m_interp.to_list(m_view.call({"yview"}));
    const double total = static_cast<double>(m_count) * m_pitch;
    const double first = m_interp.to_double(view.at(0));
    return {first * total, (m_interp.to_double(view.at(1)) - first) * total};
}

// Tk turns the fraction back into pixels by rounding, so the view starts at `top` exactly.
void RowList::scroll_to(double top) {
    const double total = static_cast<double>(m_count) * m_pitch;
    m_view.call({"yview", "moveto", std::max(0.0, top) / total});
}

// Only over the rows' frame or a window in it, once there are rows.
void RowList::wheel(std::string_view path, int rows) {
    if (m_count == 0 || !(std::string(path) + ".").starts_with(m_frame.path() + ".")) {
        return;
    }
    m_kept = 0;
    scroll_to(view_in_pixels().first + rows * m_pitch);
}

}  // namespace ui
