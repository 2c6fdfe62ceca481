#pragma once
// Everything the accessibility module keeps from one call to the next, in one object whose life
// can be stated: the module's start makes it, and it ends with the program's interpreter; a test
// makes its own. ATK, GLib, Tk and Tcl call the module without a pointer of its own, so what
// they call reaches it through running().

#include <atk/atk.h>
#include <glib.h>

#include <map>
#include <string>

#include "accessibility/module/announcement.hpp"
#include "accessibility/module/child_lists.hpp"
#include "accessibility/module/description.hpp"
#include "accessibility/module/glib_loop.hpp"
#include "accessibility/module/keys.hpp"
#include "accessibility/module/objects.hpp"
#include "accessibility/module/widgets.hpp"
#include "generator/secret.hpp"
#include "tcl/tcl.hpp"

namespace accessible {

// What a reader has been told of the program's windows, to tell it only what changed.
struct Told {
    struct Row {
        generator::Secret text;
        std::string selection;  // "first last", or "" for none
    };
    std::map<std::string, Row> rows;             // by path, from the row's first showing
    AtkObject* active_frame = nullptr;           // the window a reader last heard activated
    std::map<std::string, std::string> sliders;  // by path: the value a reader last heard
    gint64 first_activation = 0;                 // on GLib's monotonic clock; 0 before it
    std::string first_focus;  // the widget the focus went to first in that window, if any
    bool moved_on = false;    // the focus moved on from it, or another window showed, since then
    guint repeating = 0;      // the GLib source that tells the first window active again
    ~Told();
};

// The parts are made in this order and end in the reverse: the objects before the windows'
// watches, and the loop, which may still call into the others, first.
struct ModuleState {
    ModuleState(tcl::InterpRef interp, Description description);
    ~ModuleState();

    const tcl::InterpRef interp;
    const Description description;
    WatchedWindows watched;
    ChildLists child_lists;
    Objects objects;
    Announcement announcement;
    Told told;
    KeyListeners keys;
    // What runs after each request that was carried out, with the window it was for: the module
    // tells the reader what the request changed.
    void (*after_request)(const std::string& window) = nullptr;
    GlibLoop loop;
};

// The module's state while one runs; throws std::logic_error when none does (a callback left
// after the module ended then answers nothing).
ModuleState& running();

// The program's interpreter and its description of its windows, as the running module has them.
inline tcl::InterpRef the_interp() {
    return running().interp;
}
inline const Description& the_description() {
    return running().description;
}

}  // namespace accessible
