// The program's icon, compiled in, set for every window of the program.

#include "ui/window_icon.hpp"

#include <cstddef>
#include <span>
#include <vector>

namespace ui {
namespace icon_data {

// PNG files of the icon, at 48 and 128 pixels; defined in a source generated at build time.
extern const unsigned char png_48[];
extern const std::size_t png_48_size;
extern const unsigned char png_128[];
extern const std::size_t png_128_size;

}  // namespace icon_data

// Tk copies the pixels into the windows' icon property, so the images are deleted at once and
// hold no memory while the program runs.
void set_window_icon(tcl::Interp& interp) {
    const std::span<const unsigned char> sizes[] = {
        {icon_data::png_48, icon_data::png_48_size},
        {icon_data::png_128, icon_data::png_128_size},
    };
    std::vector<tcl::Obj> images;
    for (const auto png : sizes) {
        images.push_back(interp.call(
            {"image", "create", "photo", "-format", "png", "-data", tcl::Obj::bytes(png)}));
    }
    std::vector<tcl::Obj> iconphoto = {"wm", "iconphoto", ".", "-default"};
    iconphoto.insert(iconphoto.end(), images.begin(), images.end());
    interp.call(iconphoto);
    std::vector<tcl::Obj> delete_images = {"image", "delete"};
    delete_images.insert(delete_images.end(), images.begin(), images.end());
    interp.call(delete_images);
}

}  // namespace ui
