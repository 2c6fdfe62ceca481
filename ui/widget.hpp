#pragma once
// Widgets as Tk sees them: a path name in an interpreter. The toolkit owns the widget itself;
// a Widget value only names it.

#include <initializer_list>
#include <string>
#include <string_view>

#include "tcl/tcl.hpp"

namespace ui {

class Widget {
public:
    // The root window ".".
    static Widget root(tcl::Interp& interp) { return Widget(interp, "."); }

    // The child `name` of `parent`; it exists once create() has run. Tk path components start
    // with a lower-case letter.
    Widget(const Widget& parent, std::string_view name);

    // Creates the widget as `kind path option value ...`, with every option that decides what
    // the widget does given too, so that X resources can set only how it looks.
    void create(std::string_view kind, std::initializer_list<tcl::Obj> options) const;
    void pack(std::initializer_list<tcl::Obj> options) const;
    // Inserts `secret` at `index` of an entry as one word, never parsed; the entry keeps its own
    // copy, and the word's copy is wiped before Tcl frees it.
    void insert_secret(const tcl::Obj& index, std::string_view secret) const;
    // Runs the widget's own command with `words`, for example {"cget", "-text"}.
    tcl::Obj call(std::initializer_list<tcl::Obj> words) const;

    const std::string& path() const noexcept { return m_path; }
    tcl::Interp& interp() const noexcept { return *m_interp; }

private:
    Widget(tcl::Interp& interp, std::string path) : m_interp(&interp), m_path(std::move(path)) {}

    tcl::Interp* m_interp;
    std::string m_path;
};

}  // namespace ui
