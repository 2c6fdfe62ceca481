// Telling a screen reader, unasked, of something new that does not take the focus: one object of
// the notification role, which shows with a name until the next announcement hides it and shows
// again with another. A reader speaks a notification as it shows (it asks whether it still
// shows, maybe seconds later on a busy desktop); of a window's other changes it speaks only those
// at the focus.

#include "accessibility/module/announcement.hpp"

#include "tcl/c_callback.hpp"

namespace accessible {
namespace {

AtkObject* notification = nullptr;  // made at the first announcement, kept to the end
bool shown = false;

AtkRole notification_role(AtkObject*) {
    return ATK_ROLE_NOTIFICATION;
}

AtkStateSet* notification_states(AtkObject*) {
    AtkStateSet* states = atk_state_set_new();
    if (shown) {
        atk_state_set_add_state(states, ATK_STATE_VISIBLE);
        atk_state_set_add_state(states, ATK_STATE_SHOWING);
    }
    return states;
}

void set_shown(bool now) {
    shown = now;
    atk_object_notify_state_change(notification, ATK_STATE_VISIBLE, now);
    atk_object_notify_state_change(notification, ATK_STATE_SHOWING, now);
}

GType notification_type() {
    static const GType type = [] {
        GTypeQuery query;
        g_type_query(ATK_TYPE_OBJECT, &query);
        return g_type_register_static_simple(
            ATK_TYPE_OBJECT, "BrisvaneNotification", query.class_size,
            [](gpointer klass, gpointer) {
                auto* atk = ATK_OBJECT_CLASS(klass);
                atk->get_role = ui::guarded<notification_role>;
                atk->ref_state_set = ui::guarded<notification_states>;
            },
            query.instance_size, nullptr, GTypeFlags{});
    }();
    return type;
}

}  // namespace

void announce(AtkObject* frame, const std::string& name) {
    if (notification == nullptr) {
        notification = ATK_OBJECT(g_object_new(notification_type(), nullptr));
    }
    if (shown) {
        set_shown(false);
    }
    atk_object_set_parent(notification, frame);
    atk_object_set_name(notification, name.c_str());
    set_shown(true);
}

}  // namespace accessible
