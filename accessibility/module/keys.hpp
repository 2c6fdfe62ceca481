#pragma once
// Keys for the screen reader, which hears what is typed and keeps its own commands.

#include <atk/atk.h>

#include <string_view>
#include <vector>

namespace accessible {

// atk-bridge's key listeners, which pass each key to the reader.
struct KeyListeners {
    struct Listener {
        guint id;
        AtkKeySnoopFunc function;
        gpointer data;
    };
    std::vector<Listener> listeners;
    guint last_id = 0;
    bool handling = false;  // every key the program receives is passed to them
    KeyListeners() = default;
    KeyListeners(const KeyListeners&) = delete;
    KeyListeners& operator=(const KeyListeners&) = delete;
    ~KeyListeners();
};

// Lets atk-bridge add key listeners through `util`, and passes them every key the program
// receives, before Tk sees it; a key a listener takes goes no further.
void pass_keys_to_listeners(AtkUtilClass* util);

// What a reader is told a key is: the character it types, in UTF-8, or the key's name.
struct KeyText {
    char bytes[64] = {};
    int length = 0;
};

// The text for `keysym` (an X KeySym), whose key typed `typed` in the locale's encoding (as
// XLookupString gives it); always valid UTF-8, whatever the locale.
KeyText key_text(unsigned long keysym, std::string_view typed);

}  // namespace accessible
