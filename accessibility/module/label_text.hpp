#pragma once
// A label's text for a screen reader, line by line, as its flat review and its reading of a
// dialog want it.

#include <glib-object.h>

namespace accessible {

// The object type of a label: the module's accessible object with ATK's text interface, which
// reads the label's text and where each of its lines shows.
GType label_type();

}  // namespace accessible
