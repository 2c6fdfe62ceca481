#pragma once
// The desktop's scale. Desktops set the X resource Xft.dpi (192 at 200 %); text follows it
// through Xft, and the program multiplies every distance it gives in pixels by the same factor,
// so that the whole window grows alike.

#include "tcl/tcl.hpp"

#include <optional>

namespace ui {

// Reads Xft.dpi from the resources of the interpreter's display. Above 96 it sets the factor that
// px() applies and Tk's own scaling (pixels per point), so that distances Tk measures in
// millimetres follow too. At 96 or without the resource, nothing changes. It also gives the font
// library the same dots per inch (without the resource, the screen's own, as Tk alone would), and
// bounds every font's height by max_font_pixels(); it must run before the first font is made.
void read_desktop_scale(tcl::Interp& interp);

// The dots per inch named by Xft.dpi in `resources` (the text of the RESOURCE_MANAGER property):
// none when it is missing, 96 when it is unreadable or below 96, and at most 480.
std::optional<double> dpi_from_resources(const char* resources);

// The most pixels a font may be tall: 128 at the desktop's scale.
double max_font_pixels();

// `pixels` at the desktop's scale, rounded to whole pixels.
int px(int pixels);

}  // namespace ui
