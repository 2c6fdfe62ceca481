// Reading the desktop's Xft.dpi and scaling the program's pixel distances by it.

#include "ui/desktop_scale.hpp"

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <tk.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <type_traits>

namespace ui {
namespace {

constexpr double BASE_DPI = 96.0;
// Five times the base, beyond any screen made; a larger value, which any client on the display
// could set, would only make the window too big to show.
constexpr double MAX_DPI = 480.0;
constexpr double POINTS_PER_INCH = 72.0;

double g_scale = 1.0;

struct DatabaseDeleter {
    void operator()(XrmDatabase database) const noexcept { XrmDestroyDatabase(database); }
};

}  // namespace

double dpi_from_resources(const char* resources) {
    if (resources == nullptr) {
        return BASE_DPI;
    }
    XrmInitialize();
    const std::unique_ptr<std::remove_pointer_t<XrmDatabase>, DatabaseDeleter> database(
        XrmGetStringDatabase(resources));
    char* type = nullptr;
    XrmValue value{};
    if (!database || !XrmGetResource(database.get(), "Xft.dpi", "Xft.Dpi", &type, &value) ||
        value.addr == nullptr) {
        return BASE_DPI;
    }
    char* end = nullptr;
    const double dpi = std::strtod(value.addr, &end);
    if (end == value.addr || !std::isfinite(dpi) || dpi < BASE_DPI) {
        return BASE_DPI;
    }
    return std::min(dpi, MAX_DPI);
}

void read_desktop_scale(tcl::Interp& interp) {
    Display* const display = Tk_Display(Tk_MainWindow(interp.get()));
    const double dpi = dpi_from_resources(XResourceManagerString(display));
    g_scale = dpi / BASE_DPI;
    if (dpi > BASE_DPI) {
        interp.call({"tk", "scaling", dpi / POINTS_PER_INCH});
    }
}

int px(int pixels) {
    return static_cast<int>(std::lround(pixels * g_scale));
}

}  // namespace ui
