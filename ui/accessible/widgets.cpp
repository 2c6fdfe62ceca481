// What the program's windows are to a screen reader, read from Tk each time it is asked: which
// kind of object each is, what it holds, its name, and the order a reader meets them in.

#include "ui/accessible/widgets.hpp"

#include "ui/accessible/external_text.hpp"

#include <glib.h>

#include <algorithm>
#include <cstdlib>

namespace accessible {

Tcl_Interp* the_interp = nullptr;

int evaluate(std::span<const tcl::Obj> words) {
    return tcl::evaluate(the_interp, words);
}

std::string call(std::initializer_list<tcl::Obj> words) {
    const int code = evaluate(std::span(words.begin(), words.size()));
    std::string result = code == TCL_OK ? Tcl_GetStringResult(the_interp) : "";
    Tcl_ResetResult(the_interp);
    return result;
}

std::vector<std::string> split_list(const std::string& list) {
    std::vector<std::string> items;
    const tcl::Obj value(list);
    int count = 0;
    Tcl_Obj** elements = nullptr;
    if (Tcl_ListObjGetElements(nullptr, value.get(), &count, &elements) == TCL_OK) {
        for (int i = 0; i < count; ++i) {
            items.emplace_back(Tcl_GetString(elements[i]));
        }
    }
    return items;
}

bool exists(const std::string& path) {
    return call({"winfo", "exists", path}) == "1";
}

generator::Secret row_text(const std::string& path) {
    // Converted straight from the interpreter's result, so that no other copy of ours is made.
    const tcl::Obj words[] = {path, "get"};
    generator::Secret text = evaluate(words) == TCL_OK ? external_text(Tcl_GetObjResult(the_interp))
                                                       : generator::Secret();
    Tcl_ResetResult(the_interp);
    return text;
}

std::string shown_text(std::initializer_list<tcl::Obj> words) {
    const int code = evaluate(std::span(words.begin(), words.size()));
    std::string text(code == TCL_OK ? external_text(Tcl_GetObjResult(the_interp)).view() : "");
    Tcl_ResetResult(the_interp);
    return text;
}

bool reachable(const std::string& path) {
    const auto entry = menu_entry(path);
    return !entry || call({"winfo", "ismapped", entry->menu}) == "1";
}

long characters(std::string_view text) {
    return g_utf8_strlen(text.data(), static_cast<gssize>(text.size()));
}

int number(const std::string& text) {
    return std::atoi(text.c_str());
}

std::string entry_path(const std::string& menu, int index) {
    return menu + "#" + std::to_string(index);
}

std::optional<MenuEntry> menu_entry(const std::string& path) {
    const auto hash = path.rfind('#');
    if (hash == std::string::npos) {
        return std::nullopt;
    }
    return MenuEntry{path.substr(0, hash), number(path.substr(hash + 1))};
}

std::string window_of(const std::string& path) {
    const auto entry = menu_entry(path);
    return entry ? entry->menu : path;
}

Kind kind_of(const std::string& path) {
    if (menu_entry(path)) {
        return Kind::MenuItem;
    }
    const std::string cls = call({"winfo", "class", path});
    if (path == "." || cls == "Brisvane") {
        return Kind::Frame;
    }
    if (cls == "Dialog") {
        return Kind::Alert;
    }
    if (cls == "TButton") {
        return Kind::Button;
    }
    if (cls == "TLabel" || cls == "Label") {
        return Kind::Label;
    }
    if (cls == "Scale") {
        return Kind::Slider;
    }
    if (cls == "Button") {
        return Kind::Button;
    }
    if (cls == "Entry") {
        return Kind::Entry;
    }
    if (cls == "Menu") {
        return Kind::Menu;
    }
    return Kind::Other;
}

std::vector<std::string> toplevels() {
    std::vector<std::string> found = {"."};
    for (const char* parent : {".", ".exam"}) {
        for (const std::string& child : split_list(call({"winfo", "children", parent}))) {
            const std::string cls = call({"winfo", "class", child});
            if (cls == "Brisvane" || cls == "Dialog" ||
                (cls == "Menu" && call({"winfo", "ismapped", child}) == "1")) {
                found.push_back(child);
            }
        }
    }
    return found;
}

namespace {

// A menu's entries that a reader can choose: not its separators or tear-off line.
std::vector<std::string> menu_entries(const std::string& menu) {
    std::vector<std::string> found;
    const std::string last = call({menu, "index", "end"});
    if (last == "none" || last.empty()) {
        return found;
    }
    for (int i = 0; i <= number(last); ++i) {
        const std::string type = call({menu, "type", i});
        if (type != "separator" && type != "tearoff") {
            found.push_back(entry_path(menu, i));
        }
    }
    return found;
}

// The side a packed window is packed on, from its `pack info`.
std::string packed_side(const std::string& path) {
    const auto info = split_list(call({"pack", "info", path}));
    for (std::size_t i = 0; i + 1 < info.size(); i += 2) {
        if (info[i] == "-side") {
            return info[i + 1];
        }
    }
    return "top";
}

// The widgets a reader meets in `path`, in reading order: containers (frames, the rows' view
// and its pages) are looked through, other toplevels and menus are not part of it. Siblings are
// read in the order the packer lays them out, top to bottom (those packed at the top in their
// order, then those packed at the bottom from the last packed up), whether or not they are shown
// yet; what the packer does not place (the rows' pages in their canvas, a grid) is read in the
// order it was made.
void collect(const std::string& path, std::vector<std::string>& found) {
    std::vector<std::string> children = split_list(call({"winfo", "children", path}));
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [](const std::string& child) {
                                      const std::string cls = call({"winfo", "class", child});
                                      return cls == "Brisvane" || cls == "Dialog" ||
                                             cls == "Menu" || cls == "Toplevel" ||
                                             cls == "Scrollbar";
                                  }),
                   children.end());
    const auto packed = split_list(call({"pack", "slaves", path}));
    if (!packed.empty()) {
        std::vector<std::string> ordered;
        std::vector<std::string> at_bottom;
        for (const std::string& slave : packed) {
            (packed_side(slave) == "bottom" ? at_bottom : ordered).push_back(slave);
        }
        ordered.insert(ordered.end(), at_bottom.rbegin(), at_bottom.rend());
        std::vector<std::string> in_order;
        for (const std::string& child : ordered) {
            if (std::find(children.begin(), children.end(), child) != children.end()) {
                in_order.push_back(child);
            }
        }
        for (const std::string& child : children) {
            if (std::find(in_order.begin(), in_order.end(), child) == in_order.end()) {
                in_order.push_back(child);
            }
        }
        children = in_order;
    }
    for (const std::string& child : children) {
        if (kind_of(child) == Kind::Other) {
            collect(child, found);
        } else {
            found.push_back(child);
        }
    }
}

}  // namespace

std::vector<std::string> children_of(const std::string& path, Kind kind) {
    if (kind == Kind::Application) {
        return toplevels();
    }
    std::vector<std::string> found;
    if (kind == Kind::Frame || kind == Kind::Alert) {
        collect(path, found);
    } else if (kind == Kind::Menu) {
        found = menu_entries(path);
    }
    return found;
}

namespace {

// A row's number, from its path "....rowN", for its name "Password N".
std::string row_name(const std::string& path) {
    const auto at = path.rfind(".row");
    return at == std::string::npos ? "Password" : "Password " + path.substr(at + 4);
}

}  // namespace

std::string name_of(const std::string& path, Kind kind) {
    switch (kind) {
        case Kind::Application:
            return "brisvane";
        case Kind::Frame:
        case Kind::Alert:
            return shown_text({"wm", "title", path});
        case Kind::Label:
        case Kind::Button:
            return shown_text({path, "cget", "-text"});
        case Kind::Slider:
            return "Length";
        case Kind::Entry:
            return row_name(path);
        case Kind::MenuItem: {
            const MenuEntry entry = *menu_entry(path);
            return shown_text({entry.menu, "entrycget", entry.index, "-label"});
        }
        case Kind::Menu:
        case Kind::Other:
            break;
    }
    return "";
}

}  // namespace accessible
