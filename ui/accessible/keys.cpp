// Keys for the screen reader: every key the program receives goes to atk-bridge's listeners
// before Tk sees it, so that the reader echoes typing and keeps its own commands.

#include "ui/accessible/keys.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <tk.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ui/c_callback.hpp"

namespace accessible {
namespace {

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

}  // namespace

void pass_keys_to_listeners(AtkUtilClass* util) {
    util->add_key_event_listener = ui::guarded<add_key_event_listener>;
    util->remove_key_event_listener = ui::guarded<remove_key_event_listener>;
    Tk_CreateGenericHandler(ui::guarded<on_x_event>, nullptr);
}

}  // namespace accessible
