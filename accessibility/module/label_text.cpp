// A label's text for a screen reader, read from Tk whenever a reader asks: its pieces from the
// text model rows use too, and where each line shows. A label has no caret and no selection.

#include "accessibility/module/label_text.hpp"

#include <atk/atk.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "accessibility/module/objects.hpp"
#include "accessibility/module/widgets.hpp"
#include "tcl/c_callback.hpp"

namespace accessible {
namespace {

struct Line {
    gint start;  // in characters, from the start of the text
    gint end;    // after the line's last character, before its newline
};

// As a reader is given it: valid UTF-8, like the label's name.
std::string label_text(gpointer object) {
    return shown_text({path_of_object(object), "cget", "-text"});
}

// The lines of `text`, split at its newlines.
std::vector<Line> lines_of(const std::string& text) {
    std::vector<Line> lines;
    gint start = 0;
    gint at = 0;
    for (const gchar* p = text.c_str(); *p != '\0'; p = g_utf8_next_char(p), ++at) {
        if (*p == '\n') {
            lines.push_back({start, at});
            start = at + 1;
        }
    }
    lines.push_back({start, at});
    return lines;
}

std::string piece(const std::string& text, gint start, gint end) {
    gchar* cut = g_utf8_substring(text.c_str(), start, end);
    std::string result(cut);
    g_free(cut);
    return result;
}

gchar* text_get_text(AtkText* text, gint start, gint end) {
    const std::string all = label_text(text);
    const auto length = static_cast<gint>(characters(all));
    end = end < 0 || end > length ? length : end;
    start = std::clamp<gint>(start, 0, end);
    return g_utf8_substring(all.c_str(), start, end);
}

gint text_get_character_count(AtkText* text) {
    return static_cast<gint>(characters(label_text(text)));
}

gint text_get_caret_offset(AtkText*) {
    return 0;
}

gunichar text_get_character_at_offset(AtkText* text, gint offset) {
    const std::string all = label_text(text);
    if (offset < 0 || offset >= characters(all)) {
        return 0;
    }
    return g_utf8_get_char(g_utf8_offset_to_pointer(all.c_str(), offset));
}

gchar* text_get_text_at_offset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start,
                               gint* end) {
    return text_piece(label_text(text), offset, boundary_of(boundary), 0, start, end);
}
gchar* text_get_text_before_offset(AtkText* text, gint offset, AtkTextBoundary boundary,
                                   gint* start, gint* end) {
    return text_piece(label_text(text), offset, boundary_of(boundary), -1, start, end);
}
gchar* text_get_text_after_offset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start,
                                  gint* end) {
    return text_piece(label_text(text), offset, boundary_of(boundary), 1, start, end);
}
gchar* text_get_string_at_offset(AtkText* text, gint offset, AtkTextGranularity granularity,
                                 gint* start, gint* end) {
    return text_piece(label_text(text), offset, boundary_of_granularity(granularity), 0, start,
                      end);
}

// Where the characters from `start` to `end` (on one line) show on the screen: Tk stacks the
// lines in the middle of the label, each centred across it, in the label's font.
void text_get_range_extents(AtkText* text, gint start, gint end, AtkCoordType coords,
                            AtkTextRectangle* rectangle) {
    *rectangle = {0, 0, 0, 0};
    const std::string path = path_of_object(text);
    if (!exists(path)) {
        return;
    }
    const std::string all = label_text(text);
    start =
        std::clamp<gint>(start, 0, static_cast<gint>(characters(all)));  // whatever a reader asks
    const std::vector<Line> lines = lines_of(all);
    const auto at = std::find_if(lines.begin(), lines.end(),
                                 [&](const Line& line) { return start <= line.end; });
    if (at == lines.end()) {
        return;
    }
    std::string font = call({path, "cget", "-font"});
    if (font.empty()) {
        font = "TkDefaultFont";
    }
    const auto width_of = [&](gint from, gint to) {
        return number({"font", "measure", font, piece(all, from, to)});
    };
    const int line_height = number({"font", "metrics", font, "-linespace"});
    const int height = number({"winfo", "height", path});
    const int width = number({"winfo", "width", path});
    const int line = static_cast<int>(at - lines.begin());
    const int left = std::max(0, (width - width_of(at->start, at->end)) / 2);
    end = std::clamp<gint>(end, start, at->end);
    rectangle->x = number({"winfo", "rootx", path}) + left + width_of(at->start, start);
    rectangle->y = number({"winfo", "rooty", path}) +
                   std::max(0, (height - line_height * static_cast<int>(lines.size())) / 2) +
                   line * line_height;
    rectangle->width = width_of(start, end);
    rectangle->height = line_height;
    const auto [left_edge, top_edge] = coordinate_origin(text, coords);
    rectangle->x -= left_edge;
    rectangle->y -= top_edge;
}

void text_get_character_extents(AtkText* text, gint offset, gint* x, gint* y, gint* width,
                                gint* height, AtkCoordType coords) {
    *x = *y = *width = *height = 0;
    AtkTextRectangle rectangle;
    text_get_range_extents(text, offset, offset < G_MAXINT ? offset + 1 : offset, coords,
                           &rectangle);
    *x = rectangle.x;
    *y = rectangle.y;
    *width = rectangle.width;
    *height = rectangle.height;
}

// The character at a point, or -1 where the label shows none: the one whose place holds it.
gint text_get_offset_at_point(AtkText* text, gint x, gint y, AtkCoordType coords) {
    const auto count = static_cast<gint>(characters(label_text(text)));
    for (gint offset = 0; offset < count; ++offset) {
        AtkTextRectangle box;
        text_get_range_extents(text, offset, offset + 1, coords, &box);
        if (x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height) {
            return offset;
        }
    }
    return -1;
}

gint text_get_n_selections(AtkText*) {
    return 0;
}

void label_text_init(AtkTextIface* text) {
    text->get_text = ui::guarded<text_get_text>;
    text->get_character_count = ui::guarded<text_get_character_count>;
    text->get_caret_offset = ui::guarded<text_get_caret_offset>;
    text->get_character_at_offset = ui::guarded<text_get_character_at_offset>;
    text->get_text_at_offset = ui::guarded<text_get_text_at_offset>;
    text->get_text_before_offset = ui::guarded<text_get_text_before_offset>;
    text->get_text_after_offset = ui::guarded<text_get_text_after_offset>;
    text->get_string_at_offset = ui::guarded<text_get_string_at_offset>;
    text->get_range_extents = ui::guarded<text_get_range_extents>;
    text->get_character_extents = ui::guarded<text_get_character_extents>;
    text->get_offset_at_point = ui::guarded<text_get_offset_at_point>;
    text->get_bounded_ranges = ui::guarded<bounded_ranges>;
    text->get_n_selections = ui::guarded<text_get_n_selections>;
}

}  // namespace
}  // namespace accessible

// The module's object as it is, with the text interface added.
extern "C" {
BRISVANE_ACCESSIBLE_SUBTYPE(BrisvaneLabel, brisvane_label)
G_DEFINE_TYPE_WITH_CODE(BrisvaneLabel, brisvane_label, brisvane_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, accessible::label_text_init))
}  // extern "C"

namespace accessible {

GType label_type() {
    return brisvane_label_get_type();
}

}  // namespace accessible
