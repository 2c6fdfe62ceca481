// Reading the desktop's Xft.dpi and scaling the program's pixel distances by it.

#include "ui/guards/desktop_scale.hpp"

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <fontconfig/fontconfig.h>
#include <tk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace ui {
namespace {

constexpr double BASE_DPI = 96.0;
// Five times the base, beyond any screen made; a larger value, which any client on the display
// could set, would only make the window too big to show.
constexpr double MAX_DPI = 480.0;
constexpr double POINTS_PER_INCH = 72.0;
constexpr double MILLIMETRES_PER_INCH = 25.4;
// The tallest font at the base scale, in pixels: a tenth of a 1280-pixel screen. A font's
// pixels are bounded by this at the desktop's scale, whatever size a resource names.
constexpr double MAX_FONT_PIXELS = 128.0;

double g_scale = 1.0;

// The text of Xft.dpi in `resources`, if it is there.
std::optional<std::string> named_dpi_text(const char* resources) {
    if (resources == nullptr) {
        return std::nullopt;
    }
    XrmInitialize();
    const std::unique_ptr<std::remove_pointer_t<XrmDatabase>, decltype(&XrmDestroyDatabase)>
        database(XrmGetStringDatabase(resources), XrmDestroyDatabase);
    char* type = nullptr;
    XrmValue value{};
    if (!database || !XrmGetResource(database.get(), "Xft.dpi", "Xft.Dpi", &type, &value) ||
        value.addr == nullptr) {
        return std::nullopt;
    }
    return std::string(value.addr, strnlen(value.addr, value.size));
}

// The number `text` starts with, if it is a finite one.
std::optional<double> number_in(const std::string& text) {
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

double bounded_dpi(std::optional<double> dpi) {
    return std::clamp(dpi.value_or(BASE_DPI), BASE_DPI, MAX_DPI);
}

// Xft reads Xft.dpi and Xft.scale from the resources itself at its first font. Its defaults are
// set first, from what it would read, with the program's dots per inch and no scale of its own,
// so that no resource can make it draw glyphs too large for the X server.
void bound_font_library_scale(Display* display, double dpi) {
    FcPattern* const defaults = FcPatternCreate();
    if (defaults == nullptr) {
        throw std::bad_alloc();
    }
    XftDefaultSubstitute(display, DefaultScreen(display), defaults);
    for (const char* bounded : {FC_DPI, FC_SCALE, FC_SIZE, FC_PIXEL_SIZE}) {
        FcPatternDel(defaults, bounded);
    }
    FcPatternAddDouble(defaults, FC_DPI, dpi);
    FcPatternAddDouble(defaults, FC_SCALE, 1.0);
    if (!XftDefaultSet(display, defaults)) {  // takes the pattern
        throw std::runtime_error("cannot set the font library's defaults");
    }
}

// A rule of the font library for every font it opens in this process: no more pixels than
// `max_pixels`, whatever size or pixel size the font's name asks for.
void bound_font_pixels(double max_pixels) {
    const std::string cap = std::to_string(max_pixels);
    const std::string rule =
        "<?xml version=\"1.0\"?><fontconfig><match target=\"font\">"
        "<test name=\"pixelsize\" compare=\"more\"><double>" +
        cap +
        "</double></test>"
        "<edit name=\"pixelsize\" mode=\"assign\"><double>" +
        cap + "</double></edit></match></fontconfig>";
    if (!FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(),
                                        reinterpret_cast<const FcChar8*>(rule.c_str()), FcTrue)) {
        throw std::runtime_error("cannot bound the size of fonts");
    }
}

// The screen's own dots per inch, from its size in pixels and millimetres: what the font
// library and Tk use when the desktop names none.
double screen_dpi(Display* display) {
    const int screen = DefaultScreen(display);
    const int millimetres = DisplayHeightMM(display, screen);
    if (millimetres <= 0) {
        return BASE_DPI;
    }
    return std::min(DisplayHeight(display, screen) * MILLIMETRES_PER_INCH / millimetres, MAX_DPI);
}

}  // namespace

std::optional<double> dpi_from_resources(const char* resources) {
    const auto text = named_dpi_text(resources);
    return text ? std::optional(bounded_dpi(number_in(*text))) : std::nullopt;
}

void read_desktop_scale(tcl::Interp& interp) {
    Display* const display = Tk_Display(Tk_MainWindow(interp.get()));
    const auto text = named_dpi_text(XResourceManagerString(display));
    const std::optional<double> number = text ? number_in(*text) : std::nullopt;
    if (number > MAX_DPI) {
        std::fprintf(stderr, "brisvane: the X resource Xft.dpi is held to %g dots per inch\n",
                     MAX_DPI);
    }
    // Without Xft.dpi the text is drawn at the screen's own resolution, as Tk alone draws it,
    // and the program's distances keep their pixels.
    const double dpi = text ? bounded_dpi(number) : BASE_DPI;
    g_scale = dpi / BASE_DPI;
    bound_font_library_scale(display, text ? dpi : screen_dpi(display));
    bound_font_pixels(max_font_pixels());
    if (dpi > BASE_DPI) {
        interp.call({"tk", "scaling", dpi / POINTS_PER_INCH});
    }
}

double max_font_pixels() {
    return std::round(MAX_FONT_PIXELS * g_scale);
}

int px(int pixels) {
    return static_cast<int>(std::lround(pixels * g_scale));
}

}  // namespace ui
