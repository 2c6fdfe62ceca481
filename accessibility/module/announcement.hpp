#pragma once
// Telling a screen reader, unasked, of something new that does not take the focus.

#include <atk/atk.h>

#include <string>

namespace accessible {

// Shows a notification named `name` in the window of `frame`, which a reader speaks as it shows
// ("notification", then the name), as it does a desktop's notifications.
void announce(AtkObject* frame, const std::string& name);

}  // namespace accessible
