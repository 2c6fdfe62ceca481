// The one state of the running accessibility module.

#include "accessibility/module/state.hpp"

#include <stdexcept>
#include <utility>

namespace accessible {
namespace {

ModuleState* the_module = nullptr;

}  // namespace

ModuleState::ModuleState(tcl::InterpRef interp, Description description)
    : interp(interp), description(std::move(description)) {
    // A second module throws before it registers, and its destructor never runs, so the first
    // stays reachable.
    if (the_module != nullptr) {
        throw std::logic_error("the accessibility module runs already");
    }
    the_module = this;
}

ModuleState::~ModuleState() {
    // This comes before the members are destroyed, so a call to running() while they end throws.
    the_module = nullptr;
}

ModuleState& running() {
    if (the_module == nullptr) {
        throw std::logic_error("the accessibility module is not running");
    }
    return *the_module;
}

Told::~Told() {
    // GLib gives no source the id 0; one left attached would outlast this state.
    if (repeating != 0) {
        g_source_remove(repeating);
    }
}

}  // namespace accessible
