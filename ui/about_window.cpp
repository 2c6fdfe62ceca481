#include "ui/about_window.hpp"

#include <string>

#include "ui/version.hpp"

namespace ui {

void open_new_window(const Widget& parent, std::string_view name) {
    const std::string title(PROGRAM_TITLE);
    const Widget new_window(parent, name);
    new_window.create("toplevel", {});
    new_window.interp().call({"wm", "title", new_window.path(), "About " + title + ".."});

    const Widget label1(new_window, "label1");
    label1.create("label", {"-text",
                            title + "\n" + title + "\n" + std::string(AUTHOR) + "\n" +
                                std::string(WEB_ADDRESS),
                            "-height", 5, "-width", 25, "-relief", "raised", "-background", "white",
                            "-borderwidth", 5});
    label1.pack({"-side", "top", "-padx", 50, "-pady", 5});

    const Widget close_button(new_window, "close_button");
    close_button.create("button", {"-text", "Close Window", "-borderwidth", 5, "-command",
                                   tcl::Obj::list({"destroy", new_window.path()})});
    close_button.pack({"-side", "bottom", "-pady", 20, "-padx", 5});
}

}  // namespace ui
