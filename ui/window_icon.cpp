// The program's icon, compiled in, set for every window of the program.

#include "ui/window_icon.hpp"

#include <malloc.h>
#include <tk.h>

#include <cstddef>
#include <span>
#include <vector>

#include "tcl/c_callback.hpp"

namespace ui {
namespace icon_data {

// PNG files of the icon, at 48 and 128 pixels; defined in a source generated at build time.
extern const unsigned char png_48[];
extern const std::size_t png_48_size;
extern const unsigned char png_128[];
extern const std::size_t png_128_size;

}  // namespace icon_data

namespace {

// Makes the icon the default icon of every toplevel window. Tk copies the pixels into the windows'
// icon property, so the images are deleted at once and hold no memory while the program runs.
void set_window_icon(tcl::InterpRef interp) {
    const std::span<const unsigned char> sizes[] = {{icon_data::png_48, icon_data::png_48_size},
                                                    {icon_data::png_128, icon_data::png_128_size}};
    std::vector<tcl::Obj> iconphoto = {"wm", "iconphoto", ".", "-default"};
    std::vector<tcl::Obj> delete_images = {"image", "delete"};
    for (const auto png : sizes) {
        const tcl::Obj image = interp.call(
            {"image", "create", "photo", "-format", "png", "-data", tcl::Obj::bytes(png)});
        iconphoto.push_back(image);
        delete_images.push_back(image);
    }
    interp.call(iconphoto);
    interp.call(delete_images);
}

// Sets the icon at the main window's first MapNotify, and stops listening.
void on_main_window_event(ClientData data, XEvent* event) {
    if (event->type != MapNotify) {
        return;
    }
    auto* const interp = static_cast<Tcl_Interp*>(data);
    Tk_DeleteEventHandler(Tk_MainWindow(interp), StructureNotifyMask, guarded<on_main_window_event>,
                          data);
    set_window_icon(tcl::InterpRef(interp));
    // Start-up is over: the heap pages that the font library, the input method and the icon's
    // decoding used and freed go back to the system rather than stay with the program.
    malloc_trim(0);
}

}  // namespace

// Tk deletes the handler with the main window, should the window go before it shows.
void set_window_icon_once_shown(tcl::Interp& interp) {
    Tk_CreateEventHandler(Tk_MainWindow(interp.get()), StructureNotifyMask,
                          guarded<on_main_window_event>, interp.get());
}

}  // namespace ui
