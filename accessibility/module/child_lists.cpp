// What a reader meets inside each object, kept between questions. Each frame keeps the number of
// objects before each of its parts, so that a question about one child walks down or up the
// frames (a few of them) rather than along the children.

#include "accessibility/module/child_lists.hpp"

#include "accessibility/module/state.hpp"

#include <algorithm>

namespace accessible {
namespace {

using Frame = ChildLists::Frame;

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
        frame.before.clear();
    }
    if (frame.before.empty()) {
        frame.before.assign(1, 0);
        for (const Child& part : frame.parts) {
            frame.before.push_back(frame.before.back() + (part.kind == Kind::Other
                                                              ? counted(part.path).before.back()
                                                              : 1));
        }
    }
    return frame;
}

// The application's windows, a menu's entries, or nothing for a kind that holds neither.
const std::vector<Child>& flat_list(const std::string& parent, Kind kind) {
    static const std::vector<Child> none;
    if (kind == Kind::Application) {
        return lists().application;
    }
    if (kind != Kind::Menu) {
        return none;
    }
    std::vector<Child>& entries = lists().menus[parent];
    if (entries.empty()) {
        entries = menu_entries(parent);
    }
    return entries;
}

bool holds_frames(Kind kind) {
    return kind == Kind::Frame || kind == Kind::Alert;
}

// What is kept of the window or frame at `path`, if anything, is read again when next asked about.
void read_again(const std::string& path) {
    auto& frames = lists().frames;
    if (const auto found = frames.find(path); found != frames.end()) {
        found->second.read = false;
    }
}

}  // namespace

gint child_count(const std::string& parent, Kind kind) {
    return holds_frames(kind) ? counted(parent).before.back()
                              : static_cast<gint>(flat_list(parent, kind).size());
}

std::optional<Child> child_at(const std::string& parent, Kind kind, gint index) {
    if (index < 0 || index >= child_count(parent, kind)) {
        return std::nullopt;
    }
    if (!holds_frames(kind)) {
        return flat_list(parent, kind)[static_cast<std::size_t>(index)];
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
        const std::vector<Child>& list = flat_list(parent, kind);
        const auto found = std::ranges::find(list, child, &Child::path);
        return found == list.end() ? -1 : static_cast<gint>(found - list.begin());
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

// The frames from `path`'s own up to the main window are counted again; the one that holds
// `path`, and any that does not yet hold the frame below it, read again.
void widget_came(const std::string& path) {
    auto& frames = lists().frames;
    std::string child = path;
    while (true) {
        const std::string parent = parent_of(child);
        if (const auto found = frames.find(parent); found != frames.end()) {
            Frame& frame = found->second;
            frame.before.clear();
            if (child == path || !frame.place.contains(child)) {
                // A page of rows the program says is no longer the newest may have gained rows
                // while it was out of view, which no reader was told of.
                if (parent == the_description().row_pages && !frame.parts.empty()) {
                    read_again(frame.parts.back().path);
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

void widget_gone(const std::string& path) {
    auto& frames = lists().frames;
    frames.erase(path);
    lists().menus.erase(path);
    const std::string below = path == "." ? path : path + ".";
    for (auto at = frames.lower_bound(below); at != frames.end() && at->first.starts_with(below);) {
        at = frames.erase(at);
    }
    widget_came(path);  // its frame changed as when a widget comes: counted and read again
}

void toplevel_shown(const Child& window) {
    lists().menus.erase(window.path);
    read_again(window.path);
    std::vector<Child>& windows = lists().application;
    if (std::ranges::find(windows, window.path, &Child::path) == windows.end()) {
        windows.push_back(window);
    }
}

void toplevel_left(const std::string& path) {
    if (path != ".") {
        std::erase_if(lists().application, [&](const Child& child) { return child.path == path; });
    }
}

}  // namespace accessible
