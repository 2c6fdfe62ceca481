// Reading the desktop's Xft.dpi and scaling the program's pixel distances by it.

#include "ui/desktop_scale.hpp"

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <fontconfig/fontconfig.h>
#include <tk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
// The tallest font at the base scale, in pixels: a tenth of a 1280-pixel screen. A font's
// pixels are bounded by this at the desktop's scale, whatever size a resource names.
constexpr double MAX_FONT_PIXELS = 128.0;

double g_scale = 1.0;

struct DatabaseDeleter {
    void operator()(XrmDatabase database) const noexcept { XrmDestroyDatabase(database); }
};

}  // namespace

namespace {

// The number Xft.dpi in `resources` holds, if it holds one.
std::optional<double> named_dpi(const char* resources) {
    if (resources == nullptr) {
        return std::nullopt;
    }
    XrmInitialize();
    const std::unique_ptr<std::remove_pointer_t<XrmDatabase>, DatabaseDeleter> database(
        XrmGetStringDatabase(resources));
    char* type = nullptr;
    XrmValue value{};
    if (!database || !XrmGetResource(database.get(), "Xft.dpi", "Xft.Dpi", &type, &value) ||
        value.addr == nullptr) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double dpi = std::strtod(value.addr, &end);
    if (end == value.addr || !std::isfinite(dpi)) {
        return std::nullopt;
    }
    return dpi;
}

double bounded_dpi(std::optional<double> dpi) {
    if (!dpi || *dpi < BASE_DPI) {
        return BASE_DPI;
    }
    return std::min(*dpi, MAX_DPI);
}

}  // namespace

double dpi_from_resources(const char* resources) {
    return bounded_dpi(named_dpi(resources));
}

namespace {

// Xft reads Xft.dpi and Xft.scale from the resources itself when it makes the first font. Its
// defaults are set here first, from what it would read, with the dots per inch the program uses
// and no scale of its own, so that a resource cannot make it draw glyphs too large for the X
// server.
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

}  // namespace

void read_desktop_scale(tcl::Interp& interp) {
    Display* const display = Tk_Display(Tk_MainWindow(interp.get()));
    const auto named = named_dpi(XResourceManagerString(display));
    const double dpi = bounded_dpi(named);
    if (named > MAX_DPI) {
        std::fprintf(stderr, "brisvane: the X resource Xft.dpi is held to %g dots per inch\n",
                     MAX_DPI);
    }
    g_scale = dpi / BASE_DPI;
    bound_font_library_scale(display, dpi);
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
