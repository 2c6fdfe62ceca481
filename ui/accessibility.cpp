// Deciding whether to join the accessibility bus, asking D-Bus through libdbus loaded only when
// there is a session bus, and loading the accessibility module from its fixed place.

#include "ui/accessibility.hpp"

#include <dbus/dbus.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "ui/library_paths.hpp"

namespace ui {
namespace {

// libdbus, reached through dlopen, so that a program without a session bus never loads it.
struct DBus {
    void* library = nullptr;
    decltype(&dbus_error_init) error_init;
    decltype(&dbus_error_free) error_free;
    decltype(&dbus_bus_get_private) bus_get_private;
    decltype(&dbus_connection_set_exit_on_disconnect) set_exit_on_disconnect;
    decltype(&dbus_connection_close) close;
    decltype(&dbus_connection_unref) unref;
    decltype(&dbus_message_new_method_call) new_method_call;
    decltype(&dbus_message_set_auto_start) set_auto_start;
    decltype(&dbus_message_append_args) append_args;
    decltype(&dbus_connection_send_with_reply_and_block) send_with_reply_and_block;
    decltype(&dbus_message_iter_init) iter_init;
    decltype(&dbus_message_iter_get_arg_type) iter_get_arg_type;
    decltype(&dbus_message_iter_recurse) iter_recurse;
    decltype(&dbus_message_iter_next) iter_next;
    decltype(&dbus_message_iter_get_basic) iter_get_basic;
    decltype(&dbus_message_unref) message_unref;

    template <typename F>
    bool find(F& function, const char* name) {
        function = reinterpret_cast<F>(dlsym(library, name));
        return function != nullptr;
    }
    bool load() {
        library = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
        return library != nullptr && find(error_init, "dbus_error_init") &&
               find(error_free, "dbus_error_free") &&
               find(bus_get_private, "dbus_bus_get_private") &&
               find(set_exit_on_disconnect, "dbus_connection_set_exit_on_disconnect") &&
               find(close, "dbus_connection_close") && find(unref, "dbus_connection_unref") &&
               find(new_method_call, "dbus_message_new_method_call") &&
               find(set_auto_start, "dbus_message_set_auto_start") &&
               find(append_args, "dbus_message_append_args") &&
               find(send_with_reply_and_block, "dbus_connection_send_with_reply_and_block") &&
               find(iter_init, "dbus_message_iter_init") &&
               find(iter_get_arg_type, "dbus_message_iter_get_arg_type") &&
               find(iter_recurse, "dbus_message_iter_recurse") &&
               find(iter_next, "dbus_message_iter_next") &&
               find(iter_get_basic, "dbus_message_iter_get_basic") &&
               find(message_unref, "dbus_message_unref");
    }
};

// Reads IsEnabled and ScreenReaderEnabled from the reply to Properties.GetAll, an a{sv}.
bool any_enabled(DBus& dbus, DBusMessage* reply) {
    DBusMessageIter top;
    DBusMessageIter entries;
    if (!dbus.iter_init(reply, &top) || dbus.iter_get_arg_type(&top) != DBUS_TYPE_ARRAY) {
        return false;
    }
    dbus.iter_recurse(&top, &entries);
    bool enabled = false;
    while (dbus.iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY) {
        DBusMessageIter entry;
        DBusMessageIter variant;
        dbus.iter_recurse(&entries, &entry);
        const char* name = nullptr;
        dbus.iter_get_basic(&entry, &name);
        dbus.iter_next(&entry);
        dbus.iter_recurse(&entry, &variant);
        if (dbus.iter_get_arg_type(&variant) == DBUS_TYPE_BOOLEAN &&
            (std::strcmp(name, "IsEnabled") == 0 ||
             std::strcmp(name, "ScreenReaderEnabled") == 0)) {
            dbus_bool_t value = FALSE;
            dbus.iter_get_basic(&variant, &value);
            enabled = enabled || value != FALSE;
        }
        dbus.iter_next(&entries);
    }
    return enabled;
}

bool ask_the_session_bus() {
    DBus dbus;
    if (!dbus.load()) {
        return false;
    }
    DBusError error;
    dbus.error_init(&error);
    DBusConnection* bus = dbus.bus_get_private(DBUS_BUS_SESSION, &error);
    bool enabled = false;
    if (bus != nullptr) {
        dbus.set_exit_on_disconnect(bus, FALSE);
        DBusMessage* call = dbus.new_method_call("org.a11y.Bus", "/org/a11y/bus",
                                                 "org.freedesktop.DBus.Properties", "GetAll");
        const char* interface = "org.a11y.Status";
        if (call != nullptr &&
            dbus.append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_INVALID)) {
            // Without the bus starting the accessibility bus for this question: when it is
            // not running, nobody listens.
            dbus.set_auto_start(call, FALSE);
            if (DBusMessage* reply = dbus.send_with_reply_and_block(bus, call, 2000, &error)) {
                enabled = any_enabled(dbus, reply);
                dbus.message_unref(reply);
            }
        }
        if (call != nullptr) {
            dbus.message_unref(call);
        }
        dbus.close(bus);
        dbus.unref(bus);
    }
    dbus.error_free(&error);
    // libdbus stays loaded: it keeps state of its own that unloading would leave dangling.
    return enabled;
}

}  // namespace

bool accessibility_requested() {
    const char* no_bridge = std::getenv("NO_AT_BRIDGE");
    if (no_bridge != nullptr && std::strcmp(no_bridge, "1") == 0) {
        return false;
    }
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus == nullptr || *bus == '\0') {
        return false;
    }
    return ask_the_session_bus();
}

std::string start_accessibility(tcl::Interp& interp) {
    const std::string program = program_path();
    const char* module =
        program == BRISVANE_INSTALLED_PROGRAM ? BRISVANE_INSTALLED_MODULE : nullptr;
#ifdef BRISVANE_BUILD_PROGRAM
    if (program == BRISVANE_BUILD_PROGRAM) {
        module = BRISVANE_BUILD_MODULE;
    }
#endif
    if (module == nullptr) {
        return "the accessibility module belongs to " BRISVANE_INSTALLED_PROGRAM
               ", not to a copy at " +
               program;
    }
    void* library = dlopen(module, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        return std::string("cannot load the accessibility module: ") + (why ? why : module);
    }
    using Start = int (*)(Tcl_Interp*);
    const auto start = reinterpret_cast<Start>(dlsym(library, "brisvane_accessibility_start"));
    if (start == nullptr || start(interp.get()) == 0) {
        return "the accessibility module did not start";
    }
    return {};
}

}  // namespace ui
