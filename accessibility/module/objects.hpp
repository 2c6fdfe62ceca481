#pragma once
// The accessible objects that ATK and atk-bridge see: one for the application and one for each
// window, widget and menu entry a reader meets, each holding only its widget's path and kind.

#include <atk/atk.h>

#include <map>
#include <string>

#include "accessibility/module/widgets.hpp"

namespace accessible {

// Every object made, by path (the application's is ""), each holding a reference that ends with
// this: an object a reader still holds then answers as defunct.
struct Objects {
    std::map<std::string, AtkObject*> by_path;
    Objects() = default;
    Objects(const Objects&) = delete;
    Objects& operator=(const Objects&) = delete;
    ~Objects();
};

// The object for the widget (or menu entry) at `path`, made the first time it is asked for and
// kept until forget_object. The application's is the one for "" of Kind::Application.
AtkObject* object_for(const std::string& path, Kind kind);

AtkObject* application();

// The object already made for `path`, or nullptr.
AtkObject* find_object(const std::string& path);

// Marks the object for `path` (and for a menu, its entries' objects) defunct, for readers that
// still hold them, and lets them go.
void forget_object(const std::string& path);

Kind kind_of_object(gpointer object);

}  // namespace accessible
