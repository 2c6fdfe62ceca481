// What the program's windows are to a screen reader, read from Tk each time it is asked: which
// kind of object each is, what it holds, its name, and the order a reader meets them in.

#include "accessibility/module/widgets.hpp"

#include <glib.h>
#include <tk.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <unordered_set>

#include "accessibility/module/external_text.hpp"
#include "accessibility/module/state.hpp"
#include "tcl/c_callback.hpp"

namespace accessible {

std::string call(std::initializer_list<tcl::Obj> words) {
    return the_interp().call(words).str();
}

int number(std::initializer_list<tcl::Obj> words) {
    return the_interp().to_int(the_interp().call(words));
}

bool holds(std::initializer_list<tcl::Obj> words) {
    return the_interp().to_bool(the_interp().call(words));
}

bool exists(const std::string& path) {
    return holds({"winfo", "exists", path});
}

namespace {

// Tk calls this with every structure event of a watched window; DestroyNotify comes from Tk
// itself as it destroys the window, whatever the window's bindings and bindtags.
void on_structure_event(ClientData data, XEvent* event) {
    if (event->type != DestroyNotify) {
        return;
    }
    WatchedWindows& watched = running().watched;
    // The watch goes first, so that what is told may watch a new window of the same path.
    const std::string path = static_cast<WatchedWindows::Watch*>(data)->path;
    watched.watches.erase(path);
    if (watched.told_of_end != nullptr) {
        watched.told_of_end(path);
    }
}

// The side a packed window is packed on, from its `pack info`.
std::string packed_side(const std::string& path) {
    const auto info = the_interp().to_list(the_interp().call({"pack", "info", path}));
    for (std::size_t i = 0; i + 1 < info.size(); i += 2) {
        if (info[i].str() == "-side") {
            return info[i + 1].str();
        }
    }
    return "top";
}

std::vector<std::string> paths_in(std::initializer_list<tcl::Obj> words) {
    std::vector<std::string> paths;
    for (const tcl::Obj& path : the_interp().to_list(the_interp().call(words))) {
        paths.push_back(path.str());
    }
    return paths;
}

// The result of the command whose words are `words`, as valid UTF-8 for a reader (a name, a
// label's text).
std::string shown_text(std::initializer_list<tcl::Obj> words) {
    return std::string(external_text(the_interp().call(words).get()).view());
}

}  // namespace

WatchedWindows::~WatchedWindows() {
    for (const auto& [path, watch] : watches) {
        Tk_DeleteEventHandler(watch->window, StructureNotifyMask, ui::guarded<on_structure_event>,
                              watch.get());
    }
}

void watch_window(const std::string& path) {
    WatchedWindows& watched = running().watched;
    if (path.empty() || path.find('#') != std::string::npos || watched.watches.contains(path)) {
        return;
    }
    Tcl_Interp* interp = the_interp().get();
    const Tk_Window main = Tk_MainWindow(interp);
    const Tk_Window window =
        main == nullptr ? nullptr : Tk_NameToWindow(interp, path.c_str(), main);
    if (window == nullptr) {
        Tcl_ResetResult(interp);
        return;
    }
    auto watch = std::make_unique<WatchedWindows::Watch>(WatchedWindows::Watch{window, path});
    Tk_CreateEventHandler(window, StructureNotifyMask, ui::guarded<on_structure_event>,
                          watch.get());
    watched.watches.emplace(path, std::move(watch));
}

generator::Secret row_text(const std::string& path) {
    // Converted straight from the command's result, so that no other copy of ours is made.
    return external_text(the_interp().call({path, "get"}).get());
}

bool reachable(const std::string& path) {
    const auto entry = menu_entry(path);
    return !entry || holds({"winfo", "ismapped", entry->menu});
}

long characters(std::string_view text) {
    return g_utf8_strlen(text.data(), static_cast<gssize>(text.size()));
}

std::string entry_path(const std::string& menu, int index) {
    return menu + "#" + std::to_string(index);
}

std::optional<MenuEntry> menu_entry(const std::string& path) {
    const auto hash = path.rfind('#');
    if (hash == std::string::npos) {
        return std::nullopt;
    }
    // Made by entry_path: a number follows the '#'.
    int index = 0;
    std::from_chars(path.data() + hash + 1, path.data() + path.size(), index);
    return MenuEntry{path.substr(0, hash), index};
}

std::string window_of(const std::string& path) {
    const auto entry = menu_entry(path);
    return entry ? entry->menu : path;
}

Kind kind_of(const std::string& path) {
    if (menu_entry(path)) {
        return Kind::MenuItem;
    }
    if (path == ".") {
        return Kind::Frame;  // the main window is a window whatever its class
    }
    const auto& kinds = the_description().kinds;
    const auto known =
        std::ranges::find(kinds, call({"winfo", "class", path}), &ClassKind::window_class);
    return known == kinds.end() ? Kind::Other : known->kind;
}

// Siblings are read in the order the packer lays them out, top to bottom (those packed at the top
// in their order, then those packed at the bottom from the last packed up), whether or not they
// are shown yet; what the packer does not place (the rows' pages in their canvas, a grid) is read
// in the order it was made.
std::vector<Child> children_in_order(const std::string& path) {
    std::vector<Child> found;
    if (!exists(path)) {
        return found;
    }
    const std::vector<std::string> children = paths_in({"winfo", "children", path});
    std::vector<std::string> in_order;
    std::vector<std::string> at_bottom;
    for (const std::string& slave : paths_in({"pack", "slaves", path})) {
        (packed_side(slave) == "bottom" ? at_bottom : in_order).push_back(slave);
    }
    in_order.insert(in_order.end(), at_bottom.rbegin(), at_bottom.rend());
    // A window packed elsewhere (with -in) is not this one's child.
    const std::unordered_set<std::string> child_set(children.begin(), children.end());
    std::erase_if(in_order, [&](const std::string& slave) { return !child_set.contains(slave); });
    const std::unordered_set<std::string> packed(in_order.begin(), in_order.end());
    std::ranges::copy_if(children, std::back_inserter(in_order),
                         [&](const std::string& child) { return !packed.contains(child); });
    for (const std::string& child : in_order) {
        const Kind kind = kind_of(child);
        if (kind != Kind::Frame && kind != Kind::Alert && kind != Kind::Menu &&
            kind != Kind::Hidden) {
            found.push_back({child, kind});
        }
    }
    return found;
}

std::vector<Child> menu_entries(const std::string& menu) {
    std::vector<Child> found;
    // A menu without entries has no index "end".
    const int last = tcl::int_if_any(the_interp().call({menu, "index", "end"})).value_or(-1);
    for (int i = 0; i <= last; ++i) {
        const std::string type = call({menu, "type", i});
        if (type != "separator" && type != "tearoff") {
            found.push_back({entry_path(menu, i), Kind::MenuItem});
        }
    }
    return found;
}

std::optional<long> row_number(const std::string& path) {
    const std::string& window = the_description().row_window;
    const std::string_view name = std::string_view(path).substr(path.rfind('.') + 1);
    if (window.empty() || !name.starts_with(window)) {
        return std::nullopt;
    }
    const std::string_view digits = name.substr(window.size());
    long number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || digits.front() == '-' || error != std::errc() ||
        end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return number;
}

std::string name_of(const std::string& path, Kind kind) {
    const auto& names = the_description().names;
    if (const auto named = std::ranges::find(names, path, &WidgetName::path);
        named != names.end()) {
        return named->name;
    }
    switch (kind) {
        case Kind::Application:
            return the_description().application_name;
        case Kind::Frame:
        case Kind::Alert:
            return shown_text({"wm", "title", path});
        case Kind::Label:
        case Kind::Button:
            return shown_text({path, "cget", "-text"});
        case Kind::Entry: {
            const auto number = row_number(path);
            const std::string& name = the_description().row_name;
            return number ? name + " " + std::to_string(*number) : name;
        }
        case Kind::MenuItem: {
            const MenuEntry entry = *menu_entry(path);
            return shown_text({entry.menu, "entrycget", entry.index, "-label"});
        }
        case Kind::Slider:
        case Kind::Menu:
        case Kind::Other:
        case Kind::Hidden:
            break;
    }
    return "";
}

}  // namespace accessible
