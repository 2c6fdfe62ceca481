#pragma once
// The About window: the program's name, version and author.

#include <string_view>

#include "ui/widget.hpp"

namespace ui {

// Opens one more About window, as the toplevel child `name` of `parent`. It is modeless and
// lives until its Close Window button or the window manager closes it, or the program ends.
void open_new_window(const Widget& parent, std::string_view name);

}  // namespace ui
