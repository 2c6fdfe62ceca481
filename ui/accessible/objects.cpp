// The accessible objects: one GObject type a role, each with only its own interfaces, reading
// their widget through Tk whenever a reader asks, and asking Tk to act only from its idle queue.

#include "ui/accessible/objects.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

#include "ui/accessible/label_text.hpp"
#include "ui/accessible/requests.hpp"
#include "ui/accessible/widgets.hpp"

namespace accessible {
namespace {

// Answers ATK's calls about the program's Tk widgets. object_for makes one object for each path on
// first demand and keeps it in the objects map until forget_object drops it; the object itself
// stores just a path and a kind. Each ATK function turns its instance back into that path and
// kind, then either reads the present state from Tk with call or queues a change with
// run_when_idle, so a change is not yet visible when the function returns. The base type carries
// names, tree, states and position, and its subtypes add windows, values, actions or text.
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

// The piece of a one-line text that holds `offset`, in characters: the character, the word with
// the spaces after it (or before it, for a word's end), or, for a sentence or line, all of it.
std::pair<gint, gint> piece_at(std::string_view all, gint offset, AtkTextBoundary boundary) {
    // Offsets count characters, not bytes. Clamping means an offset past the end gives an empty
    // character piece at the end: in "abc", offset 9 becomes 3 and yields {3, 3}.
    const auto length = static_cast<gint>(characters(all));
    offset = std::clamp<gint>(offset, 0, length);
    if (boundary == ATK_TEXT_BOUNDARY_CHAR) {
        return {offset, std::min(offset + 1, length)};
    }
    if (boundary != ATK_TEXT_BOUNDARY_WORD_START && boundary != ATK_TEXT_BOUNDARY_WORD_END) {
        return {0, length};
    }
    // Walks from the start of the text each time, as UTF-8 characters differ in width. The loops
    // below test i against 0 or length before calling it, so it reads no character outside the
    // text.
    const auto space = [&](gint i) {
        return g_unichar_isspace(g_utf8_get_char(g_utf8_offset_to_pointer(all.data(), i)));
    };
    gint start = offset;
    gint end = offset;
    // In "one two", offset 1 moves start back to 0 and end on to 3, then over the space to 4,
    // giving {0, 4}; offset 5 gives {4, 7}.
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
}  // namespace accessible

using namespace accessible;

extern "C" {

// Instance data shared by the base type and the subtypes defined below. The AtkObject must stay
// the first member, as GObject and the casts here treat both as the same address. The path is
// owned and freed in accessible_finalize; kind holds a Kind as an int.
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

// Also takes interface pointers such as AtkText* or AtkValue*: in GObject these are the address of
// the instance itself, so no adjustment is needed. Nothing is checked at run time, so pass just
// objects made by object_for.
BrisvaneAccessible* self(gpointer object) {
    return reinterpret_cast<BrisvaneAccessible*>(object);
}
// GObject zeroes a new instance, so the path is null until object_for sets it; until then this
// gives an empty string.
std::string path_of(gpointer object) {
    return self(object)->path != nullptr ? self(object)->path : "";
}

}  // namespace

extern "C" {

static void brisvane_accessible_init(BrisvaneAccessible*) {}

// Subtypes inherit this function, since their class_init functions are empty. Chaining through the
// object's own class or its parent could therefore lead back here and recurse, which is why the
// class is looked up by ATK_TYPE_OBJECT.
static void accessible_finalize(GObject* object) {
    g_free(self(object)->path);
    // AtkObject's own, whatever subtype this is.
    G_OBJECT_CLASS(g_type_class_peek(ATK_TYPE_OBJECT))->finalize(object);
}

// Worked out afresh on each call, so a changed widget is named as it is now. The result belongs to
// the object and lasts until the next call, which frees it; a caller that needs it longer must
// copy it.
static const gchar* accessible_get_name(AtkObject* object) {
    const std::string name = name_of(path_of(object), accessible::kind_of_object(object));
    g_free(object->name);
    object->name = g_strdup(name.c_str());
    return object->name;
}

// The role is not stored: a window that becomes transient after its object was made is reported as
// a dialog from then on. An Alert skips this test and keeps its own role.
static AtkRole accessible_get_role(AtkObject* object) {
    const Kind kind = accessible::kind_of_object(object);
    // A window kept with another (transient for it), as an About window is, is a dialog.
    if (kind == Kind::Frame && !call({"wm", "transient", path_of(object)}).empty()) {
        return ATK_ROLE_DIALOG;
    }
    return role_of(kind);
}

static gint accessible_get_n_children(AtkObject* object) {
    return static_cast<gint>(
        children_of(path_of(object), accessible::kind_of_object(object)).size());
}

// The child list is read again here, so an index taken from an earlier count may no longer fit and
// then yields null.
static AtkObject* accessible_ref_child(AtkObject* object, gint index) {
    const auto children = children_of(path_of(object), accessible::kind_of_object(object));
    if (index < 0 || index >= static_cast<gint>(children.size())) {
        return nullptr;
    }
    const std::string& child = children[static_cast<std::size_t>(index)];
    const Kind kind = kind_of(child);
    // object_for returns a borrowed pointer, making the object if this is the first time it is
    // asked for. ATK's caller will unref what it gets, so a reference is added; without it the
    // map's own would be given away.
    return ATK_OBJECT(g_object_ref(object_for(child, kind)));
}

// Returns a borrowed pointer, unlike accessible_ref_child. The tree is flatter than Tk's: windows,
// alerts and menus sit directly under the application, a menu entry under its menu, and other
// widgets under their toplevel, whatever containers lie between.
static AtkObject* accessible_get_parent(AtkObject* object) {
    const Kind kind = accessible::kind_of_object(object);
    if (kind == Kind::Application) {
        return nullptr;
    }
    if (kind == Kind::Frame || kind == Kind::Alert || kind == Kind::Menu) {
        return application();
    }
    if (const auto entry = menu_entry(path_of(object))) {
        return object_for(entry->menu, Kind::Menu);
    }
    const std::string top = call({"winfo", "toplevel", path_of(object)});
    return object_for(top, kind_of(top));
}

// Searches the same children_of list that accessible_ref_child indexes, so the two agree on
// positions. Gives -1 for the application, which has no parent, and for an object its parent does
// not list.
static gint accessible_get_index_in_parent(AtkObject* object) {
    AtkObject* parent = accessible_get_parent(object);
    if (parent == nullptr) {
        return -1;
    }
    const auto siblings = children_of(path_of(parent), accessible::kind_of_object(parent));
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
        // Tk answers with a number or with a word or nothing when no entry is active, so comparing
        // as text needs no special case. The test sits inside the viewable one: an entry of a
        // closed menu is never reported as focused.
        if (call({entry.menu, "index", "active"}) == std::to_string(entry.index)) {
            atk_state_set_add_state(states, ATK_STATE_SELECTED);
            atk_state_set_add_state(states, ATK_STATE_FOCUSED);
        }
    }
    return states;
}

// The caller owns the returned set. The set stays empty for the application and for a widget whose
// window is gone; that test comes before the queries below, which need a window that exists.
static AtkStateSet* accessible_ref_state_set(AtkObject* object) {
    AtkStateSet* states = atk_state_set_new();
    const std::string path = path_of(object);
    const Kind kind = accessible::kind_of_object(object);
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
        // A window is active when the widget with the focus lies inside it. The empty case is
        // tested first because "winfo toplevel" needs a window name, and "focus" gives none while
        // the focus is in another program.
        if (call({"focus"}) != "" && call({"winfo", "toplevel", call({"focus"})}) == path) {
            atk_state_set_add_state(states, ATK_STATE_ACTIVE);
        }
        // Windows and alerts stop here, so they are never marked focusable or focused themselves.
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

// GObject copies a parent's class into each subtype before that subtype's own class_init runs.
// These functions therefore serve the frame, slider, button and entry types too, whose class_init
// functions can stay empty.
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
    // The outputs are already zero at this point, so a caller that ignores a missing window still
    // reads defined numbers.
    if (accessible::kind_of_object(component) == Kind::Application || !exists(window)) {
        return;
    }
    *x = number(call({"winfo", "rootx", window}));
    *y = number(call({"winfo", "rooty", window}));
    *width = number(call({"winfo", "width", window}));
    *height = number(call({"winfo", "height", window}));
    // An entry has no window of its own, so the figures so far are its menu's. Just y and height
    // are narrowed to the entry; x and width stay those of the whole menu.
    if (const auto entry = menu_entry(path)) {
        // An entry's band of its menu: from its top to the next entry's, or to the menu's border.
        const int top = number(call({entry->menu, "yposition", entry->index}));
        // With a menu 70 pixels high, a border of 2 and a last entry whose top is at 46, bottom is
        // 70 - 2 = 68 and the height 22. For an earlier entry, the top of the next one is the
        // bottom. The border goes through "winfo pixels" because Tk allows it in units such as
        // "1m".
        const int bottom =
            entry->index < number(call({entry->menu, "index", "end"}))
                ? number(call({entry->menu, "yposition", entry->index + 1}))
                : *height - number(call({"winfo", "pixels", entry->menu,
                                         call({entry->menu, "cget", "-borderwidth"})}));
        *y += top;
        *height = std::max(0, bottom - top);
    }
}

// TRUE says that the request was queued, not that the focus has moved. For a menu entry, being the
// active one stands for having the focus, in line with add_menu_entry_states.
static gboolean component_grab_focus(AtkComponent* component) {
    const std::string path = path_of(component);
    if (accessible::kind_of_object(component) == Kind::Application || !exists(window_of(path))) {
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

// The macro defines brisvane_accessible_get_type, which registers the type on its first call, and
// ties in the _init and _class_init functions by name. The component interface is added on the
// base, so the subtypes have it as well.
G_DEFINE_TYPE_WITH_CODE(BrisvaneAccessible, brisvane_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, component_init))

// A window of the program: a frame, whose window signals say when it is activated.
static void window_init(AtkWindowIface*) {}
// The subtypes add no data, so their structs are the base ones under the names the macro expects.
// A field added for one of them would need a real struct that begins with BrisvaneAccessible.
typedef BrisvaneAccessible BrisvaneFrame;
typedef BrisvaneAccessibleClass BrisvaneFrameClass;
static void brisvane_frame_init(BrisvaneFrame*) {}
static void brisvane_frame_class_init(BrisvaneFrameClass*) {}
G_DEFINE_TYPE_WITH_CODE(BrisvaneFrame, brisvane_frame, brisvane_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_WINDOW, window_init))

// The slider: its value, range and step; setting the value moves it.
static void value_get_current(AtkValue* value, GValue* out) {
    // The GValue has no type yet when it arrives and must get one before it can be set. g_strtod
    // reads a decimal point in any locale, matching how Tcl writes numbers; plain strtod would
    // read "0.5" as 0 where the locale uses a comma.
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
    // g_value_get_double is valid just for a GValue that holds a double, so any other type is
    // refused before anything is queued.
    if (!G_VALUE_HOLDS_DOUBLE(in)) {
        return FALSE;
    }
    run_when_idle(path_of(value), {{path_of(value), "set", g_value_get_double(in)}});
    return TRUE;
}
static void value_get_value_and_text(AtkValue* value, gdouble* current, gchar** text) {
    // Read once and used for both results, so the number and its text cannot differ. The text is a
    // copy for the caller to free, and a caller that does not want it passes null.
    const std::string shown = call({path_of(value), "get"});
    *current = g_strtod(shown.c_str(), nullptr);
    if (text != nullptr) {
        *text = g_strdup(shown.c_str());
    }
}
// The caller owns the range and frees it. The last argument is its description, which is left out.
static AtkRange* value_get_range(AtkValue* value) {
    const std::string path = path_of(value);
    return atk_range_new(g_strtod(call({path, "cget", "-from"}).c_str(), nullptr),
                         g_strtod(call({path, "cget", "-to"}).c_str(), nullptr), nullptr);
}
static gdouble value_get_step(AtkValue* value) {
    return g_strtod(call({path_of(value), "cget", "-resolution"}).c_str(), nullptr);
}
// The new value is handed on without a range check here; Tk's scale itself keeps it between -from
// and -to.
static void value_set_value(AtkValue* value, gdouble new_value) {
    run_when_idle(path_of(value), {{path_of(value), "set", new_value}});
}
// ATK has an older set of value functions that pass a GValue and a newer set that pass doubles.
// Both are filled in and ask the widget the same questions, so a change to one set belongs in the
// other too.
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
// Serves buttons and menu entries alike, told apart by whether the path names an entry. The
// "activate" step must come first, since ::tk::MenuInvoke acts on whichever entry is active. TRUE
// means queued, so the command has not run yet on return.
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

// An entry: its text, caret and selection, one run of attributes over the whole text, and its
// editing.
static generator::Secret entry_text(AtkText* text) {
    return row_text(path_of(text));
}
// Bounds are in characters, with end exclusive, and a negative end means the end of the text. For
// "hello", 2 and -1 give "llo"; 9 and 3 give an empty string, as start is clamped to end. The
// caller frees the copy.
static gchar* text_get_text(AtkText* text, gint start, gint end) {
    const generator::Secret text_now = entry_text(text);
    const std::string_view all = text_now.view();
    const glong length = characters(all);
    if (end < 0 || end > length) {
        end = static_cast<gint>(length);
    }
    start = std::clamp<gint>(start, 0, end);
    return g_utf8_substring(all.data(), start, end);
}
static gint text_get_character_count(AtkText* text) {
    // The temporary Secret lives until the whole expression is done, so its view is still valid
    // while characters counts it.
    return static_cast<gint>(characters(entry_text(text).view()));
}
// Tk gives the caret as a character index, the unit ATK uses, so no conversion is needed.
static gint text_get_caret_offset(AtkText* text) {
    return number(call({path_of(text), "index", "insert"}));
}
static gunichar text_get_character_at_offset(AtkText* text, gint offset) {
    const generator::Secret text_now = entry_text(text);
    const std::string_view all = text_now.view();
    // Checked before the pointer is worked out, because g_utf8_offset_to_pointer does not stop at
    // the end of the text. An offset equal to the length, where the caret may stand, gives 0 as
    // well.
    if (offset < 0 || offset >= characters(all)) {
        return 0;
    }
    return g_utf8_get_char(g_utf8_offset_to_pointer(all.data(), offset));
}
// The piece of the text at, before or after `offset` (`step` 0, -1 or 1), with its bounds.
static gchar* text_piece(AtkText* text, gint offset, AtkTextBoundary boundary, int step,
                         gint* start, gint* end) {
    const generator::Secret text_now = entry_text(text);
    const std::string_view all = text_now.view();
    const auto length = static_cast<gint>(characters(all));
    // The piece at the offset is found first, and its neighbour is then the piece that holds the
    // character just before or just after it. In "one two" by word start, offset 5 gives {4, 7};
    // the step before asks for offset 3 and gets {0, 4}.
    auto [from, to] = piece_at(all, offset, boundary);
    if (step < 0) {
        // With nothing before the first piece the result is an empty one at 0, and the branch
        // below likewise gives an empty one at the end. By line this is always so, as the one
        // piece is the whole text.
        std::tie(from, to) = from > 0 ? piece_at(all, from - 1, boundary) : std::pair{0, 0};
    } else if (step > 0) {
        std::tie(from, to) = to < length ? piece_at(all, to, boundary) : std::pair{length, length};
    }
    *start = from;
    *end = to;
    return g_utf8_substring(all.data(), from, to);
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
    // Tk raises an error for "sel.first" when nothing is selected, so the presence test has to
    // come before the indices are read.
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
// A Tk entry has one selection, so 0 is the sole valid index. The change is queued, and
// text_get_selection reports the old selection until it has run.
static gboolean text_set_selection(AtkText* text, gint index, gint start, gint end) {
    if (index != 0) {
        return FALSE;
    }
    run_when_idle(path_of(text), {{path_of(text), "selection", "range", start, end}});
    return TRUE;
}
// With room for just one selection, adding one replaces whatever was selected before.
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
    // The caller frees the list, each attribute and both strings with GLib, so everything is
    // allocated with it, even the constant "true".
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
// An entry's text changed as typing and the context menu would change it; the text a reader
// gives is one word of the command, never script.
static std::string given_text(const gchar* text, gint length) {
    // Null and invalid UTF-8 both become an empty string. The check runs up to the terminating
    // zero, so the text must be terminated even when a length is given.
    if (text == nullptr || !g_utf8_validate(text, -1, nullptr)) {
        return {};
    }
    // The length is taken as a count of characters, and capped so that the pointer cannot run past
    // the end. With "héllo" and 2, the result is "hé", which is three bytes; a negative length
    // takes it all.
    const glong characters = g_utf8_strlen(text, -1);
    const gchar* end = g_utf8_offset_to_pointer(
        text, length < 0 ? characters : std::min<glong>(length, characters));
    return std::string(text, static_cast<std::size_t>(end - text));
}
// Both commands go in one request, in this order: the old text is removed before the new is
// inserted at 0.
static void editable_set_text_contents(AtkEditableText* text, const gchar* contents) {
    const std::string path = path_of(text);
    run_when_idle(path,
                  {{path, "delete", 0, "end"}, {path, "insert", 0, given_text(contents, -1)}});
}
static void editable_insert_text(AtkEditableText* text, const gchar* string, gint length,
                                 gint* position) {
    const std::string path = path_of(text);
    // A copy, because the insertion runs later, when the caller's buffer may be gone. The position
    // below moves on at once by the characters in this copy: inserting "abc" at 3 leaves it at 6,
    // and an empty copy leaves it where it was.
    const std::string inserted = given_text(string, length);
    run_when_idle(path, {{path, "insert", *position, inserted}});
    *position += static_cast<gint>(g_utf8_strlen(inserted.c_str(), -1));
}
// ATK and Tk's entry both leave out the character at end, so the bounds pass through unchanged.
static void editable_delete_text(AtkEditableText* text, gint start, gint end) {
    const std::string path = path_of(text);
    run_when_idle(path, {{path, "delete", start, end}});
}
// Cut, copy and paste go through the program's own clipboard bindings, as the menu's do.
static void editable_cut_text(AtkEditableText* text, gint start, gint end) {
    // The clipboard events act on the selection, so the range is selected first. That replaces any
    // selection the user had, both here and in editable_copy_text.
    const std::string path = path_of(text);
    run_when_idle(
        path, {{path, "selection", "range", start, end}, {"event", "generate", path, "<<Cut>>"}});
}
static void editable_copy_text(AtkEditableText* text, gint start, gint end) {
    const std::string path = path_of(text);
    run_when_idle(
        path, {{path, "selection", "range", start, end}, {"event", "generate", path, "<<Copy>>"}});
}
static void editable_paste_text(AtkEditableText* text, gint position) {
    const std::string path = path_of(text);
    // The paste goes in at the caret, so the caret is moved to the position before the event is
    // sent.
    run_when_idle(path, {{path, "icursor", position}, {"event", "generate", path, "<<Paste>>"}});
}
static void editable_text_init(AtkEditableTextIface* iface) {
    iface->set_text_contents = editable_set_text_contents;
    iface->insert_text = editable_insert_text;
    iface->delete_text = editable_delete_text;
    iface->cut_text = editable_cut_text;
    iface->copy_text = editable_copy_text;
    iface->paste_text = editable_paste_text;
}
static void brisvane_entry_init(BrisvaneEntry*) {}
static void brisvane_entry_class_init(BrisvaneEntryClass*) {}
G_DEFINE_TYPE_WITH_CODE(BrisvaneEntry, brisvane_entry, brisvane_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, text_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_EDITABLE_TEXT, editable_text_init))

}  // extern "C"

namespace accessible {

std::string path_of_object(gpointer object) {
    return path_of(object);
}

// Undoes the cast made in object_for, the one place here that sets the kind.
Kind kind_of_object(gpointer object) {
    return static_cast<Kind>(self(object)->kind);
}

// Made on the first call and the same object afterwards. The pointer is borrowed from the map.
AtkObject* application() {
    return object_for("", Kind::Application);
}

// Unlike object_for, this never makes an object: null means that no object is held for the path.
// The pointer is borrowed.
AtkObject* find_object(const std::string& path) {
    const auto found = objects.find(path);
    return found == objects.end() ? nullptr : found->second;
}

void forget_object(const std::string& path) {
    const auto found = objects.find(path);
    if (found != objects.end()) {
        // Announced while the map's reference still keeps the object alive. The unref may free it
        // at once, or leave it to whoever else holds a reference. A later object_for with the same
        // path makes a new object; a path not in the map is ignored.
        atk_object_notify_state_change(found->second, ATK_STATE_DEFUNCT, TRUE);
        g_object_unref(found->second);
        objects.erase(found);
    }
}

// Returns a borrowed pointer. The kind matters just when the object is made: an existing one is
// returned as it is, so a path that comes to stand for another kind of widget must go through
// forget_object first.
AtkObject* object_for(const std::string& path, Kind kind) {
    // The application is filed under the empty key whatever path is given, so there is just one
    // such object.
    const std::string key = kind == Kind::Application ? "" : path;
    if (const auto found = objects.find(key); found != objects.end()) {
        return found->second;
    }
    // The type decides which interfaces a reader finds. Menu entries share the button type for its
    // "click" action, and alerts share the frame type; menus and other widgets get the plain base.
    const GType type = kind == Kind::Slider                             ? brisvane_slider_get_type()
                       : kind == Kind::Button || kind == Kind::MenuItem ? brisvane_button_get_type()
                       : kind == Kind::Entry                            ? brisvane_entry_get_type()
                       : kind == Kind::Label                            ? label_type()
                       : kind == Kind::Frame || kind == Kind::Alert
                           ? brisvane_frame_get_type()
                           : brisvane_accessible_get_type();
    // The cast requires each type chosen above, label_type() included, to begin with the
    // BrisvaneAccessible struct.
    auto* object = static_cast<BrisvaneAccessible*>(g_object_new(type, nullptr));
    object->path = g_strdup(path.c_str());
    object->kind = static_cast<int>(kind);
    // Path and kind are set before this call, so an initialize function already finds them in
    // place; that is why no data is passed.
    atk_object_initialize(ATK_OBJECT(object), nullptr);
    // The reference from g_object_new becomes the map's own and is released by forget_object.
    // Callers that keep the pointer must add one of their own.
    objects[key] = ATK_OBJECT(object);
    return ATK_OBJECT(object);
}

}  // namespace accessible
