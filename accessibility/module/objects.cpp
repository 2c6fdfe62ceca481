// The accessible objects: one GObject type a role, each with only its own interfaces, reading
// their widget through Tk whenever a reader asks, and asking Tk to act only from its idle queue.

#include "accessibility/module/objects.hpp"
#include "accessibility/module/state.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "accessibility/module/child_lists.hpp"
#include "accessibility/module/external_text.hpp"
#include "accessibility/module/requests.hpp"
#include "accessibility/module/text_pieces.hpp"
#include "accessibility/module/widgets.hpp"
#include "tcl/c_callback.hpp"

namespace accessible {
namespace {

// The role a reader is told for each kind; the other kinds are never objects.
struct KindRole {
    Kind kind;
    AtkRole role;
};
constexpr KindRole ROLES[] = {
    {Kind::Application, ATK_ROLE_APPLICATION},
    {Kind::Frame, ATK_ROLE_FRAME},
    {Kind::Alert, ATK_ROLE_ALERT},
    {Kind::Label, ATK_ROLE_LABEL},
    {Kind::Slider, ATK_ROLE_SLIDER},
    {Kind::Button, ATK_ROLE_PUSH_BUTTON},
    {Kind::Entry, ATK_ROLE_ENTRY},
    {Kind::Menu, ATK_ROLE_MENU},
    {Kind::MenuItem, ATK_ROLE_MENU_ITEM},
};

AtkRole role_of(Kind kind) {
    const auto found = std::ranges::find(ROLES, kind, &KindRole::kind);
    return found == std::end(ROLES) ? ATK_ROLE_UNKNOWN : found->role;
}

// The piece of text each of a reader's boundaries and granularities asks for, keyed by the
// number a reader sends. A granularity is answered as GTK's text objects answer it, through
// atk-bridge's fallback to the boundary at the start of the piece; a paragraph, which GTK leaves
// unanswered, is a line: no text of the program has a paragraph of more than one line.
struct PieceAsked {
    int asked;
    Boundary boundary;
};
constexpr PieceAsked BOUNDARIES[] = {
    {ATK_TEXT_BOUNDARY_CHAR, Boundary::Character},
    {ATK_TEXT_BOUNDARY_WORD_START, Boundary::WordStart},
    {ATK_TEXT_BOUNDARY_WORD_END, Boundary::WordEnd},
    {ATK_TEXT_BOUNDARY_SENTENCE_START, Boundary::SentenceStart},
    {ATK_TEXT_BOUNDARY_SENTENCE_END, Boundary::SentenceEnd},
    {ATK_TEXT_BOUNDARY_LINE_START, Boundary::LineStart},
    {ATK_TEXT_BOUNDARY_LINE_END, Boundary::LineEnd},
};
constexpr PieceAsked GRANULARITIES[] = {
    {ATK_TEXT_GRANULARITY_CHAR, Boundary::Character},
    {ATK_TEXT_GRANULARITY_WORD, Boundary::WordStart},
    {ATK_TEXT_GRANULARITY_SENTENCE, Boundary::SentenceStart},
    {ATK_TEXT_GRANULARITY_LINE, Boundary::LineStart},
    {ATK_TEXT_GRANULARITY_PARAGRAPH, Boundary::LineStart},
};

// The piece `table` gives for `asked`, or Boundary::Nothing for any other number a reader sends:
// it is read as a number, not as one of ATK's names.
template <std::size_t N, typename Enum>
Boundary piece_asked(const PieceAsked (&table)[N], Enum asked) {
    static_assert(sizeof(Enum) == sizeof(int));
    int number = 0;
    std::memcpy(&number, &asked, sizeof number);
    const auto found = std::ranges::find(table, number, &PieceAsked::asked);
    return found == std::end(table) ? Boundary::Nothing : found->boundary;
}

// Whether the span from `low` to `high` (a character's, across or down) is kept within the
// rectangle's span from `min` to `max`, as `clip` says: it must touch it, and, clipped at an
// edge, not cross that edge.
bool kept(long low, long high, long min, long max, AtkTextClipType clip) {
    const bool clip_min = clip == ATK_TEXT_CLIP_MIN || clip == ATK_TEXT_CLIP_BOTH;
    const bool clip_max = clip == ATK_TEXT_CLIP_MAX || clip == ATK_TEXT_CLIP_BOTH;
    return high > min && low < max && !(clip_min && low < min) && !(clip_max && high > max);
}

// `attributes` with one more in front, `name` set to `value`, as atk_attribute_set_free frees it.
AtkAttributeSet* with_attribute(AtkAttributeSet* attributes, const char* name,
                                const std::string& value) {
    auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    attribute->name = g_strdup(name);
    attribute->value = g_strdup(value.c_str());
    return g_slist_prepend(attributes, attribute);
}

// The module's accessible object, which each kind's type extends with the interfaces it answers.
struct BrisvaneAccessible {
    AtkObject parent;
    char* path;
    int kind;
    gboolean defunct;  // its window was destroyed: it answers nothing but that
};
struct BrisvaneAccessibleClass {
    AtkObjectClass parent_class;
};

// Declares `TypeName`, the module's accessible object as it is, for a type of its own that
// G_DEFINE_TYPE_WITH_CODE(TypeName, type_name, brisvane_accessible_get_type(), ...) then defines
// with the interfaces it adds.
#define BRISVANE_ACCESSIBLE_SUBTYPE(TypeName, type_name) \
    typedef BrisvaneAccessible TypeName;                 \
    typedef BrisvaneAccessibleClass TypeName##Class;     \
    static void type_name##_init(TypeName*) {}           \
    static void type_name##_class_init(TypeName##Class*) {}

BrisvaneAccessible* self(gpointer object) {
    return reinterpret_cast<BrisvaneAccessible*>(object);
}
bool is_defunct(gpointer object) {
    return self(object)->defunct != FALSE;
}
// The path of the object's widget. An object whose window was destroyed, which a reader may still
// hold, has none: every question about it gets the safe answer, and nothing is reported.
std::string path_of(gpointer object) {
    if (is_defunct(object)) {
        throw ui::Expected{};
    }
    return self(object)->path != nullptr ? self(object)->path : "";
}

// What to subtract from a place on the screen to give it as `coords` asks: nothing for the
// screen, the top-left corner of the object's toplevel window for the window, its parent
// object's for the parent (the application's is the screen's).
std::pair<int, int> coordinate_origin(gpointer object, AtkCoordType coords) {
    if (coords == ATK_XY_WINDOW) {
        const std::string top = call({"winfo", "toplevel", window_of(path_of(object))});
        return {number({"winfo", "rootx", top}), number({"winfo", "rooty", top})};
    }
    if (coords == ATK_XY_PARENT) {
        AtkObject* parent = atk_object_get_parent(ATK_OBJECT(object));
        if (parent != nullptr && ATK_IS_COMPONENT(parent) &&
            kind_of_object(parent) != Kind::Application) {
            gint x = 0, y = 0, width = 0, height = 0;
            atk_component_get_extents(ATK_COMPONENT(parent), &x, &y, &width, &height,
                                      ATK_XY_SCREEN);
            return {x, y};
        }
    }
    return {0, 0};
}

// ATK's get_bounded_ranges: the pieces of text whose characters lie within `rectangle`.
AtkTextRange** bounded_ranges(AtkText* text, AtkTextRectangle* rectangle, AtkCoordType coords,
                              AtkTextClipType x_clip, AtkTextClipType y_clip) {
    std::vector<AtkTextRange*> ranges;
    const gint count = atk_text_get_character_count(text);
    const long left = rectangle->x;
    const long top = rectangle->y;
    const long right = left + rectangle->width;
    const long bottom = top + rectangle->height;
    AtkTextRange* range = nullptr;
    for (gint offset = 0; offset < count; ++offset) {
        gint x = 0, y = 0, width = 0, height = 0;
        atk_text_get_character_extents(text, offset, &x, &y, &width, &height, coords);
        if (width <= 0 || !kept(x, long{x} + width, left, right, x_clip) ||
            !kept(y, long{y} + height, top, bottom, y_clip)) {
            range = nullptr;
            continue;
        }
        if (range == nullptr) {
            range = g_new0(AtkTextRange, 1);
            range->bounds = {x, y, 0, 0};
            range->start_offset = offset;
            ranges.push_back(range);
        }
        range->end_offset = offset + 1;
        range->bounds.width = std::max(range->bounds.width, x + width - range->bounds.x);
        range->bounds.height = std::max(range->bounds.height, y + height - range->bounds.y);
    }
    AtkTextRange** answer = g_new0(AtkTextRange*, ranges.size() + 1);
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        ranges[i]->content =
            atk_text_get_text(text, ranges[i]->start_offset, ranges[i]->end_offset);
        answer[i] = ranges[i];
    }
    return answer;
}

static void brisvane_accessible_init(BrisvaneAccessible*) {}

static void accessible_finalize(GObject* object) {
    g_free(self(object)->path);
    // AtkObject's own, whatever subtype this is.
    G_OBJECT_CLASS(g_type_class_peek(ATK_TYPE_OBJECT))->finalize(object);
}

static const gchar* accessible_get_name(AtkObject* object) {
    const std::string name =
        is_defunct(object) ? "" : name_of(path_of(object), kind_of_object(object));
    g_free(object->name);
    object->name = g_strdup(name.c_str());
    return object->name;
}

static AtkRole accessible_get_role(AtkObject* object) {
    const Kind kind = kind_of_object(object);
    // A window kept with another (transient for it), as an About window is, is a dialog.
    if (kind == Kind::Frame && !is_defunct(object) &&
        !call({"wm", "transient", path_of(object)}).empty()) {
        return ATK_ROLE_DIALOG;
    }
    return role_of(kind);
}

// A row tells its place among the rows, as the web's lists do (ARIA's posinset and setsize), for
// a reader that says "11 of 61".
static AtkAttributeSet* accessible_get_attributes(AtkObject* object) {
    if (is_defunct(object) || kind_of_object(object) != Kind::Entry) {
        return nullptr;
    }
    const std::string path = path_of(object);
    const auto number = row_number(path);
    if (!number) {
        return nullptr;
    }
    const std::string top = call({"winfo", "toplevel", path});
    const std::vector<Child> siblings = children_of(top, kind_of(top));
    const auto rows = std::ranges::count_if(siblings, [](const Child& child) {
        return child.kind == Kind::Entry && row_number(child.path).has_value();
    });
    return with_attribute(with_attribute(nullptr, "setsize", std::to_string(rows)), "posinset",
                          std::to_string(*number));
}

static gint accessible_get_n_children(AtkObject* object) {
    return child_count(path_of(object), kind_of_object(object));
}

static AtkObject* accessible_ref_child(AtkObject* object, gint index) {
    const auto child = child_at(path_of(object), kind_of_object(object), index);
    return child ? ATK_OBJECT(g_object_ref(object_for(child->path, child->kind))) : nullptr;
}

static AtkObject* accessible_get_parent(AtkObject* object) {
    const Kind kind = kind_of_object(object);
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

static gint accessible_get_index_in_parent(AtkObject* object) {
    AtkObject* parent = accessible_get_parent(object);
    if (parent == nullptr) {
        return -1;
    }
    return index_of_child(path_of(parent), kind_of_object(parent), path_of(object));
}

// A menu's entry: shown while its menu is, focused while it is the active one.
static AtkStateSet* add_menu_entry_states(const MenuEntry& entry, AtkStateSet* states) {
    if (call({entry.menu, "entrycget", entry.index, "-state"}) != "disabled") {
        atk_state_set_add_state(states, ATK_STATE_ENABLED);
        atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
    }
    atk_state_set_add_state(states, ATK_STATE_SELECTABLE);
    atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
    if (holds({"winfo", "viewable", entry.menu})) {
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
    if (is_defunct(object)) {
        atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
        return states;
    }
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
    if (holds({"winfo", "viewable", path})) {
        atk_state_set_add_state(states, ATK_STATE_VISIBLE);
        atk_state_set_add_state(states, ATK_STATE_SHOWING);
    }
    if (kind == Kind::Frame || kind == Kind::Alert) {
        const std::string focus = call({"focus"});
        if (!focus.empty() && call({"winfo", "toplevel", focus}) == path) {
            atk_state_set_add_state(states, ATK_STATE_ACTIVE);
        }
        return states;
    }
    const bool focusable = kind == Kind::Slider || kind == Kind::Button || kind == Kind::Entry;
    if (focusable) {
        atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
    }
    // A label, outside the Tab order, has the focus only when the program gives it, as the main
    // window's instructions have it as the window opens.
    if ((focusable || kind == Kind::Label) && call({"focus"}) == path) {
        atk_state_set_add_state(states, ATK_STATE_FOCUSED);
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
    G_OBJECT_CLASS(klass)->finalize = ui::guarded<accessible_finalize>;
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_name = ui::guarded<accessible_get_name>;
    atk->get_role = ui::guarded<accessible_get_role>;
    atk->get_attributes = ui::guarded<accessible_get_attributes>;
    atk->get_n_children = ui::guarded<accessible_get_n_children>;
    atk->ref_child = ui::guarded<accessible_ref_child>;
    atk->get_parent = ui::guarded<accessible_get_parent>;
    atk->get_index_in_parent = ui::guarded<accessible_get_index_in_parent>;
    atk->ref_state_set = ui::guarded<accessible_ref_state_set>;
}

// Where the widget is on the screen, from Tk, then as `coords` asks.
static void component_get_extents(AtkComponent* component, gint* x, gint* y, gint* width,
                                  gint* height, AtkCoordType coords) {
    *x = *y = *width = *height = 0;
    const std::string path = path_of(component);
    const std::string window = window_of(path);
    if (kind_of_object(component) == Kind::Application || !exists(window)) {
        return;
    }
    *x = number({"winfo", "rootx", window});
    *y = number({"winfo", "rooty", window});
    *width = number({"winfo", "width", window});
    *height = number({"winfo", "height", window});
    if (const auto entry = menu_entry(path)) {
        // An entry's band of its menu: from its top to the next entry's, or to the menu's border.
        const int top = number({entry->menu, "yposition", entry->index});
        const int bottom =
            entry->index < number({entry->menu, "index", "end"})
                ? number({entry->menu, "yposition", entry->index + 1})
                : *height - number({"winfo", "pixels", entry->menu,
                                    the_interp().call({entry->menu, "cget", "-borderwidth"})});
        *y += top;
        *height = std::max(0, bottom - top);
    }
    const auto [left, top] = coordinate_origin(component, coords);
    *x -= left;
    *y -= top;
}

static gboolean component_grab_focus(AtkComponent* component) {
    const std::string path = path_of(component);
    if (kind_of_object(component) == Kind::Application || !exists(window_of(path)) ||
        !reachable(path)) {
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
    iface->get_extents = ui::guarded<component_get_extents>;
    iface->grab_focus = ui::guarded<component_grab_focus>;
}

G_DEFINE_TYPE_WITH_CODE(BrisvaneAccessible, brisvane_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, component_init))

// A window of the program: a frame, whose window signals say when it is activated.
static void window_init(AtkWindowIface*) {}
BRISVANE_ACCESSIBLE_SUBTYPE(BrisvaneFrame, brisvane_frame)
G_DEFINE_TYPE_WITH_CODE(BrisvaneFrame, brisvane_frame, brisvane_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_WINDOW, window_init))

// The slider: its value, range and step; setting the value moves it.
// One of the slider's numbers: its value (`get`) or an option's (`cget -from`).
static double slider_number(AtkValue* value, const char* option = nullptr) {
    const std::string path = path_of(value);
    return the_interp().to_double(option == nullptr ? the_interp().call({path, "get"})
                                                    : the_interp().call({path, "cget", option}));
}
constexpr char FROM[] = "-from";
constexpr char TO[] = "-to";
constexpr char RESOLUTION[] = "-resolution";
// ATK's getters of one number as a GValue, left as it is when the number cannot be read.
template <const char* option = nullptr>
static void value_get(AtkValue* value, GValue* out) {
    const double number = slider_number(value, option);
    g_value_init(out, G_TYPE_DOUBLE);
    g_value_set_double(out, number);
}
static gboolean value_set_current(AtkValue* value, const GValue* in) {
    if (!G_VALUE_HOLDS_DOUBLE(in) || !std::isfinite(g_value_get_double(in))) {
        return FALSE;
    }
    run_when_idle(path_of(value), {{path_of(value), "set", g_value_get_double(in)}});
    return TRUE;
}
static void value_get_value_and_text(AtkValue* value, gdouble* current, gchar** text) {
    *current = 0;
    if (text != nullptr) {
        *text = nullptr;
    }
    const tcl::Obj shown = the_interp().call({path_of(value), "get"});
    *current = the_interp().to_double(shown);
    if (text != nullptr) {
        *text = g_strdup(shown.str().c_str());
    }
}
static AtkRange* value_get_range(AtkValue* value) {
    return atk_range_new(slider_number(value, FROM), slider_number(value, TO), nullptr);
}
static gdouble value_get_step(AtkValue* value) {
    return slider_number(value, RESOLUTION);
}
static void value_set_value(AtkValue* value, gdouble new_value) {
    if (!std::isfinite(new_value)) {
        return;
    }
    run_when_idle(path_of(value), {{path_of(value), "set", new_value}});
}
static void value_init(AtkValueIface* iface) {
    iface->get_current_value = ui::guarded<value_get<>>;
    iface->get_maximum_value = ui::guarded<value_get<TO>>;
    iface->get_minimum_value = ui::guarded<value_get<FROM>>;
    iface->get_minimum_increment = ui::guarded<value_get<RESOLUTION>>;
    iface->set_current_value = ui::guarded<value_set_current>;
    iface->get_value_and_text = ui::guarded<value_get_value_and_text>;
    iface->get_range = ui::guarded<value_get_range>;
    iface->get_increment = ui::guarded<value_get_step>;
    iface->set_value = ui::guarded<value_set_value>;
}
BRISVANE_ACCESSIBLE_SUBTYPE(BrisvaneSlider, brisvane_slider)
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
    if (!exists(window_of(path)) || !reachable(path)) {
        return FALSE;
    }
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
    iface->get_n_actions = ui::guarded<action_get_n_actions>;
    iface->get_name = ui::guarded<action_get_name>;
    iface->do_action = ui::guarded<action_do_action>;
}
BRISVANE_ACCESSIBLE_SUBTYPE(BrisvaneButton, brisvane_button)
G_DEFINE_TYPE_WITH_CODE(BrisvaneButton, brisvane_button, brisvane_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, action_init))

// A row's or a label's text, from the one text model: its characters, and the piece before, at or
// after an offset. A row also has a caret, a selection, one run of attributes and its editing; a
// label has none of these, and says where each line shows. Offsets from a reader may be anything
// a gint holds: each is taken into the text.

// The text as a reader is given it: valid UTF-8 (a row's, a password, wiped before it is freed).
static generator::Secret text_of(AtkText* text) {
    const std::string path = path_of(text);
    return kind_of_object(text) == Kind::Label
               ? external_text(the_interp().call({path, "cget", "-text"}).get())
               : row_text(path);
}
static gint clamped(long offset, long length) {
    return static_cast<gint>(std::clamp(offset, 0L, length));
}
// Tk's index of the row's character `offset`, which may be anything a gint holds.
static int toolkit_position(const std::string& path, long offset) {
    return static_cast<int>(toolkit_index(row_text(path).view(), offset));
}
// Tk's indexes of the row's characters `start` and `end`, from one reading of the row.
static std::pair<int, int> toolkit_span(const std::string& path, long start, long end) {
    const generator::Secret row = row_text(path);
    return {static_cast<int>(toolkit_index(row.view(), start)),
            static_cast<int>(toolkit_index(row.view(), end))};
}
// A copy for ATK, never nothing: "" for an empty text.
static gchar* copy_of(std::string_view text) {
    return text.empty() ? g_strdup("") : g_strndup(text.data(), text.size());
}
static gchar* text_get_text(AtkText* text, gint start, gint end) {
    const generator::Secret text_now = text_of(text);
    const std::string_view all = text_now.view();
    const glong length = characters(all);
    if (end < 0 || end > length) {
        end = static_cast<gint>(length);
    }
    start = std::clamp<gint>(start, 0, end);
    return copy_of(characters_of(all, start, end));
}
static gint text_get_character_count(AtkText* text) {
    return static_cast<gint>(characters(text_of(text).view()));
}
static gunichar text_get_character_at_offset(AtkText* text, gint offset) {
    const generator::Secret text_now = text_of(text);
    const std::string_view all = text_now.view();
    if (offset < 0 || offset >= characters(all)) {
        return 0;
    }
    return g_utf8_get_char(characters_of(all, offset, offset).data());
}
// The piece of text before, at or after (`step` -1, 0 or 1) the one at `offset`, and its bounds.
static gchar* text_piece(AtkText* text, gint offset, Boundary boundary, int step, gint* start,
                         gint* end) {
    const generator::Secret text_now = text_of(text);
    const Span piece = piece_near(CodePoints(text_now.view()), offset, boundary, step);
    *start = static_cast<gint>(piece.start);
    *end = static_cast<gint>(piece.end);
    return copy_of(characters_of(text_now.view(), piece.start, piece.end));
}
// ATK's get_text_at_offset, get_text_before_offset and get_text_after_offset.
template <int step>
static gchar* text_near_offset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start,
                               gint* end) {
    return text_piece(text, offset, piece_asked(BOUNDARIES, boundary), step, start, end);
}
static gchar* text_get_string_at_offset(AtkText* text, gint offset, AtkTextGranularity granularity,
                                        gint* start, gint* end) {
    return text_piece(text, offset, piece_asked(GRANULARITIES, granularity), 0, start, end);
}
static gint text_get_caret_offset(AtkText* text) {
    const std::string path = path_of(text);
    return static_cast<gint>(
        reader_offset(row_text(path).view(), number({path, "index", "insert"})));
}
static gint text_get_n_selections(AtkText* text) {
    return holds({path_of(text), "selection", "present"}) ? 1 : 0;
}
static gchar* text_get_selection(AtkText* text, gint index, gint* start, gint* end) {
    *start = *end = 0;
    if (index != 0 || text_get_n_selections(text) == 0) {
        return nullptr;
    }
    const std::string path = path_of(text);
    const generator::Secret row = row_text(path);
    *start = static_cast<gint>(reader_offset(row.view(), number({path, "index", "sel.first"})));
    *end = static_cast<gint>(reader_offset(row.view(), number({path, "index", "sel.last"})));
    return copy_of(characters_of(row.view(), *start, *end));
}
static gboolean text_set_caret_offset(AtkText* text, gint offset) {
    const std::string path = path_of(text);
    run_when_idle(path, {{path, "icursor", toolkit_position(path, offset)}});
    return TRUE;
}
static gboolean text_set_selection(AtkText* text, gint index, gint start, gint end) {
    if (index != 0) {
        return FALSE;
    }
    const std::string path = path_of(text);
    const auto [from, to] = toolkit_span(path, start, end);
    run_when_idle(path, {{path, "selection", "range", from, to}});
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
// Where the row's character `offset` is: Tk's box of it. An offset outside the row is taken to
// its nearest end, as toolkit_index takes it.
static AtkTextRectangle character_box(AtkText* text, long offset, AtkCoordType coords) {
    const std::string path = path_of(text);
    if (!exists(path)) {
        return {0, 0, 0, 0};
    }
    const auto box =
        the_interp().to_list(the_interp().call({path, "bbox", toolkit_position(path, offset)}));
    if (box.size() != 4) {
        return {0, 0, 0, 0};
    }
    const auto [left, top] = coordinate_origin(text, coords);
    return {number({"winfo", "rootx", path}) + the_interp().to_int(box[0]) - left,
            number({"winfo", "rooty", path}) + the_interp().to_int(box[1]) - top,
            the_interp().to_int(box[2]), the_interp().to_int(box[3])};
}
// Where characters `start` up to `end` are: from the first's box to the last's. Without it, ATK
// would ask for each character in turn, up to any end a reader names.
static void text_get_range_extents(AtkText* text, gint start, gint end, AtkCoordType coords,
                                   AtkTextRectangle* rectangle) {
    *rectangle = character_box(text, start, coords);
    // A one-character range, as character extents ask for, is that character's box alone.
    if (long{end} - 1 != start) {
        const AtkTextRectangle last = character_box(text, long{end} - 1, coords);
        rectangle->width = std::max(0, last.x + last.width - rectangle->x);
    }
}
// The character at a point, or -1 outside the row: Tk's index at that place across the row.
static gint text_get_offset_at_point(AtkText* text, gint x, gint y, AtkCoordType coords) {
    const std::string path = path_of(text);
    if (!exists(path)) {
        return -1;
    }
    const auto [left, top] = coordinate_origin(text, coords);
    // In long: a reader may name any point, from -2^31 on.
    const long across = long{x} + left - number({"winfo", "rootx", path});
    const long down = long{y} + top - number({"winfo", "rooty", path});
    if (across < 0 || down < 0 || across >= number({"winfo", "width", path}) ||
        down >= number({"winfo", "height", path})) {
        return -1;
    }
    const generator::Secret row = row_text(path);
    std::string place = "@";
    place += std::to_string(across);
    const long index = number({path, "index", place});
    const long offset = reader_offset(row.view(), index);
    // Past the last character, Tk gives the end.
    return offset < characters(row.view()) ? static_cast<gint>(offset) : -1;
}
// One run of attributes over the whole text: it is editable.
static AtkAttributeSet* text_get_run_attributes(AtkText* text, gint, gint* start, gint* end) {
    *start = *end = 0;
    *end = text_get_character_count(text);
    return with_attribute(nullptr, atk_text_attribute_get_name(ATK_TEXT_ATTR_EDITABLE), "true");
}
// Where the characters from `start` to `end` (on one line) of a label show on the screen: Tk
// stacks the lines in the middle of the label, each centred across it, in the label's font.
static void label_get_range_extents(AtkText* text, gint start, gint end, AtkCoordType coords,
                                    AtkTextRectangle* rectangle) {
    *rectangle = {0, 0, 0, 0};
    const std::string path = path_of(text);
    if (!exists(path)) {
        return;
    }
    const generator::Secret text_now = text_of(text);
    const std::string_view all = text_now.view();
    start = std::clamp<gint>(start, 0, static_cast<gint>(characters(all)));
    const std::vector<Line> lines = lines_of(CodePoints(all));
    // The lines cover every place of the text, `start` among them.
    const auto at =
        std::ranges::find_if(lines, [&](const Line& line) { return start <= line.end(); });
    std::string font = call({path, "cget", "-font"});
    if (font.empty()) {
        font = "TkDefaultFont";
    }
    const auto width_of = [&](long from, long to) {
        return number({"font", "measure", font, characters_of(all, from, to)});
    };
    const int line_height = number({"font", "metrics", font, "-linespace"});
    const int height = number({"winfo", "height", path});
    const int width = number({"winfo", "width", path});
    const int line = static_cast<int>(at - lines.begin());
    const int left = std::max(0, (width - width_of(at->start, at->end())) / 2);
    end = std::clamp<gint>(end, start, static_cast<gint>(at->end()));
    rectangle->x = number({"winfo", "rootx", path}) + left + width_of(at->start, start);
    rectangle->y = number({"winfo", "rooty", path}) +
                   std::max(0, (height - line_height * static_cast<int>(lines.size())) / 2) +
                   line * line_height;
    rectangle->width = width_of(start, end);
    rectangle->height = line_height;
    const auto [left_edge, top_edge] = coordinate_origin(text, coords);
    rectangle->x -= left_edge;
    rectangle->y -= top_edge;
}
// ATK's get_character_extents, for a row or a label: the extents of the one character's range.
template <auto range_extents>
static void character_extents(AtkText* text, gint offset, gint* x, gint* y, gint* width,
                              gint* height, AtkCoordType coords) {
    *x = *y = *width = *height = 0;
    AtkTextRectangle rectangle;
    range_extents(text, offset, offset < G_MAXINT ? offset + 1 : offset, coords, &rectangle);
    *x = rectangle.x;
    *y = rectangle.y;
    *width = rectangle.width;
    *height = rectangle.height;
}
// The character at a point, or -1 where the label shows none: the one whose place holds it.
static gint label_get_offset_at_point(AtkText* text, gint x, gint y, AtkCoordType coords) {
    const auto count = static_cast<gint>(characters(text_of(text).view()));
    for (gint offset = 0; offset < count; ++offset) {
        AtkTextRectangle box;
        label_get_range_extents(text, offset, offset + 1, coords, &box);
        if (x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height) {
            return offset;
        }
    }
    return -1;
}
// A label has no caret (libatk's answer without one is -1) and no selection.
static gint label_get_none(AtkText*) {
    return 0;
}
// What rows and labels answer alike.
static void text_model_init(AtkTextIface* iface) {
    iface->get_text = ui::guarded<text_get_text>;
    iface->get_character_count = ui::guarded<text_get_character_count>;
    iface->get_character_at_offset = ui::guarded<text_get_character_at_offset>;
    iface->get_text_at_offset = ui::guarded<text_near_offset<0>>;
    iface->get_text_before_offset = ui::guarded<text_near_offset<-1>>;
    iface->get_text_after_offset = ui::guarded<text_near_offset<1>>;
    iface->get_string_at_offset = ui::guarded<text_get_string_at_offset>;
    iface->get_bounded_ranges = ui::guarded<bounded_ranges>;
}
static void text_init(AtkTextIface* iface) {
    text_model_init(iface);
    iface->get_caret_offset = ui::guarded<text_get_caret_offset>;
    iface->get_n_selections = ui::guarded<text_get_n_selections>;
    iface->get_selection = ui::guarded<text_get_selection>;
    iface->set_caret_offset = ui::guarded<text_set_caret_offset>;
    iface->set_selection = ui::guarded<text_set_selection>;
    iface->add_selection = ui::guarded<text_add_selection>;
    iface->remove_selection = ui::guarded<text_remove_selection>;
    iface->get_run_attributes = ui::guarded<text_get_run_attributes>;
    iface->get_character_extents = ui::guarded<character_extents<text_get_range_extents>>;
    iface->get_range_extents = ui::guarded<text_get_range_extents>;
    iface->get_offset_at_point = ui::guarded<text_get_offset_at_point>;
}
static void label_text_init(AtkTextIface* iface) {
    text_model_init(iface);
    iface->get_caret_offset = ui::guarded<label_get_none>;
    iface->get_n_selections = ui::guarded<label_get_none>;
    iface->get_character_extents = ui::guarded<character_extents<label_get_range_extents>>;
    iface->get_range_extents = ui::guarded<label_get_range_extents>;
    iface->get_offset_at_point = ui::guarded<label_get_offset_at_point>;
}
BRISVANE_ACCESSIBLE_SUBTYPE(BrisvaneLabel, brisvane_label)
G_DEFINE_TYPE_WITH_CODE(BrisvaneLabel, brisvane_label, brisvane_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, label_text_init))

// An entry's text changed as typing and the context menu would change it; the text a reader
// gives is one word of the command, never script.
static std::string given_text(const gchar* text, gint length) {
    if (text == nullptr || !g_utf8_validate(text, -1, nullptr)) {
        return {};
    }
    const glong characters = g_utf8_strlen(text, -1);
    const gchar* end = g_utf8_offset_to_pointer(
        text, length < 0 ? characters : std::min<glong>(length, characters));
    return std::string(text, static_cast<std::size_t>(end - text));
}
// Whether an entry holding `characters` may hold them, by the program's bound.
static bool within_limit(long characters) {
    return the_description().entry_limit == 0 || characters <= the_description().entry_limit;
}
static void editable_set_text_contents(AtkEditableText* text, const gchar* contents) {
    const std::string path = path_of(text);
    const std::string given = given_text(contents, -1);
    if (!within_limit(characters(given))) {
        run_when_idle(path, {{"bell", "-displayof", path}});
        return;
    }
    run_when_idle(path, {{path, "delete", 0, "end"}, {path, "insert", 0, internal_text(given)}});
}
static void editable_insert_text(AtkEditableText* text, const gchar* string, gint length,
                                 gint* position) {
    const std::string path = path_of(text);
    const std::string inserted = given_text(string, length);
    const generator::Secret row = row_text(path);
    const gint at = clamped(*position, characters(row.view()));
    if (!within_limit(characters(row.view()) + characters(inserted))) {
        run_when_idle(path, {{"bell", "-displayof", path}});
        return;
    }
    run_when_idle(path, {{path, "insert", static_cast<int>(toolkit_index(row.view(), at)),
                          internal_text(inserted)}});
    // Where the inserted text ends, which a row can hold: never past what a gint holds.
    *position = clamped(at + g_utf8_strlen(inserted.c_str(), -1), std::numeric_limits<gint>::max());
}
static void editable_delete_text(AtkEditableText* text, gint start, gint end) {
    const std::string path = path_of(text);
    const auto [from, to] = toolkit_span(path, start, end);
    run_when_idle(path, {{path, "delete", from, to}});
}
// Cut, copy and paste go through the program's own clipboard bindings, as the menu's do: cut and
// copy select the characters, then send `clipboard_event`.
constexpr char CUT[] = "<<Cut>>";
constexpr char COPY[] = "<<Copy>>";
template <const char* clipboard_event>
static void editable_select_then(AtkEditableText* text, gint start, gint end) {
    const std::string path = path_of(text);
    const auto [from, to] = toolkit_span(path, start, end);
    run_when_idle(path, {{path, "selection", "range", from, to},
                         {"event", "generate", path, clipboard_event}});
}
static void editable_paste_text(AtkEditableText* text, gint position) {
    const std::string path = path_of(text);
    run_when_idle(path, {{path, "icursor", toolkit_position(path, position)},
                         {"event", "generate", path, "<<Paste>>"}});
}
static void editable_text_init(AtkEditableTextIface* iface) {
    iface->set_text_contents = ui::guarded<editable_set_text_contents>;
    iface->insert_text = ui::guarded<editable_insert_text>;
    iface->delete_text = ui::guarded<editable_delete_text>;
    iface->cut_text = ui::guarded<editable_select_then<CUT>>;
    iface->copy_text = ui::guarded<editable_select_then<COPY>>;
    iface->paste_text = ui::guarded<editable_paste_text>;
}
BRISVANE_ACCESSIBLE_SUBTYPE(BrisvaneEntry, brisvane_entry)
G_DEFINE_TYPE_WITH_CODE(BrisvaneEntry, brisvane_entry, brisvane_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, text_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_EDITABLE_TEXT, editable_text_init))

}  // namespace

Kind kind_of_object(gpointer object) {
    return static_cast<Kind>(self(object)->kind);
}

AtkObject* application() {
    return object_for("", Kind::Application);
}

AtkObject* find_object(const std::string& path) {
    const auto& objects = running().objects.by_path;
    const auto found = objects.find(path);
    return found == objects.end() ? nullptr : found->second;
}

void forget_object(const std::string& path) {
    // The window's own object, and a menu's entries, whose paths are the menu's, '#' and more.
    auto& objects = running().objects.by_path;
    const auto first = objects.lower_bound(path);
    auto last = first;
    while (last != objects.end() && (last->first == path || last->first.starts_with(path + "#"))) {
        ++last;
    }
    std::vector<AtkObject*> gone;
    for (auto at = first; at != last; ++at) {
        gone.push_back(at->second);
        self(at->second)->defunct = TRUE;
    }
    objects.erase(first, last);
    for (AtkObject* object : gone) {
        atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
        g_object_unref(object);
    }
}

Objects::~Objects() {
    for (const auto& [path, object] : by_path) {
        self(object)->defunct = TRUE;
        g_object_unref(object);
    }
}

AtkObject* object_for(const std::string& path, Kind kind) {
    const std::string key = kind == Kind::Application ? "" : path;
    auto& objects = running().objects.by_path;
    if (const auto found = objects.find(key); found != objects.end()) {
        return found->second;
    }
    const GType type = kind == Kind::Slider                             ? brisvane_slider_get_type()
                       : kind == Kind::Button || kind == Kind::MenuItem ? brisvane_button_get_type()
                       : kind == Kind::Entry                            ? brisvane_entry_get_type()
                       : kind == Kind::Label                            ? brisvane_label_get_type()
                       : kind == Kind::Frame || kind == Kind::Alert
                           ? brisvane_frame_get_type()
                           : brisvane_accessible_get_type();
    auto* object = static_cast<BrisvaneAccessible*>(g_object_new(type, nullptr));
    object->path = g_strdup(path.c_str());
    object->kind = static_cast<int>(kind);
    atk_object_initialize(ATK_OBJECT(object), nullptr);
    objects[key] = ATK_OBJECT(object);
    watch_window(key);
    return ATK_OBJECT(object);
}

}  // namespace accessible

// atk-bridge answers Text.GetStringAtOffset through this function, and when it answers nothing
// the bridge falls back on older calls that end the program with an assertion for a granularity
// they do not know. libatk's own answers nothing for any negative offset, whatever the object
// does; this one, which the bridge finds first since it is loaded as this module's dependency,
// never does. A negative offset has no piece: "" from -1 to -1, as libatk's bounds say.
extern "C" gchar* atk_text_get_string_at_offset(AtkText* text, gint offset,
                                                AtkTextGranularity granularity, gint* start_offset,
                                                gint* end_offset) {
    gint start = -1;
    gint end = -1;
    gchar* piece = nullptr;
    if (offset >= 0 && ATK_IS_TEXT(text) && ATK_TEXT_GET_IFACE(text)->get_string_at_offset) {
        piece =
            ATK_TEXT_GET_IFACE(text)->get_string_at_offset(text, offset, granularity, &start, &end);
    }
    if (start_offset != nullptr) {
        *start_offset = start;
    }
    if (end_offset != nullptr) {
        *end_offset = end;
    }
    return piece != nullptr ? piece : g_strdup("");
}
