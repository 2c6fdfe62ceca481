// Deciding whether to join the accessibility bus and which, and loading the accessibility module
// from its fixed place.

#include "accessibility/gate.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "accessibility/module/description.hpp"
#include "accessibility/runpath.hpp"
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
    // The installed module's path stays a string of its own in the program, where a check of
    // the package finds it.
    const char* module = BRISVANE_INSTALLED_MODULE;
    std::string build_module;
    if (program != BRISVANE_INSTALLED_PROGRAM) {
        // The program in the build folder names that folder, its own, as its RUNPATH; installing
        // it takes the RUNPATH out, so no build folder is left in the installed program.
        const std::string build_folder = program_runpath();
        if (build_folder.empty() || program != build_folder + "/brisvane") {
            return "the accessibility module belongs to " BRISVANE_INSTALLED_PROGRAM
                   ", not to a copy at " +
                   program;
        }
        build_module = build_folder + "/libbrisvane_accessible.so";
        module = build_module.c_str();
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
