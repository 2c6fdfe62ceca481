// Deciding whether to join the accessibility bus and which, and loading the accessibility module
// from its fixed place.

#include "accessibility/gate.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "accessibility/session_bus.hpp"

namespace accessibility {

std::string start(tcl::Interp& interp, const accessible::Description& description) {
    const char* no_bridge = std::getenv("NO_AT_BRIDGE");
    if (no_bridge != nullptr && std::strcmp(no_bridge, "1") == 0) {
        return {};
    }
    const session_bus::AccessibilityBus bus = session_bus::find_accessibility_bus();
    if (bus.address.empty()) {
        return bus.failure;
    }
    // Tcl was told the program's own file as it started.
    const std::string program = interp.call({"info", "nameofexecutable"}).str();
    // The installed module's path stays a string of its own in the program, where a check of the
    // package finds it; a copy the user made loads the module beside it, and so can load nothing
    // the user could not load anyway.
    const char* module = BRISVANE_INSTALLED_MODULE;
    std::string beside;
    if (program != BRISVANE_INSTALLED_PROGRAM) {
        const auto slash = program.rfind('/');
        if (slash == std::string::npos) {
            return "the accessibility module cannot be found: the program's own path is unknown";
        }
        beside = program.substr(0, slash + 1) + "libbrisvane_accessible.so";
        module = beside.c_str();
    }
    void* library = dlopen(module, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        return std::string("cannot load the accessibility module: ") + (why ? why : module);
    }
    using Start = int (*)(Tcl_Interp*, const char*, const accessible::DescriptionStamp*,
                          const accessible::Description*);
    const auto start = reinterpret_cast<Start>(dlsym(library, "brisvane_accessibility_start"));
    if (start == nullptr || start(interp.get(), bus.address.c_str(), &accessible::DESCRIPTION_STAMP,
                                  &description) == 0) {
        return "the accessibility module did not start";
    }
    return {};
}

}  // namespace accessibility
