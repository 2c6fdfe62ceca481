// Turning off core files and debuggers before anything else runs.

#include "ui/guards/process_guard.hpp"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>

namespace ui {

std::vector<std::string> guard_process() {
    std::vector<std::string> failures;
    // The hard limit is 0 too, so without privilege neither this process nor its children can
    // raise it again.
    const rlimit no_core = {0, 0};
    if (setrlimit(RLIMIT_CORE, &no_core) != 0) {
        failures.push_back(std::string("cannot turn off core files: ") + std::strerror(errno));
    }
    // Runs even if the limit failed, and also stops cores piped to a handler, which that limit
    // does not.
    if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
        failures.push_back(std::string("cannot keep debuggers and dumps out: ") +
                           std::strerror(errno));
    }
    return failures;
}

}  // namespace ui
