// Deciding whether to join the accessibility bus and which, and loading the accessibility module
// from its fixed place.

#include "ui/accessibility.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "ui/library_paths.hpp"
#include "ui/runpath.hpp"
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
    // The program in the build folder names that folder, its own, as its RUNPATH; installing
    // it takes the RUNPATH out, so no build folder is left in the installed program.
    const std::string build_folder = program_runpath();
    const std::string build_module = build_folder + "/libbrisvane_accessible.so";
    const char* module = nullptr;
    if (program == BRISVANE_INSTALLED_PROGRAM) {
        module = BRISVANE_INSTALLED_MODULE;
    } else if (!build_folder.empty() && program == build_folder + "/brisvane") {
        module = build_module.c_str();
    } else {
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
