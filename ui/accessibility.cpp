// Deciding whether to join the accessibility bus and which, and loading the accessibility module
// from its fixed place.

#include "ui/accessibility.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "ui/accessible/description.hpp"
#include "ui/library_paths.hpp"
#include "ui/runpath.hpp"
#include "ui/session_bus.hpp"
#include "ui/version.hpp"

namespace ui {

accessible::Description accessible_description(const Exam& exam) {
    using accessible::Role;
    return {
        .application_name = std::string(PROGRAM_NAME),
        .roles =
            {
                {std::string(PROGRAM_CLASS), Role::Window},  // the main window, About windows
                {"Dialog", Role::Alert},                     // Tk's message box
                {"Menu", Role::Menu},                        // the context menu
                {"TLabel", Role::Label},                     // the instructions
                {"Label", Role::Label},                      // an About window's text
                {"Scale", Role::Slider},                     // the length
                {"Button", Role::Button},                    // New Password, Exit, Close Window
                {"TButton", Role::Button},                   // the message box's OK
                {"Entry", Role::Entry},                      // a password row
                {"Scrollbar", Role::Hidden},                 // the rows' (a reader scrolls none)
                {"Toplevel", Role::Hidden},                  // Tk's plain toplevels: none is ours
            },
        .names = {{exam.slider.path(), "Length"}},
        .described_by = {{exam.parent.path(), exam.Lbl1.path()}},
        .row_window = std::string(RowList::ROW_WINDOW),
        .row_name = "Password",
        .entry_limit = MAX_ROW_CHARACTERS,
    };
}

std::string start_accessibility(tcl::Interp& interp, const Exam& exam) {
    const char* no_bridge = std::getenv("NO_AT_BRIDGE");
    if (no_bridge != nullptr && std::strcmp(no_bridge, "1") == 0) {
        return {};
    }
    const session_bus::AccessibilityBus bus = session_bus::find_accessibility_bus();
    if (bus.address.empty()) {
        return bus.failure;
    }
    const std::string program = program_path();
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
    using Start = int (*)(Tcl_Interp*, const char*, const accessible::Description*);
    const auto start = reinterpret_cast<Start>(dlsym(library, "brisvane_accessibility_start"));
    const accessible::Description description = accessible_description(exam);
    if (start == nullptr || start(interp.get(), bus.address.c_str(), &description) == 0) {
        return "the accessibility module did not start";
    }
    return {};
}

}  // namespace ui
