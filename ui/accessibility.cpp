// Deciding whether to join the accessibility bus and which, and loading the accessibility module
// from its fixed place.

#include "ui/accessibility.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "ui/library_paths.hpp"
#include "ui/session_bus.hpp"

namespace ui {

std::string start_accessibility(tcl::Interp& interp) {
    const char* no_bridge = std::getenv("NO_AT_BRIDGE");
    if (no_bridge != nullptr && std::strcmp(no_bridge, "1") == 0) {
        return {};
    }
    const session_bus::AccessibilityBus bus = session_bus::find_accessibility_bus();
    if (bus.address.empty()) {
        return bus.failure;
    }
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
    using Start = int (*)(Tcl_Interp*, const char*);
    const auto start = reinterpret_cast<Start>(dlsym(library, "brisvane_accessibility_start"));
    if (start == nullptr || start(interp.get(), bus.address.c_str()) == 0) {
        return "the accessibility module did not start";
    }
    return {};
}

}  // namespace ui
