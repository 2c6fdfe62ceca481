#pragma once
// The entry point of the accessibility module, which the program loads with dlopen only when
// the desktop asks for accessibility.

#include <tcl.h>

#include "accessibility/module/description.hpp"

extern "C" {
// Runs GLib's main context inside Tcl's event loop, gives ATK the program's windows as
// `description` tells them (the module keeps a copy) and starts atk-bridge on the accessibility
// bus at `bus_address`, a D-Bus address the program has checked. `stamp`, the program's
// DESCRIPTION_STAMP, must be the module's own, or the description is not read. Returns 1 when
// the program is on the accessibility bus, 0 when it could not be.
int brisvane_accessibility_start(Tcl_Interp* interp, const char* bus_address,
                                 const accessible::DescriptionStamp* stamp,
                                 const accessible::Description* description);
}
