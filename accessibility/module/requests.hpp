#pragma once
// A screen reader's requests (press, focus, set a value, move the caret), carried out from Tcl's
// idle queue rather than inside the D-Bus call that brought them, and refused while another
// window holds a grab (a message box waiting for its answer).

#include <initializer_list>
#include <string>

#include "tcl/tcl.hpp"

namespace accessible {

// Runs `commands`, each from its words, for the object at `target` when Tcl is next idle.
void run_when_idle(const std::string& target,
                   std::initializer_list<std::initializer_list<tcl::Obj>> commands);

}  // namespace accessible
