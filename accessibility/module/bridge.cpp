// The accessibility module, loaded only when the desktop asks for accessibility: it runs GLib's
// main context inside Tcl's event loop, gives ATK the program's windows as accessible objects,
// tells the reader what changes through Tk's own bindings, and starts atk-bridge, which puts it
// all on the AT-SPI bus for screen readers.

#include <atk-bridge.h>
#include <atk/atk.h>
#include <atspi/atspi.h>
#include <dbus/dbus.h>
#include <tcl.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "accessibility/module/announcement.hpp"
#include "accessibility/module/bridge.h"
#include "accessibility/module/child_lists.hpp"
#include "accessibility/module/glib_loop.hpp"
#include "accessibility/module/keys.hpp"
#include "accessibility/module/objects.hpp"
#include "accessibility/module/requests.hpp"
#include "accessibility/module/state.hpp"
#include "accessibility/module/text_pieces.hpp"
#include "accessibility/module/widgets.hpp"
#include "tcl/c_callback.hpp"

using namespace accessible;

namespace {

Told& told() {
    return running().told;
}

void announce_focus(AtkObject* object) {
    atk_object_notify_state_change(object, ATK_STATE_FOCUSED, TRUE);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    atk_focus_tracker_notify(object);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

// A reader drops the window events of a program that the accessibility registry does not know
// yet, and atk-bridge registers the program only once GLib's loop has run: the window that first
// takes the focus is told as active again, now and then for some seconds, until the reader has
// heard it, each time with the widget it opened with focused, so that a reader hears the window
// before its widget. (A reader ignores the activation of the window that is active already, and
// the focus of what it has as the focus already.) Once the focus moves on from that widget, or
// another window of the program shows, a reader that still had not heard the window hears it
// with what has the focus; told again then, it would take the focus back to the window's first
// widget without a word, and stay silent when the focus came there.
constexpr guint REPEAT_ACTIVATION_MS = 250;
constexpr gint64 REPEAT_ACTIVATION_FOR_US = 10 * G_USEC_PER_SEC;

// A window is told as active with its state, which a reader may have kept from before.
void tell_active(AtkObject* frame, bool active) {
    atk_object_notify_state_change(frame, ATK_STATE_ACTIVE, active);
    g_signal_emit_by_name(frame, active ? "activate" : "deactivate");
}

gboolean repeat_activation(gpointer) {
    Told& now = told();
    if (!now.moved_on && now.active_frame != nullptr) {
        tell_active(now.active_frame, true);
        if (!now.first_focus.empty() && exists(now.first_focus)) {
            announce_focus(object_for(now.first_focus, kind_of(now.first_focus)));
        }
    }
    if (!now.moved_on && g_get_monotonic_time() - now.first_activation < REPEAT_ACTIVATION_FOR_US) {
        return G_SOURCE_CONTINUE;
    }
    now.repeating = 0;
    return G_SOURCE_REMOVE;
}

// A widget took the focus. The window the focus is in is the active one, unless that is the
// context menu; a reader hears when that changes, then which widget has the focus.
void on_focus(const std::string& path) {
    Told& now = told();
    const std::string top = call({"winfo", "toplevel", path});
    const Kind top_kind = kind_of(top);
    AtkObject* frame = top_kind == Kind::Frame || top_kind == Kind::Alert
                           ? object_for(top, top_kind)
                           : now.active_frame;
    if (frame != now.active_frame) {
        if (now.active_frame != nullptr) {
            tell_active(now.active_frame, false);
        }
        now.active_frame = frame;
        tell_active(frame, true);
        if (now.first_activation == 0) {
            now.first_activation = g_get_monotonic_time();
            now.repeating =
                g_timeout_add(REPEAT_ACTIVATION_MS, ui::guarded<repeat_activation>, nullptr);
        }
    }
    const Kind kind = kind_of(path);
    if (kind == Kind::Slider) {
        now.sliders[path] = call({path, "get"});  // the reader hears it with the focus
    }
    const bool tells_focus = kind == Kind::Slider || kind == Kind::Button || kind == Kind::Entry ||
                             kind == Kind::Menu || kind == Kind::Label;
    // Tk tells the windows between the toplevel and the widget of the focus too, before it.
    if (path != top) {
        if (now.first_focus.empty() && tells_focus && !now.moved_on) {
            now.first_focus = path;
            // Told again right before the widget: the reader may have come to know the program
            // only between Tk's focus on the window and on its widget, and dropped the first.
            tell_active(frame, true);
        }
        now.moved_on = now.moved_on || (!now.first_focus.empty() && path != now.first_focus);
    }
    if (tells_focus) {
        announce_focus(object_for(path, kind));
    }
}

// Emits `signal` for the `length` characters of `text` from `start`, if there are any; the piece
// of a password is wiped once it is sent.
void emit_text_signal(AtkObject* row, const char* signal, std::string_view text, glong start,
                      glong length) {
    if (length <= 0) {
        return;
    }
    const std::string_view part = characters_of(text, start, start + length);
    gchar* piece = g_strndup(part.data(), part.size());
    g_signal_emit_by_name(row, signal, static_cast<gint>(start), static_cast<gint>(length), piece);
    explicit_bzero(piece, part.size());
    g_free(piece);
}

// After anything that may have changed a row or the slider (a key let go, a button let go, a
// drag, a cut or paste, a reader's request): what changed, told as events.
void announce_changes(const std::string& path) {
    const Kind kind = kind_of(path);
    if (kind == Kind::Entry) {
        AtkObject* row = object_for(path, kind);
        Told::Row& heard = told().rows[path];
        generator::Secret now = row_text(path);
        if (now.view() != heard.text.view()) {
            // One deletion and one insertion, around what the two texts share at their start and
            // end, in the signals that carry the text itself: the row has changed already, so a
            // reader could not ask it any more what was deleted.
            const Change change =
                change_between(CodePoints(heard.text.view()), CodePoints(now.view()));
            emit_text_signal(row, "text-remove", heard.text.view(), change.start, change.removed);
            emit_text_signal(row, "text-insert", now.view(), change.start, change.inserted);
            heard.text = std::move(now);
        }
        const auto caret =
            static_cast<gint>(reader_offset(heard.text.view(), number({path, "index", "insert"})));
        g_signal_emit_by_name(row, "text-caret-moved", caret);
        const std::string selection =
            holds({path, "selection", "present"})
                ? call({path, "index", "sel.first"}) + " " + call({path, "index", "sel.last"})
                : "";
        if (selection != heard.selection) {
            heard.selection = selection;
            g_signal_emit_by_name(row, "text-selection-changed");
        }
    } else if (kind == Kind::Slider) {
        // Only a change: the Tab let go on the slider it brought the focus to changes nothing.
        std::string value = call({path, "get"});
        if (std::string& heard = told().sliders[path]; heard != value) {
            heard = std::move(value);
            g_object_notify(G_OBJECT(object_for(path, kind)), "accessible-value");
        }
    }
}

// A row showed: the first time, it is new, and a reader hears its name (never its text: the
// focus stays where it was). (The packer unmaps a row that finds no room, as when the window is
// made smaller, and maps it again later; that row is not new.)
void on_row_mapped(const std::string& path) {
    if (told().rows.contains(path)) {
        return;
    }
    widget_came(path);
    told().rows[path].text = row_text(path);
    const std::string top = call({"winfo", "toplevel", path});
    AtkObject* frame = object_for(top, kind_of(top));
    AtkObject* row = object_for(path, Kind::Entry);
    g_signal_emit_by_name(frame, "children-changed::add", atk_object_get_index_in_parent(row), row);
    announce(frame, name_of(path, Kind::Entry));
}

// The context menu's active entry changed, by key or by pointer.
void on_menu_select(const std::string& menu) {
    const std::optional<int> active = tcl::int_if_any(the_interp().call({menu, "index", "active"}));
    // Before the menu shows, its entry is told when it does.
    if (active && holds({"winfo", "viewable", menu})) {
        announce_focus(object_for(entry_path(menu, *active), Kind::MenuItem));
    }
}

// A window of the program appeared: an About window, the message box, or the context menu. A
// menu opened with an entry active (by keyboard) says which.
void on_window_mapped(const std::string& path) {
    told().moved_on = told().moved_on || told().first_activation != 0;
    const Kind kind = kind_of(path);
    toplevel_shown({path, kind});
    AtkObject* window = object_for(path, kind);
    g_signal_emit_by_name(application(), "children-changed::add",
                          atk_object_get_index_in_parent(window), window);
    // Its widgets show once the packer has placed them, when Tk is next idle.
    call({"after", "idle", tcl::Obj::list({"::brisvane::accessible_event", "shown", path})});
    if (kind == Kind::Menu) {
        on_menu_select(path);
    }
}

// A window's widgets show: a reader that asked about them before they did hears that they show
// now.
void on_window_shown(const std::string& path) {
    if (!exists(path)) {
        return;
    }
    for (const Child& child : children_of(path, kind_of(path))) {
        if (holds({"winfo", "viewable", window_of(child.path)})) {
            AtkObject* object = object_for(child.path, child.kind);
            atk_object_notify_state_change(object, ATK_STATE_VISIBLE, TRUE);
            atk_object_notify_state_change(object, ATK_STATE_SHOWING, TRUE);
        }
    }
}

// The context menu closed; it stays in Tk for the next time, but leaves the reader's tree.
void on_menu_closed(const std::string& menu) {
    toplevel_left(menu);
    if (AtkObject* object = find_object(menu)) {
        g_signal_emit_by_name(application(), "children-changed::remove", -1, object);
    }
}

void on_gone(const std::string& path) {
    toplevel_left(path);
    widget_gone(path);
    AtkObject* object = find_object(path);
    if (object == nullptr) {
        return;
    }
    if (object == told().active_frame) {
        told().active_frame = nullptr;
    }
    const Kind kind = kind_of_object(object);
    if (kind == Kind::Frame || kind == Kind::Alert) {
        g_signal_emit_by_name(application(), "children-changed::remove", -1, object);
    }
    forget_object(path);
    told().rows.erase(path);
}

// What each event the bindings name is handled by.
struct EventHandler {
    std::string_view event;
    void (*handle)(const std::string& path);
};
constexpr EventHandler EVENT_HANDLERS[] = {
    {"focus", on_focus},
    {"changed", announce_changes},
    {"row", on_row_mapped},
    {"window", on_window_mapped},
    {"shown", on_window_shown},
    {"menu-select", on_menu_select},
    {"menu-closed", on_menu_closed},
};

// Called from Tcl as `::brisvane::accessible_event what path`, by the bindings made at start.
void on_event(std::span<const tcl::Obj> arguments) {
    tcl::expect_arguments(arguments, 2, "accessible_event takes what happened and the window");
    const std::string event = arguments[0].str();
    const auto handler = std::ranges::find(EVENT_HANDLERS, event, &EventHandler::event);
    if (handler == std::end(EVENT_HANDLERS)) {
        throw std::invalid_argument("accessible_event: no such event: " + event);
    }
    handler->handle(arguments[1].str());
}

// Binds `event` on `tag` (a class, or `all`) to the module's command with `what` and the window.
void bind(const std::string& tag, const char* event, const char* what) {
    the_interp().call(
        {"bind", tag, event, tcl::Obj::list({"::brisvane::accessible_event", what, "%W"})});
}

// The events bound on the classes the program's description gives each kind.
struct ClassBinding {
    Kind kind;
    const char* event;
    const char* what;
};
constexpr ClassBinding CLASS_BINDINGS[] = {
    {Kind::Entry, "<Map>", "row"},          {Kind::Frame, "<Map>", "window"},
    {Kind::Alert, "<Map>", "window"},       {Kind::Menu, "<Map>", "window"},
    {Kind::Menu, "<Unmap>", "menu-closed"}, {Kind::Menu, "<<MenuSelect>>", "menu-select"},
};

// What the module hears of, each bound to one of on_event's events: on every window, and on the
// classes the program's description gives a role.
void bind_events() {
    // After the class bindings have made their change: keys, the pointer, cut and paste.
    for (const char* change : {"<KeyRelease>", "<ButtonRelease>", "<B1-Motion>", "<<Cut>>",
                               "<<Paste>>", "<<PasteSelection>>", "<<Clear>>"}) {
        bind("all", change, "changed");
    }
    bind("all", "<FocusIn>", "focus");
    for (const ClassKind& known : the_description().kinds) {
        for (const ClassBinding& binding : CLASS_BINDINGS) {
            if (binding.kind == known.kind) {
                bind(known.window_class, binding.event, binding.what);
            }
        }
    }
}

// Sends `reply`, made for a request, and lets it go; a reply that could not be made is none.
void send(DBusConnection* bus, DBusMessage* reply) {
    if (reply != nullptr) {
        dbus_connection_send(bus, reply, nullptr);
        dbus_message_unref(reply);
    }
}

// Refuses a reader's Socket.Embedded, which tells an object that another process embedded it.
// The program embeds nothing and is embedded in nothing, and atk-bridge takes the call on any of
// its objects: it then answers where that object (and every object of its type) is on the screen
// by asking the caller, or, for an object it was not told of, aborts the program (at-spi2-core
// 2.56).
bool refused_embedding(DBusConnection* bus, DBusMessage* message) {
    if (!dbus_message_is_method_call(message, "org.a11y.atspi.Socket", "Embedded")) {
        return false;
    }
    send(bus, dbus_message_new_error(message, DBUS_ERROR_ACCESS_DENIED,
                                     "nothing of this program can be embedded"));
    return true;
}

// Answers a reader's Text.GetRangeExtents of an empty or reversed range, or of one from before
// the text's start, with an empty rectangle at 0, 0: libatk checks such a range only to print a
// critical warning, which ends the program where G_DEBUG=fatal-criticals is set, as some desktops
// and test rigs do. A call whose arguments are not (iiu) is left to atk-bridge, which refuses it.
bool answered_no_range(DBusConnection* bus, DBusMessage* message) {
    dbus_int32_t start = 0;
    dbus_int32_t end = 0;
    dbus_uint32_t coordinates = 0;
    if (!dbus_message_is_method_call(message, "org.a11y.atspi.Text", "GetRangeExtents") ||
        !dbus_message_get_args(message, nullptr, DBUS_TYPE_INT32, &start, DBUS_TYPE_INT32, &end,
                               DBUS_TYPE_UINT32, &coordinates, DBUS_TYPE_INVALID) ||
        (start >= 0 && start < end)) {
        return false;
    }
    DBusMessage* reply = dbus_message_new_method_return(message);
    const dbus_int32_t zero = 0;
    if (reply != nullptr &&
        !dbus_message_append_args(reply, DBUS_TYPE_INT32, &zero, DBUS_TYPE_INT32, &zero,
                                  DBUS_TYPE_INT32, &zero, DBUS_TYPE_INT32, &zero,
                                  DBUS_TYPE_INVALID)) {
        dbus_message_unref(reply);
        reply = nullptr;
    }
    send(bus, reply);
    return true;
}

// Sees each request on the accessibility bus before atk-bridge does, for the two above.
DBusHandlerResult screen_request(DBusConnection* bus, DBusMessage* message, void*) {
    return refused_embedding(bus, message) || answered_no_range(bus, message)
               ? DBUS_HANDLER_RESULT_HANDLED
               : DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

// Puts that filter on atk-bridge's connection to the accessibility bus, which is libatspi's.
bool screen_requests_on_the_bus() {
    DBusConnection* bus = atspi_get_a11y_bus();
    return bus != nullptr && dbus_connection_add_filter(bus, screen_request, nullptr, nullptr);
}

void end_module(ClientData module, Tcl_Interp*) {
    const std::unique_ptr<ModuleState> ended(static_cast<ModuleState*>(module));
}

int start(Tcl_Interp* interp, const char* bus_address, const Description* description) {
    // atk-bridge takes the accessibility bus from AT_SPI_BUS_ADDRESS before anything else; with
    // it set, it never reads the root window's AT_SPI_BUS property, which any client of the
    // display may write, nor asks the session bus again without a time limit.
    if (!g_setenv("AT_SPI_BUS_ADDRESS", bus_address, TRUE)) {
        return 0;
    }
    auto module = std::make_unique<ModuleState>(tcl::InterpRef(interp), *description);
    AtkUtilClass* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = ui::guarded<application>;
    util->get_toolkit_name = []() -> const gchar* { return "Tk"; };
    util->get_toolkit_version = []() -> const gchar* { return TCL_PATCH_LEVEL; };
    pass_keys_to_listeners(util);
    run_glib_inside_tcl();
    module->after_request = announce_changes;

    tcl::Command::for_the_interpreter(module->interp, "::brisvane::accessible_event", on_event);
    bind_events();
    module->watched.told_of_end = on_gone;
    // The module ends with the interpreter, whose windows it speaks for.
    Tcl_CallWhenDeleted(interp, end_module, module.release());
    return atk_bridge_adaptor_init(nullptr, nullptr) == 0 && screen_requests_on_the_bus() ? 1 : 0;
}

}  // namespace

extern "C" int brisvane_accessibility_start(Tcl_Interp* interp, const char* bus_address,
                                            const accessible::DescriptionStamp* stamp,
                                            const accessible::Description* description) {
    if (stamp == nullptr || !(*stamp == accessible::DESCRIPTION_STAMP)) {
        return 0;
    }
    // A failure to bind is told in one line, and the program goes on without a reader.
    return ui::guarded<start>(interp, bus_address, description);
}
