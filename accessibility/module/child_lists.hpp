#pragma once
// What a reader meets inside each object, kept between questions so that a question about one
// child costs no Tcl call: the application's windows in the order they came, a menu's entries,
// and for each window and each frame looked through in it, what it holds in reading order with
// how many objects each part holds. A change re-reads only the frame it happened in.

#include <glib.h>

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "accessibility/module/widgets.hpp"

namespace accessible {

struct ChildLists {
    // What one window or frame holds.
    struct Frame {
        bool read = false;  // `parts` is as Tk has it
        std::vector<Child> parts;
        std::unordered_map<std::string, std::size_t> place;  // each part's index in `parts`
        std::vector<gint> before;  // the objects before each part, then in all; empty until counted
    };
    std::map<std::string, Frame> frames;                    // by path
    std::vector<Child> application = {{".", Kind::Frame}};  // its windows
    std::map<std::string, std::vector<Child>> menus;        // by path: each menu's entries
};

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
