// The About window: a toplevel of the program's class with the name, version and author, and
// a Close Window button.

#include "ui/about_window.hpp"

#include <string>

#include "ui/guards/desktop_scale.hpp"
#include "ui/version.hpp"

namespace ui {

void open_new_window(const Widget& parent, std::string_view name) {
    const std::string title(PROGRAM_TITLE);
    const Widget new_window(parent, name);
    // The program's class, so that taskbars group the window with the main window, and
    // transient for the main window, so that window managers keep it with that.
    new_window.create("toplevel", {"-class", PROGRAM_CLASS});
    tcl::Interp& interp = new_window.interp();
    interp.call({"wm", "title", new_window.path(), "About " + title + ".."});
    interp.call(
        {"wm", "transient", new_window.path(), interp.call({"winfo", "toplevel", parent.path()})});
    interp.call(
        {"bind", new_window.path(), "<Escape>", tcl::Obj::list({"destroy", new_window.path()})});

    // The name and version twice, then the author and the web address: the About text as the
    // program has always shown it.
    const Widget label1(new_window, "label1");
    label1.create(
        "label",
        {"-text", title + "\n" + title + "\nThe Brisvane developers\nhttps://brisvane.example.org/",
         "-height", 5, "-width", 25, "-relief", "raised", "-background", "white", "-borderwidth",
         px(5)});
    label1.pack({"-side", "top", "-padx", px(50), "-pady", px(5)});

    const Widget close_button(new_window, "close_button");
    close_button.create("button", {"-text", "Close Window", "-borderwidth", px(5), "-command",
                                   tcl::Obj::list({"destroy", new_window.path()})});
    close_button.pack({"-side", "bottom", "-pady", px(20), "-padx", px(5)});
    // The button has the focus once the window shows, so that Return or Space closes it.
    interp.call({"focus", close_button.path()});
}

}  // namespace ui
