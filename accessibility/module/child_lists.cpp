// What a reader meets inside each object, kept between questions. A window's children are the
// widgets in it and in the frames it holds, read frame by frame: each frame keeps its own list,
// with the number of objects before each part, so that a question about one child walks down or
// up the frames (a few of them) rather than along the children, and a new row re-reads only its
// page of rows (and, on a new page, the page before it, as the program's description of its
// rows' pages says).

#include "accessibility/module/child_lists.hpp"

#include "accessibility/module/state.hpp"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace accessible {
namespace {

using Frame = ChildLists::Frame;
using List = ChildLists::List;

ChildLists& lists() {
    return running().child_lists;
}

// The window `path` is in: "." for a child of the main window.
std::string parent_of(const std::string& path) {
    const auto at = path.rfind('.');
    return at == 0 || at == std::string::npos ? "." : path.substr(0, at);
}

Frame& counted(const std::string& path) {
    Frame& frame = lists().frames[path];
    if (!frame.read) {
        watch_window(path);
        frame.parts = children_in_order(path);
        frame.place.clear();
        for (std::size_t i = 0; i < frame.parts.size(); ++i) {
            frame.place.emplace(frame.parts[i].path, i);
            watch_window(frame.parts[i].path);
        }
        frame.read = true;
        frame.counted = false;
    }
    if (!frame.counted) {
        frame.before.assign(1, 0);
        for (const Child& part : frame.parts) {
            frame.before.push_back(frame.before.back() + (part.kind == Kind::Other
                                                              ? counted(part.path).before.back()
                                                              : 1));
        }
        frame.counted = true;
    }
    return frame;
}

const List& flat_list(const std::string& parent, Kind kind) {
    if (kind == Kind::Application) {
        return lists().application;
    }
    List& menu = lists().menus[parent];
    if (menu.children.empty()) {
        menu.children = menu_entries(parent);
        for (std::size_t i = 0; i < menu.children.size(); ++i) {
            menu.place.emplace(menu.children[i].path, i);
        }
    }
    return menu;
}

bool holds_frames(Kind kind) {
    return kind == Kind::Frame || kind == Kind::Alert;
}

// A page of rows the program says is no longer the newest may have gained rows while it was out
// of view, which no reader was told of: it is read again when next asked about.
void page_may_have_grown(const std::string& page) {
    auto& frames = lists().frames;
    if (const auto found = frames.find(page); found != frames.end()) {
        found->second.read = false;
    }
}

// The frames from `path`'s own up to the main window are counted again; the one that holds
// `path`, and any that does not yet hold the frame below it, read again.
void frame_changed(const std::string& path) {
    auto& frames = lists().frames;
    std::string child = path;
    while (true) {
        const std::string parent = parent_of(child);
        if (const auto found = frames.find(parent); found != frames.end()) {
            Frame& frame = found->second;
            frame.counted = false;
            if (child == path || !frame.place.contains(child)) {
                if (parent == the_description().row_pages && !frame.parts.empty()) {
                    page_may_have_grown(frame.parts.back().path);
                }
                frame.read = false;
            }
        }
        if (parent == ".") {
            return;
        }
        child = parent;
    }
}

}  // namespace

gint child_count(const std::string& parent, Kind kind) {
    if (holds_frames(kind)) {
        return counted(parent).before.back();
    }
    if (kind == Kind::Application || kind == Kind::Menu) {
        return static_cast<gint>(flat_list(parent, kind).children.size());
    }
    return 0;
}

std::optional<Child> child_at(const std::string& parent, Kind kind, gint index) {
    if (index < 0 || index >= child_count(parent, kind)) {
        return std::nullopt;
    }
    if (!holds_frames(kind)) {
        return flat_list(parent, kind).children[static_cast<std::size_t>(index)];
    }
    std::string at = parent;
    while (true) {
        const Frame& frame = counted(at);
        // The part whose objects include the index'th: none of the parts before it holds none.
        const auto part = static_cast<std::size_t>(
            std::upper_bound(frame.before.begin(), frame.before.end(), index) -
            frame.before.begin() - 1);
        const Child& child = frame.parts[part];
        if (child.kind != Kind::Other) {
            return child;
        }
        index -= frame.before[part];
        at = child.path;
    }
}

gint index_of_child(const std::string& parent, Kind kind, const std::string& child) {
    if (!holds_frames(kind)) {
        if (kind != Kind::Application && kind != Kind::Menu) {
            return -1;
        }
        const List& list = flat_list(parent, kind);
        const auto found = list.place.find(child);
        return found == list.place.end() ? -1 : static_cast<gint>(found->second);
    }
    gint index = 0;
    std::string part = child;
    while (part != parent && part != ".") {
        const std::string holder = parent_of(part);
        const Frame& frame = counted(holder);
        const auto found = frame.place.find(part);
        if (found == frame.place.end()) {
            return -1;
        }
        index += frame.before[found->second];
        part = holder;
    }
    return part == parent ? index : -1;
}

std::vector<Child> children_of(const std::string& parent, Kind kind) {
    std::vector<Child> children;
    const gint count = child_count(parent, kind);
    for (gint i = 0; i < count; ++i) {
        children.push_back(*child_at(parent, kind, i));
    }
    return children;
}

void widget_came(const std::string& path) {
    frame_changed(path);
}

void widget_gone(const std::string& path) {
    auto& frames = lists().frames;
    frames.erase(path);
    lists().menus.erase(path);
    const std::string below = path == "." ? path : path + ".";
    for (auto at = frames.lower_bound(below); at != frames.end() && at->first.starts_with(below);) {
        at = frames.erase(at);
    }
    frame_changed(path);
}

void toplevel_shown(const Child& window) {
    lists().menus.erase(window.path);
    auto& frames = lists().frames;
    if (const auto found = frames.find(window.path); found != frames.end()) {
        found->second.read = false;
    }
    auto& [children, place] = lists().application;
    if (!place.contains(window.path)) {
        place.emplace(window.path, children.size());
        children.push_back(window);
    }
}

void toplevel_left(const std::string& path) {
    auto& [children, place] = lists().application;
    if (path == "." || !place.contains(path)) {
        return;
    }
    std::erase_if(children, [&](const Child& child) { return child.path == path; });
    place.clear();
    for (std::size_t i = 0; i < children.size(); ++i) {
        place.emplace(children[i].path, i);
    }
}

}  // namespace accessible
