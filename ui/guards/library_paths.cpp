// Keeping Tcl's package and module paths to the system's Tcl and Tk.

#include "ui/guards/library_paths.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <vector>

namespace ui {

// Without the program's path Tcl takes the program to live in the working folder and looks for
// code in ./lib.
std::string program_path() {
    std::array<char, PATH_MAX> path{};
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
        return {};
    }
    return std::string(path.data(), static_cast<std::size_t>(length));
}

// Tcl adds the folder "lib" beside the program's own folder to the package and module paths,
// for a Tcl installed next to the program. Brisvane uses the Tcl and Tk installed on the system
// only, so that folder goes, and so does any relative entry, which would name a folder below the
// working folder. Entries from the user's TCLLIBPATH and TCL8_6_TM_PATH stay when absolute.
void confine_library_paths(tcl::Interp& interp) {
    const auto file = [&interp](std::string_view operation, const tcl::Obj& path) {
        return interp.call({"file", operation, path}).str();
    };
    const std::string program = interp.call({"info", "nameofexecutable"}).str();
    const std::string beside =
        interp.call({"file", "join", file("dirname", file("dirname", program)), "lib"}).str();
    const bool beside_is_installed =
        std::ranges::any_of(interp.to_list(interp.call({"set", "::tcl_pkgPath"})),
                            [&](const tcl::Obj& folder) { return folder.str() == beside; });
    const auto untrusted = [&](const tcl::Obj& entry) {
        const std::string path = entry.str();
        const bool in_beside = path == beside || path.starts_with(beside + "/");
        return file("pathtype", entry) != "absolute" || (in_beside && !beside_is_installed);
    };

    std::vector<tcl::Obj> auto_path = interp.to_list(interp.call({"set", "::auto_path"}));
    std::erase_if(auto_path, untrusted);
    auto_path.insert(auto_path.begin(), "list");
    interp.call({"set", "::auto_path", interp.call(auto_path)});
    for (const auto& entry : interp.to_list(interp.call({"::tcl::tm::path", "list"}))) {
        if (untrusted(entry)) {
            interp.call({"::tcl::tm::path", "remove", entry});
        }
    }
}

}  // namespace ui
