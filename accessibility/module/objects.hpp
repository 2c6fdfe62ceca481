#pragma once
// The accessible objects that ATK and atk-bridge see: one for the application and one for each
// window, widget and menu entry a reader meets, each holding only its widget's path and kind.

#include <atk/atk.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "accessibility/module/text_pieces.hpp"
#include "accessibility/module/widgets.hpp"

// The module's accessible object, which each kind's type extends with the interfaces it answers.
extern "C" {
struct BrisvaneAccessible {
    AtkObject parent;
    char* path;
    int kind;
    gboolean defunct;  // its window was destroyed: it answers nothing but that
};
struct BrisvaneAccessibleClass {
    AtkObjectClass parent_class;
};
GType brisvane_accessible_get_type();
}  // extern "C"

// Declares `TypeName`, the module's accessible object as it is, for a type of its own that
// G_DEFINE_TYPE_WITH_CODE(TypeName, type_name, brisvane_accessible_get_type(), ...) then defines
// with the interfaces it adds.
#define BRISVANE_ACCESSIBLE_SUBTYPE(TypeName, type_name) \
    typedef BrisvaneAccessible TypeName;                 \
    typedef BrisvaneAccessibleClass TypeName##Class;     \
    static void type_name##_init(TypeName*) {}           \
    static void type_name##_class_init(TypeName##Class*) {}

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

// The path of the widget (or menu entry) the object stands for.
std::string path_of_object(gpointer object);

// What to subtract from a place on the screen to give it as `coords` asks: nothing for the
// screen, the top-left corner of the object's toplevel window for the window, its parent
// object's for the parent (the application's is the screen's).
std::pair<int, int> coordinate_origin(gpointer object, AtkCoordType coords);

// The pieces of text whose characters lie within `rectangle`, as ATK's get_bounded_ranges asks,
// for rows and labels alike.
AtkTextRange** bounded_ranges(AtkText* text, AtkTextRectangle* rectangle, AtkCoordType coords,
                              AtkTextClipType x_clip, AtkTextClipType y_clip);

// The one text model that rows and labels answer from: the piece of `text` (valid UTF-8) before,
// at or after (`step` -1, 0 or 1) the one that holds `offset`, newly allocated, with its bounds.
gchar* text_piece(std::string_view text, gint offset, Boundary boundary, int step, gint* start,
                  gint* end);
// The piece a reader's boundary or granularity asks for.
Boundary boundary_of(AtkTextBoundary boundary);
Boundary boundary_of_granularity(AtkTextGranularity granularity);

}  // namespace accessible
