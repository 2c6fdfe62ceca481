// Keys for the screen reader: every key the program receives goes to atk-bridge's listeners
// before Tk sees it, so that the reader echoes typing and keeps its own commands.

#include "accessibility/module/keys.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <glib.h>
#include <tk.h>

#include <algorithm>
#include <cstring>

#include "accessibility/module/state.hpp"
#include "tcl/c_callback.hpp"

namespace accessible {
namespace {

guint add_key_event_listener(AtkKeySnoopFunc function, gpointer data) {
    KeyListeners& keys = running().keys;
    keys.listeners.push_back({++keys.last_id, function, data});
    return keys.last_id;
}

void remove_key_event_listener(guint id) {
    std::erase_if(running().keys.listeners,
                  [id](const KeyListeners::Listener& listener) { return listener.id == id; });
}

// The character a keysym stands for: Latin-1 keysyms are their own code points, and Unicode
// keysyms carry theirs above 0x1000000. 0 for any other.
gunichar character_of(KeySym keysym) {
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff)) {
        return static_cast<gunichar>(keysym);
    }
    if (keysym >= 0x1000100 && keysym <= 0x110ffff) {
        return static_cast<gunichar>(keysym - 0x1000000);
    }
    return 0;
}

// The name GTK gives a key where Xlib's first name for its keysym is another: the names a
// screen reader knows and echoes ("Page_Up", not "Prior"). Media and other vendor keys lose
// Xlib's "XF86" prefix in GTK's names too.
const char* key_name(KeySym keysym) {
    struct GtkName {
        KeySym keysym;
        const char* name;
    };
    static constexpr GtkName GTK_NAMES[] = {
        {0xff55, "Page_Up"},
        {0xff56, "Page_Down"},
        {0xff9a, "KP_Page_Up"},
        {0xff23, "Henkan"},
        {0xff7e, "Arabic_switch"},
        {0xfe53, "dead_perispomeni"},
        {0xff3c, "Hangul_SingleCandidate"},
        {0xff3d, "Hangul_MultipleCandidate"},
        {0xff3e, "Hangul_PreviousCandidate"},
    };
    if (const auto* known = std::ranges::find(GTK_NAMES, keysym, &GtkName::keysym);
        known != std::end(GTK_NAMES)) {
        return known->name;
    }
    const char* name = XKeysymToString(keysym);
    constexpr std::string_view VENDOR = "XF86";
    if (name != nullptr && (keysym & 0xffff0000) == 0x10080000 &&
        std::string_view(name).starts_with(VENDOR)) {
        return name + VENDOR.size();
    }
    return name != nullptr ? name : "";
}

// Every key the program receives goes to the listeners before Tk sees it, as a toolkit's key
// snooper does; a key a listener takes (a command of the screen reader's own) stops there.
int on_x_event(ClientData, XEvent* event) {
    const std::vector<KeyListeners::Listener>& now = running().keys.listeners;
    if ((event->type != KeyPress && event->type != KeyRelease) || now.empty()) {
        return 0;
    }
    char typed[16] = {};
    KeySym keysym = NoSymbol;
    const int length = XLookupString(&event->xkey, typed, sizeof typed - 1, &keysym, nullptr);
    KeyText text = key_text(keysym, std::string_view(typed, static_cast<std::size_t>(length)));
    explicit_bzero(typed, sizeof typed);  // it may be a character of a password
    AtkKeyEventStruct key{};
    key.type = event->type == KeyPress ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
    key.state = event->xkey.state;
    key.keyval = static_cast<guint>(keysym);
    key.length = text.length;
    key.string = text.bytes;
    key.keycode = static_cast<guint16>(event->xkey.keycode);
    key.timestamp = static_cast<guint32>(event->xkey.time);
    bool taken = false;
    const std::vector<KeyListeners::Listener> listeners = now;  // one may leave while it is called
    for (const KeyListeners::Listener& listener : listeners) {
        taken = listener.function(&key, listener.data) != 0 || taken;
    }
    explicit_bzero(text.bytes, sizeof text.bytes);
    return taken ? 1 : 0;
}

}  // namespace

KeyText key_text(unsigned long keysym, std::string_view typed) {
    KeyText text;
    gunichar character = character_of(keysym);
    if (character == 0 && !typed.empty()) {
        // A keysym of another legacy set: what Xlib typed, in the locale's encoding.
        gsize written = 0;
        if (gchar* converted = g_locale_to_utf8(typed.data(), static_cast<gssize>(typed.size()),
                                                nullptr, &written, nullptr)) {
            if (g_utf8_strlen(converted, static_cast<gssize>(written)) == 1) {
                character = g_utf8_get_char(converted);
            }
            explicit_bzero(converted, written);
            g_free(converted);
        }
    }
    // The character when it shows (with Control too: Ctrl+C is "c", not the control character
    // Xlib makes of it), else the key's name as GTK names it, as GTK passes keys to readers.
    if (character != 0 && g_unichar_isgraph(character)) {
        text.length = g_unichar_to_utf8(character, text.bytes);
    } else {
        std::strncpy(text.bytes, key_name(keysym), sizeof text.bytes - 1);
        text.length = static_cast<int>(std::strlen(text.bytes));
    }
    return text;
}

void pass_keys_to_listeners(AtkUtilClass* util) {
    util->add_key_event_listener = ui::guarded<add_key_event_listener>;
    util->remove_key_event_listener = ui::guarded<remove_key_event_listener>;
    Tk_CreateGenericHandler(ui::guarded<on_x_event>, nullptr);
    running().keys.handling = true;
}

KeyListeners::~KeyListeners() {
    if (handling) {
        Tk_DeleteGenericHandler(ui::guarded<on_x_event>, nullptr);
    }
}

}  // namespace accessible
