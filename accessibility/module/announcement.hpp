#pragma once
// Telling a screen reader, unasked, of something new that does not take the focus.

#include <atk/atk.h>

#include <string>

namespace accessible {

// The notification object, made at the first announcement and kept to the end.
struct Announcement {
    AtkObject* notification = nullptr;
    bool shown = false;
    Announcement() = default;
    Announcement(const Announcement&) = delete;
    Announcement& operator=(const Announcement&) = delete;
    ~Announcement();
};

// Shows a notification named `name` in the window of `frame`, which a reader speaks as it shows
// ("notification", then the name), as it does a desktop's notifications.
void announce(AtkObject* frame, const std::string& name);

}  // namespace accessible
