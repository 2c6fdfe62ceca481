// Telling a screen reader, unasked, of something new that does not take the focus: one object of
// the notification role, which shows with a name until the next announcement hides it and shows
// again with another. A reader speaks a notification as it shows (it asks whether it still
// shows, maybe seconds later on a busy desktop); of a window's other changes it speaks only those
// at the focus.

#include "accessibility/module/announcement.hpp"

#include "accessibility/module/state.hpp"
#include "tcl/c_callback.hpp"

namespace accessible {
namespace {

AtkStateSet* notification_states(AtkObject*) {
    AtkStateSet* states = atk_state_set_new();
    if (running().announcement.shown) {
        atk_state_set_add_state(states, ATK_STATE_VISIBLE);
        atk_state_set_add_state(states, ATK_STATE_SHOWING);
    }
    return states;
}

void set_shown(bool now) {
    Announcement& told = running().announcement;
    told.shown = now;
    atk_object_notify_state_change(told.notification, ATK_STATE_VISIBLE, now);
    atk_object_notify_state_change(told.notification, ATK_STATE_SHOWING, now);
}

// An object of the notification role, showing while it has something to tell.
struct BrisvaneNotification {
    AtkObject parent;
};
struct BrisvaneNotificationClass {
    AtkObjectClass parent_class;
};
static void brisvane_notification_init(BrisvaneNotification* object) {
    object->parent.role = ATK_ROLE_NOTIFICATION;
}
static void brisvane_notification_class_init(BrisvaneNotificationClass* klass) {
    ATK_OBJECT_CLASS(klass)->ref_state_set = ui::guarded<notification_states>;
}
G_DEFINE_TYPE(BrisvaneNotification, brisvane_notification, ATK_TYPE_OBJECT)

}  // namespace

void announce(AtkObject* frame, const std::string& name) {
    Announcement& told = running().announcement;
    if (told.notification == nullptr) {
        told.notification = ATK_OBJECT(g_object_new(brisvane_notification_get_type(), nullptr));
    }
    if (told.shown) {
        set_shown(false);
    }
    atk_object_set_parent(told.notification, frame);
    atk_object_set_name(told.notification, name.c_str());
    set_shown(true);
}

Announcement::~Announcement() {
    g_clear_object(&notification);
}

}  // namespace accessible
