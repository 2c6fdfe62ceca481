#pragma once
// What a reader meets inside each object, kept between questions so that a question about one
// child costs no Tcl call: the application's windows in the order they came, a menu's entries,
// and for each window and each frame looked through in it, what it holds in reading order with
// how many objects each part holds. A change re-reads only the frame it happened in.

#include <glib.h>

#include <optional>
#include <string>
#include <vector>

#include "accessibility/module/widgets.hpp"

namespace accessible {

gint child_count(const std::string& parent, Kind kind);
// The child at `index`, or nothing when there is none.
std::optional<Child> child_at(const std::string& parent, Kind kind, gint index);
// Where `child` is among what `parent` holds, or -1.
gint index_of_child(const std::string& parent, Kind kind, const std::string& child);
std::vector<Child> children_of(const std::string& parent, Kind kind);

// A widget was made, or first showed, in its window: the frame that holds it is read again.
void widget_came(const std::string& path);
// A window was destroyed: what was kept of it and in it goes, and its frame is read again.
void widget_gone(const std::string& path);
// A toplevel window, a message box or a menu showed: it is the application's last child, if it
// was not one. What it holds is read again.
void toplevel_shown(const Child& window);
// A toplevel window was destroyed, or a menu closed: it leaves the application's children.
void toplevel_left(const std::string& path);

}  // namespace accessible
