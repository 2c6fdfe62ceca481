// A screen reader's requests, carried out from Tcl's idle queue.

#include "accessibility/module/requests.hpp"

#include <memory>
#include <vector>

#include "accessibility/module/state.hpp"
#include "accessibility/module/widgets.hpp"
#include "tcl/c_callback.hpp"

namespace accessible {
namespace {

bool blocked_by_grab(const std::string& path) {
    const std::string grab = call({"grab", "current"});
    return !grab.empty() && call({"winfo", "toplevel", path}) != call({"winfo", "toplevel", grab});
}

struct Request {
    std::string target;                           // the object's path
    std::vector<std::vector<tcl::Obj>> commands;  // run in order, each from its words
};

void run_request(ClientData data) {
    const std::unique_ptr<Request> request(static_cast<Request*>(data));
    const std::string window = window_of(request->target);
    if (!exists(window) || !reachable(request->target) || blocked_by_grab(window)) {
        return;
    }
    for (const auto& words : request->commands) {
        // A failure goes, with Tcl's trace of it, to the program's background error handler.
        if (tcl::evaluate(the_interp().get(), words) != TCL_OK) {
            Tcl_BackgroundException(the_interp().get(), TCL_ERROR);
            return;
        }
    }
    // A reader that moved the slider or a row's caret hears it as if a key had done it.
    if (const auto follow_up = running().after_request; follow_up != nullptr && exists(window)) {
        follow_up(window);
    }
}

}  // namespace

void run_when_idle(const std::string& target,
                   std::initializer_list<std::initializer_list<tcl::Obj>> commands) {
    auto request = std::make_unique<Request>(
        Request{target, std::vector<std::vector<tcl::Obj>>(commands.begin(), commands.end())});
    // The idle handler owns the request from here on.
    Tcl_DoWhenIdle(ui::guarded<run_request>, request.release());
}

}  // namespace accessible
