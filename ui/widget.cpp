// Widgets by path name: creating them with their pinned options, packing them, calling them.

#include "ui/widget.hpp"

#include <algorithm>
#include <iterator>
#include <vector>

#include "ui/guards/pinned_options.hpp"
#include "ui/guards/resource_fallback.hpp"

namespace ui {

Widget::Widget(const Widget& parent, std::string_view name)
    : Widget(*parent.m_interp,
             (parent.m_path == "." ? "" : parent.m_path) + "." + std::string(name)) {}

// The pinned options come first, so that the caller's own settings of them win. A resource
// value that Tk cannot use is dropped for this widget.
void Widget::create(std::string_view kind, std::initializer_list<tcl::Obj> options) const {
    std::vector<tcl::Obj> words = {kind, m_path};
    std::ranges::copy(pinned_options(kind), std::back_inserter(words));
    words.insert(words.end(), options);
    call_despite_resources(*m_interp, words, kind);
}

void Widget::pack(std::initializer_list<tcl::Obj> options) const {
    std::vector<tcl::Obj> words = {"pack", m_path};
    words.insert(words.end(), options);
    m_interp->call(words);
}

void Widget::insert_secret(const tcl::Obj& index, std::string_view secret) const {
    const tcl::SecretWord word(secret);
    call({"insert", index, word.obj()});
}

tcl::Obj Widget::call(std::initializer_list<tcl::Obj> words) const {
    std::vector<tcl::Obj> all = {m_path};
    all.insert(all.end(), words);
    return m_interp->call(all);
}

}  // namespace ui
