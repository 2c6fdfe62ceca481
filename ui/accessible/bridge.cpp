// The accessibility module, loaded only when the desktop asks for accessibility: it runs GLib's
// main context inside Tcl's event loop, gives ATK the program's windows as accessible objects,
// and starts atk-bridge, which puts them on the AT-SPI bus for screen readers.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <atk-bridge.h>
#include <atk/atk.h>
#include <poll.h>
#include <tcl.h>
#include <tk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ui/accessible/bridge.h"
#include "ui/tcl.hpp"

namespace {

Tcl_Interp* the_interp = nullptr;

// ---- Tcl calls, from words, never from script text ----

// Runs the command whose words are `words` at global level; returns Tcl's code and leaves the
// result in the interpreter. The words are held for the call, never parsed as script.
int evaluate(std::span<const tcl::Obj> words) {
    std::vector<Tcl_Obj*> objv;
    for (const tcl::Obj& word : words) {
        objv.push_back(word.get());
    }
    return Tcl_EvalObjv(the_interp, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
}

// Runs the command whose words are `words` and returns its result, or nothing when it fails.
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

// A row's text, which is a password: wiped before its memory is freed. (Tcl's and Tk's own
// copies live as long as the row, as without a screen reader.)
class RowText {
public:
    RowText() = default;
    explicit RowText(std::string text) : m_text(std::move(text)) {}
    RowText(const RowText&) = delete;
    RowText& operator=(const RowText&) = delete;
    RowText& operator=(RowText&& other) noexcept {
        wipe();
        m_text = std::move(other.m_text);
        other.m_text.clear();
        return *this;
    }
    ~RowText() { wipe(); }
    const std::string& str() const noexcept { return m_text; }

private:
    void wipe() noexcept { explicit_bzero(m_text.data(), m_text.capacity()); }
    std::string m_text;
};

RowText row_text(const std::string& path) {
    return RowText(call({path, "get"}));
}

int number(const std::string& text) {
    return std::atoi(text.c_str());
}

// ---- What each window is to a screen reader ----

enum class Kind { Application, Frame, Alert, Label, Slider, Button, Entry, Menu, MenuItem, Other };

// A menu's entry has no window of its own: its object's path is the menu's, '#' and the entry's
// index, a name no Tk window can have.
struct MenuEntry {
    std::string menu;
    int index;
};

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

// The window that shows `path`: the menu for a menu's entry, the widget for any other.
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

// The toplevel windows of the program: the main window, its About windows, Tk's message box
// (class Dialog) while it is open, and the context menu while it is posted.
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

// A row's number, from its path "....rowN", for its name "Password N".
std::string row_name(const std::string& path) {
    const auto at = path.rfind(".row");
    return at == std::string::npos ? "Password" : "Password " + path.substr(at + 4);
}

std::string name_of(const std::string& path, Kind kind) {
    switch (kind) {
        case Kind::Application:
            return "brisvane";
        case Kind::Frame:
        case Kind::Alert:
            return call({"wm", "title", path});
        case Kind::Label:
        case Kind::Button:
            return call({path, "cget", "-text"});
        case Kind::Slider:
            return "Length";
        case Kind::Entry:
            return row_name(path);
        case Kind::MenuItem: {
            const MenuEntry entry = *menu_entry(path);
            return call({entry.menu, "entrycget", entry.index, "-label"});
        }
        case Kind::Menu:
        case Kind::Other:
            break;
    }
    return "";
}

AtkRole role_of(Kind kind) {
    switch (kind) {
        case Kind::Application:
            return ATK_ROLE_APPLICATION;
        case Kind::Frame:
            return ATK_ROLE_FRAME;
        case Kind::Alert:
            return ATK_ROLE_ALERT;
        case Kind::Label:
            return ATK_ROLE_LABEL;
        case Kind::Slider:
            return ATK_ROLE_SLIDER;
        case Kind::Button:
            return ATK_ROLE_PUSH_BUTTON;
        case Kind::Entry:
            return ATK_ROLE_ENTRY;
        case Kind::Menu:
            return ATK_ROLE_MENU;
        case Kind::MenuItem:
            return ATK_ROLE_MENU_ITEM;
        case Kind::Other:
            break;
    }
    return ATK_ROLE_UNKNOWN;
}

// A request of the reader's, run from Tcl's idle queue rather than inside the D-Bus call, and
// refused while another window holds a grab (a message box waiting for its answer).
bool blocked_by_grab(const std::string& path) {
    const std::string grab = call({"grab", "current"});
    return !grab.empty() && call({"winfo", "toplevel", path}) != call({"winfo", "toplevel", grab});
}

struct Request {
    std::string target;                           // the object's path
    std::vector<std::vector<tcl::Obj>> commands;  // run in order, each from its words
};

void announce_changes(const std::string& path);

void run_request(ClientData data) {
    const std::unique_ptr<Request> request(static_cast<Request*>(data));
    const std::string window = window_of(request->target);
    if (!exists(window) || blocked_by_grab(window)) {
        return;
    }
    for (const auto& words : request->commands) {
        if (evaluate(words) != TCL_OK) {
            Tcl_BackgroundException(the_interp, TCL_ERROR);
            return;
        }
    }
    // A reader that moved the slider or a row's caret hears it as if a key had done it.
    if (exists(window)) {
        announce_changes(window);
    }
}

// Runs `commands`, each from its words, for the object at `target` when Tcl is next idle; the
// request is owned by the idle handler from here on.
void run_when_idle(const std::string& target,
                   std::initializer_list<std::initializer_list<tcl::Obj>> commands) {
    auto request = std::make_unique<Request>();
    request->target = target;
    for (const auto& words : commands) {
        request->commands.emplace_back(words);
    }
    Tcl_DoWhenIdle(run_request, request.release());
}

// The piece of a one-line text that holds `offset`, in characters: the character, the word with
// the spaces after it (or before it, for a word's end), or, for a sentence or line, all of it.
std::pair<gint, gint> piece_at(const std::string& all, gint offset, AtkTextBoundary boundary) {
    const auto length = static_cast<gint>(g_utf8_strlen(all.c_str(), -1));
    offset = std::clamp<gint>(offset, 0, length);
    if (boundary == ATK_TEXT_BOUNDARY_CHAR) {
        return {offset, std::min(offset + 1, length)};
    }
    if (boundary != ATK_TEXT_BOUNDARY_WORD_START && boundary != ATK_TEXT_BOUNDARY_WORD_END) {
        return {0, length};
    }
    const auto space = [&](gint i) {
        return g_unichar_isspace(g_utf8_get_char(g_utf8_offset_to_pointer(all.c_str(), i)));
    };
    gint start = offset;
    gint end = offset;
    if (boundary == ATK_TEXT_BOUNDARY_WORD_START) {
        // From the start of this word to the start of the next.
        while (start > 0 && !space(start - 1)) {
            --start;
        }
        while (end < length && !space(end)) {
            ++end;
        }
        while (end < length && space(end)) {
            ++end;
        }
    } else {
        // From the end of the word before to the end of this one.
        while (end < length && !space(end)) {
            ++end;
        }
        while (start > 0 && !space(start - 1)) {
            --start;
        }
        while (start > 0 && space(start - 1)) {
            --start;
        }
    }
    return {start, end};
}

}  // namespace

// ---- The accessible objects: one GObject type a role, each with only its own interfaces ----

extern "C" {

struct BrisvaneAccessible {
    AtkObject parent;
    char* path;
    int kind;
};
struct BrisvaneAccessibleClass {
    AtkObjectClass parent_class;
};

GType brisvane_accessible_get_type();
GType brisvane_frame_get_type();
GType brisvane_slider_get_type();
GType brisvane_button_get_type();
GType brisvane_entry_get_type();

}  // extern "C"

namespace {

std::map<std::string, AtkObject*> objects;  // every object made, by path; the map holds a ref
std::map<std::string, RowText> texts;       // each row's text as a reader last heard it
AtkObject* application = nullptr;
AtkObject* active_frame = nullptr;

BrisvaneAccessible* self(gpointer object) {
    return reinterpret_cast<BrisvaneAccessible*>(object);
}
std::string path_of(gpointer object) {
    return self(object)->path != nullptr ? self(object)->path : "";
}
Kind kind_of_object(gpointer object) {
    return static_cast<Kind>(self(object)->kind);
}

AtkObject* object_for(const std::string& path, Kind kind);

}  // namespace

extern "C" {

static void brisvane_accessible_init(BrisvaneAccessible*) {}

static void accessible_finalize(GObject* object) {
    g_free(self(object)->path);
    // AtkObject's own, whatever subtype this is.
    G_OBJECT_CLASS(g_type_class_peek(ATK_TYPE_OBJECT))->finalize(object);
}

static const gchar* accessible_get_name(AtkObject* object) {
    const std::string name = name_of(path_of(object), kind_of_object(object));
    g_free(object->name);
    object->name = g_strdup(name.c_str());
    return object->name;
}

static AtkRole accessible_get_role(AtkObject* object) {
    return role_of(kind_of_object(object));
}

static gint accessible_get_n_children(AtkObject* object) {
    return static_cast<gint>(children_of(path_of(object), kind_of_object(object)).size());
}

static AtkObject* accessible_ref_child(AtkObject* object, gint index) {
    const auto children = children_of(path_of(object), kind_of_object(object));
    if (index < 0 || index >= static_cast<gint>(children.size())) {
        return nullptr;
    }
    const std::string& child = children[static_cast<std::size_t>(index)];
    const Kind kind = kind_of(child);
    return ATK_OBJECT(g_object_ref(object_for(child, kind)));
}

static AtkObject* accessible_get_parent(AtkObject* object) {
    const Kind kind = kind_of_object(object);
    if (kind == Kind::Application) {
        return nullptr;
    }
    if (kind == Kind::Frame || kind == Kind::Alert || kind == Kind::Menu) {
        return application;
    }
    if (const auto entry = menu_entry(path_of(object))) {
        return object_for(entry->menu, Kind::Menu);
    }
    const std::string top = call({"winfo", "toplevel", path_of(object)});
    return object_for(top, kind_of(top));
}

static gint accessible_get_index_in_parent(AtkObject* object) {
    AtkObject* parent = accessible_get_parent(object);
    if (parent == nullptr) {
        return -1;
    }
    const auto siblings = children_of(path_of(parent), kind_of_object(parent));
    const auto at = std::find(siblings.begin(), siblings.end(), path_of(object));
    return at == siblings.end() ? -1 : static_cast<gint>(at - siblings.begin());
}

// A menu's entry: shown while its menu is, focused while it is the active one.
static AtkStateSet* add_menu_entry_states(const MenuEntry& entry, AtkStateSet* states) {
    if (call({entry.menu, "entrycget", entry.index, "-state"}) != "disabled") {
        atk_state_set_add_state(states, ATK_STATE_ENABLED);
        atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
    }
    atk_state_set_add_state(states, ATK_STATE_SELECTABLE);
    atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
    if (call({"winfo", "viewable", entry.menu}) == "1") {
        atk_state_set_add_state(states, ATK_STATE_VISIBLE);
        atk_state_set_add_state(states, ATK_STATE_SHOWING);
        if (call({entry.menu, "index", "active"}) == std::to_string(entry.index)) {
            atk_state_set_add_state(states, ATK_STATE_SELECTED);
            atk_state_set_add_state(states, ATK_STATE_FOCUSED);
        }
    }
    return states;
}

static AtkStateSet* accessible_ref_state_set(AtkObject* object) {
    AtkStateSet* states = atk_state_set_new();
    const std::string path = path_of(object);
    const Kind kind = kind_of_object(object);
    if (kind == Kind::Application || !exists(window_of(path))) {
        return states;
    }
    if (kind == Kind::MenuItem) {
        return add_menu_entry_states(*menu_entry(path), states);
    }
    atk_state_set_add_state(states, ATK_STATE_ENABLED);
    atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
    if (call({"winfo", "viewable", path}) == "1") {
        atk_state_set_add_state(states, ATK_STATE_VISIBLE);
        atk_state_set_add_state(states, ATK_STATE_SHOWING);
    }
    if (kind == Kind::Frame || kind == Kind::Alert) {
        if (call({"focus"}) != "" && call({"winfo", "toplevel", call({"focus"})}) == path) {
            atk_state_set_add_state(states, ATK_STATE_ACTIVE);
        }
        return states;
    }
    if (kind == Kind::Slider || kind == Kind::Button || kind == Kind::Entry) {
        atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
        if (call({"focus"}) == path) {
            atk_state_set_add_state(states, ATK_STATE_FOCUSED);
        }
    }
    if (kind == Kind::Slider) {
        atk_state_set_add_state(states, ATK_STATE_HORIZONTAL);
    }
    if (kind == Kind::Entry) {
        atk_state_set_add_state(states, ATK_STATE_EDITABLE);
        atk_state_set_add_state(states, ATK_STATE_SINGLE_LINE);
    }
    return states;
}

static void brisvane_accessible_class_init(BrisvaneAccessibleClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = accessible_finalize;
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_name = accessible_get_name;
    atk->get_role = accessible_get_role;
    atk->get_n_children = accessible_get_n_children;
    atk->ref_child = accessible_ref_child;
    atk->get_parent = accessible_get_parent;
    atk->get_index_in_parent = accessible_get_index_in_parent;
    atk->ref_state_set = accessible_ref_state_set;
}

// Where the widget is on the screen, from Tk.
static void component_get_extents(AtkComponent* component, gint* x, gint* y, gint* width,
                                  gint* height, AtkCoordType) {
    const std::string path = path_of(component);
    const std::string window = window_of(path);
    *x = *y = *width = *height = 0;
    if (kind_of_object(component) == Kind::Application || !exists(window)) {
        return;
    }
    *x = number(call({"winfo", "rootx", window}));
    *y = number(call({"winfo", "rooty", window}));
    *width = number(call({"winfo", "width", window}));
    *height = number(call({"winfo", "height", window}));
    if (const auto entry = menu_entry(path)) {
        // An entry's band of its menu: from its top to the next entry's, or to the menu's border.
        const int top = number(call({entry->menu, "yposition", entry->index}));
        const int bottom =
            entry->index < number(call({entry->menu, "index", "end"}))
                ? number(call({entry->menu, "yposition", entry->index + 1}))
                : *height - number(call({"winfo", "pixels", entry->menu,
                                         call({entry->menu, "cget", "-borderwidth"})}));
        *y += top;
        *height = std::max(0, bottom - top);
    }
}

static gboolean component_grab_focus(AtkComponent* component) {
    const std::string path = path_of(component);
    if (kind_of_object(component) == Kind::Application || !exists(window_of(path))) {
        return FALSE;
    }
    if (const auto entry = menu_entry(path)) {
        run_when_idle(path, {{entry->menu, "activate", entry->index}});
    } else {
        run_when_idle(path, {{"focus", path}});
    }
    return TRUE;
}

static void component_init(AtkComponentIface* iface) {
    iface->get_extents = component_get_extents;
    iface->grab_focus = component_grab_focus;
}

G_DEFINE_TYPE_WITH_CODE(BrisvaneAccessible, brisvane_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, component_init))

// A window of the program: a frame, whose window signals say when it is activated.
static void window_init(AtkWindowIface*) {}
typedef BrisvaneAccessible BrisvaneFrame;
typedef BrisvaneAccessibleClass BrisvaneFrameClass;
static void brisvane_frame_init(BrisvaneFrame*) {}
static void brisvane_frame_class_init(BrisvaneFrameClass*) {}
G_DEFINE_TYPE_WITH_CODE(BrisvaneFrame, brisvane_frame, brisvane_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_WINDOW, window_init))

// The slider: its value, range and step; setting the value moves it.
static void value_get_current(AtkValue* value, GValue* out) {
    g_value_init(out, G_TYPE_DOUBLE);
    g_value_set_double(out, g_strtod(call({path_of(value), "get"}).c_str(), nullptr));
}
static void value_get_minimum(AtkValue* value, GValue* out) {
    g_value_init(out, G_TYPE_DOUBLE);
    g_value_set_double(out, g_strtod(call({path_of(value), "cget", "-from"}).c_str(), nullptr));
}
static void value_get_maximum(AtkValue* value, GValue* out) {
    g_value_init(out, G_TYPE_DOUBLE);
    g_value_set_double(out, g_strtod(call({path_of(value), "cget", "-to"}).c_str(), nullptr));
}
static void value_get_increment(AtkValue* value, GValue* out) {
    g_value_init(out, G_TYPE_DOUBLE);
    g_value_set_double(out,
                       g_strtod(call({path_of(value), "cget", "-resolution"}).c_str(), nullptr));
}
static gboolean value_set_current(AtkValue* value, const GValue* in) {
    if (!G_VALUE_HOLDS_DOUBLE(in)) {
        return FALSE;
    }
    run_when_idle(path_of(value), {{path_of(value), "set", g_value_get_double(in)}});
    return TRUE;
}
static void value_get_value_and_text(AtkValue* value, gdouble* current, gchar** text) {
    const std::string shown = call({path_of(value), "get"});
    *current = g_strtod(shown.c_str(), nullptr);
    if (text != nullptr) {
        *text = g_strdup(shown.c_str());
    }
}
static AtkRange* value_get_range(AtkValue* value) {
    const std::string path = path_of(value);
    return atk_range_new(g_strtod(call({path, "cget", "-from"}).c_str(), nullptr),
                         g_strtod(call({path, "cget", "-to"}).c_str(), nullptr), nullptr);
}
static gdouble value_get_step(AtkValue* value) {
    return g_strtod(call({path_of(value), "cget", "-resolution"}).c_str(), nullptr);
}
static void value_set_value(AtkValue* value, gdouble new_value) {
    run_when_idle(path_of(value), {{path_of(value), "set", new_value}});
}
static void value_init(AtkValueIface* iface) {
    iface->get_current_value = value_get_current;
    iface->get_maximum_value = value_get_maximum;
    iface->get_minimum_value = value_get_minimum;
    iface->get_minimum_increment = value_get_increment;
    iface->set_current_value = value_set_current;
    iface->get_value_and_text = value_get_value_and_text;
    iface->get_range = value_get_range;
    iface->get_increment = value_get_step;
    iface->set_value = value_set_value;
}
typedef BrisvaneAccessible BrisvaneSlider;
typedef BrisvaneAccessibleClass BrisvaneSliderClass;
static void brisvane_slider_init(BrisvaneSlider*) {}
static void brisvane_slider_class_init(BrisvaneSliderClass*) {}
G_DEFINE_TYPE_WITH_CODE(BrisvaneSlider, brisvane_slider, brisvane_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_VALUE, value_init))

// A push button or a menu's entry: one action, "click", which does what a click does.
static gint action_get_n_actions(AtkAction*) {
    return 1;
}
static const gchar* action_get_name(AtkAction*, gint index) {
    return index == 0 ? "click" : nullptr;
}
static gboolean action_do_action(AtkAction* action, gint index) {
    if (index != 0) {
        return FALSE;
    }
    const std::string path = path_of(action);
    if (const auto entry = menu_entry(path)) {
        // As Return on the entry does: the menu closes, then the entry's command runs.
        run_when_idle(
            path, {{entry->menu, "activate", entry->index}, {"::tk::MenuInvoke", entry->menu, 0}});
    } else {
        run_when_idle(path, {{path, "invoke"}});
    }
    return TRUE;
}
static void action_init(AtkActionIface* iface) {
    iface->get_n_actions = action_get_n_actions;
    iface->get_name = action_get_name;
    iface->do_action = action_do_action;
}
typedef BrisvaneAccessible BrisvaneButton;
typedef BrisvaneAccessibleClass BrisvaneButtonClass;
static void brisvane_button_init(BrisvaneButton*) {}
static void brisvane_button_class_init(BrisvaneButtonClass*) {}
G_DEFINE_TYPE_WITH_CODE(BrisvaneButton, brisvane_button, brisvane_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, action_init))

// An entry: its text, caret and selection, and one run of attributes over the whole text.
static RowText entry_text(AtkText* text) {
    return row_text(path_of(text));
}
static gchar* text_get_text(AtkText* text, gint start, gint end) {
    const RowText text_now = entry_text(text);
    const std::string& all = text_now.str();
    const glong length = g_utf8_strlen(all.c_str(), -1);
    if (end < 0 || end > length) {
        end = static_cast<gint>(length);
    }
    start = std::clamp<gint>(start, 0, end);
    return g_utf8_substring(all.c_str(), start, end);
}
static gint text_get_character_count(AtkText* text) {
    return static_cast<gint>(g_utf8_strlen(entry_text(text).str().c_str(), -1));
}
static gint text_get_caret_offset(AtkText* text) {
    return number(call({path_of(text), "index", "insert"}));
}
static gunichar text_get_character_at_offset(AtkText* text, gint offset) {
    const RowText text_now = entry_text(text);
    const std::string& all = text_now.str();
    if (offset < 0 || offset >= g_utf8_strlen(all.c_str(), -1)) {
        return 0;
    }
    return g_utf8_get_char(g_utf8_offset_to_pointer(all.c_str(), offset));
}
// The piece of the text at, before or after `offset` (`step` 0, -1 or 1), with its bounds.
static gchar* text_piece(AtkText* text, gint offset, AtkTextBoundary boundary, int step,
                         gint* start, gint* end) {
    const RowText text_now = entry_text(text);
    const std::string& all = text_now.str();
    const auto length = static_cast<gint>(g_utf8_strlen(all.c_str(), -1));
    auto [from, to] = piece_at(all, offset, boundary);
    if (step < 0) {
        std::tie(from, to) = from > 0 ? piece_at(all, from - 1, boundary) : std::pair{0, 0};
    } else if (step > 0) {
        std::tie(from, to) = to < length ? piece_at(all, to, boundary) : std::pair{length, length};
    }
    *start = from;
    *end = to;
    return g_utf8_substring(all.c_str(), from, to);
}
static gchar* text_get_text_at_offset(AtkText* text, gint offset, AtkTextBoundary boundary,
                                      gint* start, gint* end) {
    return text_piece(text, offset, boundary, 0, start, end);
}
static gchar* text_get_text_before_offset(AtkText* text, gint offset, AtkTextBoundary boundary,
                                          gint* start, gint* end) {
    return text_piece(text, offset, boundary, -1, start, end);
}
static gchar* text_get_text_after_offset(AtkText* text, gint offset, AtkTextBoundary boundary,
                                         gint* start, gint* end) {
    return text_piece(text, offset, boundary, 1, start, end);
}
static gint text_get_n_selections(AtkText* text) {
    return call({path_of(text), "selection", "present"}) == "1" ? 1 : 0;
}
static gchar* text_get_selection(AtkText* text, gint index, gint* start, gint* end) {
    if (index != 0 || text_get_n_selections(text) == 0) {
        *start = *end = 0;
        return nullptr;
    }
    *start = number(call({path_of(text), "index", "sel.first"}));
    *end = number(call({path_of(text), "index", "sel.last"}));
    return text_get_text(text, *start, *end);
}
static gboolean text_set_caret_offset(AtkText* text, gint offset) {
    run_when_idle(path_of(text), {{path_of(text), "icursor", offset}});
    return TRUE;
}
static gboolean text_set_selection(AtkText* text, gint index, gint start, gint end) {
    if (index != 0) {
        return FALSE;
    }
    run_when_idle(path_of(text), {{path_of(text), "selection", "range", start, end}});
    return TRUE;
}
static gboolean text_add_selection(AtkText* text, gint start, gint end) {
    return text_set_selection(text, 0, start, end);
}
static gboolean text_remove_selection(AtkText* text, gint index) {
    if (index != 0) {
        return FALSE;
    }
    run_when_idle(path_of(text), {{path_of(text), "selection", "clear"}});
    return TRUE;
}
static AtkAttributeSet* text_get_run_attributes(AtkText* text, gint, gint* start, gint* end) {
    *start = 0;
    *end = text_get_character_count(text);
    auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    attribute->name = g_strdup(atk_text_attribute_get_name(ATK_TEXT_ATTR_EDITABLE));
    attribute->value = g_strdup("true");
    return g_slist_prepend(nullptr, attribute);
}
static void text_init(AtkTextIface* iface) {
    iface->get_text = text_get_text;
    iface->get_character_count = text_get_character_count;
    iface->get_caret_offset = text_get_caret_offset;
    iface->get_character_at_offset = text_get_character_at_offset;
    iface->get_text_at_offset = text_get_text_at_offset;
    iface->get_text_before_offset = text_get_text_before_offset;
    iface->get_text_after_offset = text_get_text_after_offset;
    iface->get_n_selections = text_get_n_selections;
    iface->get_selection = text_get_selection;
    iface->set_caret_offset = text_set_caret_offset;
    iface->set_selection = text_set_selection;
    iface->add_selection = text_add_selection;
    iface->remove_selection = text_remove_selection;
    iface->get_run_attributes = text_get_run_attributes;
}
typedef BrisvaneAccessible BrisvaneEntry;
typedef BrisvaneAccessibleClass BrisvaneEntryClass;
static void brisvane_entry_init(BrisvaneEntry*) {}
static void brisvane_entry_class_init(BrisvaneEntryClass*) {}
G_DEFINE_TYPE_WITH_CODE(BrisvaneEntry, brisvane_entry, brisvane_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, text_init))

}  // extern "C"

namespace {

AtkObject* object_for(const std::string& path, Kind kind) {
    const std::string key = kind == Kind::Application ? "" : path;
    if (const auto found = objects.find(key); found != objects.end()) {
        return found->second;
    }
    const GType type = kind == Kind::Slider                             ? brisvane_slider_get_type()
                       : kind == Kind::Button || kind == Kind::MenuItem ? brisvane_button_get_type()
                       : kind == Kind::Entry                            ? brisvane_entry_get_type()
                       : kind == Kind::Frame || kind == Kind::Alert
                           ? brisvane_frame_get_type()
                           : brisvane_accessible_get_type();
    auto* object = static_cast<BrisvaneAccessible*>(g_object_new(type, nullptr));
    object->path = g_strdup(path.c_str());
    object->kind = static_cast<int>(kind);
    atk_object_initialize(ATK_OBJECT(object), nullptr);
    objects[key] = ATK_OBJECT(object);
    return ATK_OBJECT(object);
}

// ---- Events, from Tk's own bindings ----

void announce_focus(AtkObject* object) {
    atk_object_notify_state_change(object, ATK_STATE_FOCUSED, TRUE);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    atk_focus_tracker_notify(object);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

// A widget took the focus. The window the focus is in is the active one, unless that is the
// context menu; a reader hears when that changes.
void on_focus(const std::string& path) {
    const Kind kind = kind_of(path);
    if (kind == Kind::Slider || kind == Kind::Button || kind == Kind::Entry || kind == Kind::Menu) {
        announce_focus(object_for(path, kind));
    }
    const std::string top = call({"winfo", "toplevel", path});
    const Kind top_kind = kind_of(top);
    AtkObject* frame = top_kind == Kind::Frame || top_kind == Kind::Alert
                           ? object_for(top, top_kind)
                           : active_frame;
    if (frame != active_frame) {
        if (active_frame != nullptr) {
            g_signal_emit_by_name(active_frame, "deactivate");
        }
        active_frame = frame;
        g_signal_emit_by_name(frame, "activate");
    }
}

// A row's text went from `before` to `now`: one deletion and one insertion, around what the two
// share at their start and end.
void announce_text_change(AtkObject* row, const std::string& before, const std::string& now) {
    const glong old_length = g_utf8_strlen(before.c_str(), -1);
    const glong new_length = g_utf8_strlen(now.c_str(), -1);
    const auto old_at = [&](glong i) {
        return g_utf8_get_char(g_utf8_offset_to_pointer(before.c_str(), i));
    };
    const auto new_at = [&](glong i) {
        return g_utf8_get_char(g_utf8_offset_to_pointer(now.c_str(), i));
    };
    glong prefix = 0;
    while (prefix < old_length && prefix < new_length && old_at(prefix) == new_at(prefix)) {
        ++prefix;
    }
    glong suffix = 0;
    while (suffix < old_length - prefix && suffix < new_length - prefix &&
           old_at(old_length - 1 - suffix) == new_at(new_length - 1 - suffix)) {
        ++suffix;
    }
    if (old_length - prefix - suffix > 0) {
        g_signal_emit_by_name(row, "text-changed::delete", static_cast<gint>(prefix),
                              static_cast<gint>(old_length - prefix - suffix));
    }
    if (new_length - prefix - suffix > 0) {
        g_signal_emit_by_name(row, "text-changed::insert", static_cast<gint>(prefix),
                              static_cast<gint>(new_length - prefix - suffix));
    }
}

// After anything that may have changed a row or the slider (a key let go, a button let go, a
// drag, a cut or paste, a reader's request): what changed, told as events.
void announce_changes(const std::string& path) {
    const Kind kind = kind_of(path);
    if (kind == Kind::Entry) {
        AtkObject* row = object_for(path, kind);
        RowText now = row_text(path);
        if (now.str() != texts[path].str()) {
            announce_text_change(row, texts[path].str(), now.str());
            texts[path] = std::move(now);
        }
        g_signal_emit_by_name(row, "text-caret-moved", number(call({path, "index", "insert"})));
    } else if (kind == Kind::Slider) {
        g_object_notify(G_OBJECT(object_for(path, kind)), "accessible-value");
    }
}

void on_row_mapped(const std::string& path) {
    texts[path] = row_text(path);
    AtkObject* frame = object_for(".", Kind::Frame);
    AtkObject* row = object_for(path, Kind::Entry);
    g_signal_emit_by_name(frame, "children-changed::add", atk_object_get_index_in_parent(row), row);
}

// A window of the program appeared: an About window, the message box, or the context menu.
void on_window_mapped(const std::string& path) {
    AtkObject* window = object_for(path, kind_of(path));
    g_signal_emit_by_name(application, "children-changed::add",
                          atk_object_get_index_in_parent(window), window);
}

// The context menu's active entry changed, by key or by pointer.
void on_menu_select(const std::string& menu) {
    const std::string active = call({menu, "index", "active"});
    if (active != "none" && !active.empty()) {
        announce_focus(object_for(entry_path(menu, number(active)), Kind::MenuItem));
    }
}

// The context menu closed; it stays in Tk for the next time, but leaves the reader's tree.
void on_menu_closed(const std::string& menu) {
    const auto found = objects.find(menu);
    if (found != objects.end()) {
        g_signal_emit_by_name(application, "children-changed::remove", -1, found->second);
    }
}

void on_gone(const std::string& path) {
    const auto found = objects.find(path);
    if (found == objects.end()) {
        return;
    }
    if (found->second == active_frame) {
        active_frame = nullptr;
    }
    const Kind kind = kind_of_object(found->second);
    if (kind == Kind::Frame || kind == Kind::Alert) {
        g_signal_emit_by_name(application, "children-changed::remove", -1, found->second);
    }
    atk_object_notify_state_change(found->second, ATK_STATE_DEFUNCT, TRUE);
    g_object_unref(found->second);
    objects.erase(found);
    texts.erase(path);
}

// Called from Tcl as `::brisvane::accessible_event what path`, by the bindings made at start.
int on_event(ClientData, Tcl_Interp*, int objc, Tcl_Obj* const objv[]) {
    if (objc != 3) {
        return TCL_OK;
    }
    const std::string event = Tcl_GetString(objv[1]);
    const std::string path = Tcl_GetString(objv[2]);
    if (event == "focus") {
        on_focus(path);
    } else if (event == "changed") {
        announce_changes(path);
    } else if (event == "row") {
        on_row_mapped(path);
    } else if (event == "window") {
        on_window_mapped(path);
    } else if (event == "menu-select") {
        on_menu_select(path);
    } else if (event == "menu-closed") {
        on_menu_closed(path);
    } else if (event == "gone") {
        on_gone(path);
    }
    return TCL_OK;
}

// ---- GLib's main context, run inside Tcl's event loop ----

struct Loop {
    GMainContext* context = nullptr;
    std::vector<GPollFD> fds;
    std::map<int, int> watched;  // descriptor to the Tcl conditions watched for it
    gint priority = 0;
    gint count = 0;
    bool prepared = false;
    bool dispatching = false;
} loop;

void wake(ClientData, int) {}

// Before Tcl waits: GLib says which descriptors to watch and how long it may wait; Tcl watches
// them, and wakes up in time.
void setup(ClientData, int flags) {
    if ((flags & TCL_FILE_EVENTS) == 0 || loop.dispatching || loop.prepared ||
        !g_main_context_acquire(loop.context)) {
        return;
    }
    if (g_main_context_prepare(loop.context, &loop.priority)) {
        Tcl_Time now = {0, 0};
        Tcl_SetMaxBlockTime(&now);
    }
    gint timeout = -1;
    loop.count = g_main_context_query(loop.context, loop.priority, &timeout, loop.fds.data(),
                                      static_cast<gint>(loop.fds.size()));
    if (loop.count > static_cast<gint>(loop.fds.size())) {
        loop.fds.resize(static_cast<std::size_t>(loop.count));
        loop.count = g_main_context_query(loop.context, loop.priority, &timeout, loop.fds.data(),
                                          static_cast<gint>(loop.fds.size()));
    }
    // Each descriptor with the conditions GLib waits for: a socket is nearly always writable,
    // so watching for that unasked would keep Tcl from ever waiting, or reaching its idle work.
    std::map<int, int> wanted;
    for (gint i = 0; i < loop.count; ++i) {
        const GPollFD& fd = loop.fds[static_cast<std::size_t>(i)];
        int& mask = wanted[fd.fd];
        mask |= ((fd.events & G_IO_IN) != 0 ? TCL_READABLE : 0) |
                ((fd.events & G_IO_OUT) != 0 ? TCL_WRITABLE : 0) |
                ((fd.events & (G_IO_PRI | G_IO_ERR | G_IO_HUP)) != 0 ? TCL_EXCEPTION : 0);
    }
    for (const auto& [fd, mask] : loop.watched) {
        if (wanted.count(fd) == 0) {
            Tcl_DeleteFileHandler(fd);
        }
    }
    for (const auto& [fd, mask] : wanted) {
        const auto watched = loop.watched.find(fd);
        if (watched == loop.watched.end() || watched->second != mask) {
            Tcl_CreateFileHandler(fd, mask, wake, nullptr);
        }
    }
    loop.watched = wanted;
    if (timeout >= 0) {
        Tcl_Time wait = {timeout / 1000, (timeout % 1000) * 1000};
        Tcl_SetMaxBlockTime(&wait);
    }
    loop.prepared = true;
}

// After Tcl has waited: what is ready is dispatched, never from inside a dispatch.
void check(ClientData, int) {
    if (!loop.prepared) {
        return;
    }
    loop.prepared = false;
    std::vector<pollfd> polled;
    for (gint i = 0; i < loop.count; ++i) {
        const GPollFD& fd = loop.fds[static_cast<std::size_t>(i)];
        polled.push_back({fd.fd, static_cast<short>(fd.events), 0});
    }
    ::poll(polled.data(), polled.size(), 0);
    for (gint i = 0; i < loop.count; ++i) {
        loop.fds[static_cast<std::size_t>(i)].revents =
            static_cast<gushort>(polled[static_cast<std::size_t>(i)].revents);
    }
    if (g_main_context_check(loop.context, loop.priority, loop.fds.data(), loop.count)) {
        loop.dispatching = true;
        g_main_context_dispatch(loop.context);
        loop.dispatching = false;
    }
    g_main_context_release(loop.context);
}

// ---- Keys, for the reader: it hears what is typed, and keeps its own commands ----

struct KeyListener {
    guint id;
    AtkKeySnoopFunc function;
    gpointer data;
};
std::vector<KeyListener> key_listeners;  // atk-bridge's, which pass each key to the reader
guint last_key_listener = 0;

guint add_key_event_listener(AtkKeySnoopFunc function, gpointer data) {
    key_listeners.push_back({++last_key_listener, function, data});
    return last_key_listener;
}

void remove_key_event_listener(guint id) {
    std::erase_if(key_listeners, [id](const KeyListener& listener) { return listener.id == id; });
}

// Every key the program receives goes to the listeners before Tk sees it, as a toolkit's key
// snooper does; a key a listener takes (a command of the screen reader's own) stops there.
int on_x_event(ClientData, XEvent* event) {
    if ((event->type != KeyPress && event->type != KeyRelease) || key_listeners.empty()) {
        return 0;
    }
    char text[16] = {};
    KeySym keysym = NoSymbol;
    const int length = XLookupString(&event->xkey, text, sizeof text - 1, &keysym, nullptr);
    const char* name = XKeysymToString(keysym);
    AtkKeyEventStruct key{};
    key.type = event->type == KeyPress ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
    key.state = event->xkey.state;
    key.keyval = static_cast<guint>(keysym);
    key.length = length;
    // The character typed, or for a key that types none the key's name, as readers expect.
    key.string = length > 0 ? text : const_cast<char*>(name != nullptr ? name : "");
    key.keycode = static_cast<guint16>(event->xkey.keycode);
    key.timestamp = static_cast<guint32>(event->xkey.time);
    bool taken = false;
    const std::vector<KeyListener> listeners = key_listeners;  // one may leave while it is called
    for (const KeyListener& listener : listeners) {
        taken = listener.function(&key, listener.data) != 0 || taken;
    }
    explicit_bzero(text, sizeof text);  // it may be a character of a password
    return taken ? 1 : 0;
}

AtkObject* get_root() {
    return application;
}
const gchar* toolkit_name() {
    return "Tk";
}
const gchar* toolkit_version() {
    return TCL_PATCH_LEVEL;
}

// Binds `event` on `tag` to the module's command with `what` and the window.
bool bind(const char* tag, const char* event, const char* what) {
    const tcl::Obj words[] = {"bind", tag, event,
                              tcl::Obj::list({"::brisvane::accessible_event", what, "%W"})};
    const int code = evaluate(words);
    Tcl_ResetResult(the_interp);
    return code == TCL_OK;
}

// What the module hears of, each bound on a tag (a class, or `all`) to one of on_event's events.
bool bind_events() {
    static constexpr const char* bindings[][3] = {
        {"all", "<FocusIn>", "focus"},
        // After the class bindings have made their change: keys, the pointer, cut and paste.
        {"all", "<KeyRelease>", "changed"},
        {"all", "<ButtonRelease>", "changed"},
        {"all", "<B1-Motion>", "changed"},
        {"all", "<<Cut>>", "changed"},
        {"all", "<<Paste>>", "changed"},
        {"all", "<<PasteSelection>>", "changed"},
        {"all", "<<Clear>>", "changed"},
        {"Entry", "<Map>", "row"},
        {"Entry", "<Destroy>", "gone"},
        {"Brisvane", "<Map>", "window"},
        {"Brisvane", "<Destroy>", "gone"},
        {"Dialog", "<Map>", "window"},
        {"Dialog", "<Destroy>", "gone"},
        {"Menu", "<Map>", "window"},
        {"Menu", "<Unmap>", "menu-closed"},
        {"Menu", "<<MenuSelect>>", "menu-select"},
    };
    return std::all_of(std::begin(bindings), std::end(bindings), [](const auto& binding) {
        return bind(binding[0], binding[1], binding[2]);
    });
}

}  // namespace

extern "C" int brisvane_accessibility_start(Tcl_Interp* interp) {
    the_interp = interp;
    AtkUtilClass* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = get_root;
    util->get_toolkit_name = toolkit_name;
    util->get_toolkit_version = toolkit_version;
    util->add_key_event_listener = add_key_event_listener;
    util->remove_key_event_listener = remove_key_event_listener;
    application = object_for("", Kind::Application);

    Tk_CreateGenericHandler(on_x_event, nullptr);
    loop.context = g_main_context_default();
    loop.fds.resize(16);
    Tcl_CreateEventSource(setup, check, nullptr);

    if (Tcl_CreateObjCommand(interp, "::brisvane::accessible_event", on_event, nullptr, nullptr) ==
            nullptr ||
        !bind_events()) {
        return 0;
    }
    return atk_bridge_adaptor_init(nullptr, nullptr) == 0 ? 1 : 0;
}
