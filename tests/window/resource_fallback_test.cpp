// Resource values that Tk cannot use, in a real Tk on a private display: for every appearance
// option of every kind of widget the program makes, a bad value in the option database leaves
// the widget made, with the option at Tk's default; and no font resource makes a font taller
// than the bound; an X error the server sends ends nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/window/main_window_fixture.hpp"
#include "ui/guards/desktop_scale.hpp"
#include "ui/guards/pinned_options.hpp"
#include "ui/widget.hpp"

// Xlib's macros (None, Bool) would clash with GoogleTest's names: it comes last.
#include <X11/Xlib.h>
#include <tk.h>

namespace {

const char* const KINDS[] = {"entry",     "button",     "scale",      "label",
                             "toplevel",  "frame",      "menu",       "canvas",
                             "scrollbar", "ttk::frame", "ttk::label", "ttk::button"};

// Values Tk cannot use, by the type of the option.
std::vector<std::string> bad_values(const std::string& option) {
    if (option == "-font") {
        return {"{", "Helvetica {"};
    }
    if (option.ends_with("relief")) {
        return {"bogus", ""};
    }
    if (option.ends_with("background") || option.ends_with("foreground") ||
        option.ends_with("color")) {
        return {"notacolor", "#12"};
    }
    return {"abc", "1 2 3 4 5"};  // a distance, or a padding of at most four
}

struct Appearance {
    std::string option;
    std::string database_name;
    std::string value;  // as a widget made without resources has it
};

class ResourceFallback : public MainWindowTest {
protected:
    // The size a widget asks for, as "width height".
    std::string size_of(const ui::Widget& widget) {
        return tk({"winfo", "reqwidth", widget.path()}) + ' ' +
               tk({"winfo", "reqheight", widget.path()});
    }

    // The appearance options of a widget of `kind`, with their values when no resource is set;
    // sets `plain_size` to the size it asks for.
    std::vector<Appearance> appearance_of(const char* kind) {
        interp.call({"option", "clear"});
        const ui::Widget plain(ui::Widget::root(interp), "plain");
        plain.create(kind, {});
        plain_size = size_of(plain);
        std::vector<Appearance> found;
        const auto appearance = ui::appearance_options();
        for (const auto& entry : interp.to_list(plain.call({"configure"}))) {
            const auto fields = interp.to_list(entry);
            if (fields.size() == 5 && std::find(appearance.begin(), appearance.end(),
                                                fields[0].str()) != appearance.end()) {
                found.push_back({fields[0].str(), fields[1].str(), fields[4].str()});
            }
        }
        interp.call({"destroy", plain.path()});
        return found;
    }

    std::string plain_size;
};

TEST_F(ResourceFallback, AValueTkCannotUseLeavesTheOptionAtItsDefault) {
    int made = 0;
    for (const char* kind : KINDS) {
        for (const auto& [option, database_name, value] : appearance_of(kind)) {
            for (const std::string& bad : bad_values(option)) {
                interp.call({"option", "clear"});
                interp.call({"option", "add", "*" + database_name, bad, "userDefault"});
                const ui::Widget widget(ui::Widget::root(interp), "w" + std::to_string(++made));
                EXPECT_NO_THROW(widget.create(kind, {}))
                    << kind << ' ' << database_name << ": " << bad;
                // Themed labels and buttons keep a padding they cannot use, and lay out as with
                // none: Tk makes them all the same.
                const bool unchecked = std::string(kind) != "ttk::frame" &&
                                       std::string(kind).starts_with("ttk::") &&
                                       option == "-padding";
                if (tk({"winfo", "exists", widget.path()}) == "1") {
                    if (!unchecked) {
                        EXPECT_EQ(size_of(widget), plain_size)
                            << kind << ' ' << database_name << ": " << bad;
                        EXPECT_EQ(tk({widget.path(), "cget", option}), value)
                            << kind << ' ' << database_name << ": " << bad;
                    }
                    interp.call({"destroy", widget.path()});
                }
            }
        }
    }
    EXPECT_GT(made, 100) << "every kind has its appearance options";
}

// A value Tk can use still comes through, beside one it cannot.
TEST_F(ResourceFallback, UsableValuesStillApply) {
    interp.call({"option", "clear"});
    interp.call({"option", "add", "*Entry.background", "yellow", "userDefault"});
    interp.call({"option", "add", "*Entry.relief", "bogus", "userDefault"});
    const ui::Widget row(ui::Widget::root(interp), "row");
    row.create("entry", {"-width", 26});
    EXPECT_EQ(tk({row.path(), "cget", "-background"}), "yellow");
    EXPECT_EQ(tk({row.path(), "cget", "-relief"}), "sunken");
    EXPECT_EQ(tk({row.path(), "cget", "-width"}), "26");
}

// Sizes in points and in pixels (negative), far beyond any screen, are drawn at the bound.
TEST_F(ResourceFallback, NoFontResourceMakesAFontTallerThanTheBound) {
    int made = 0;
    for (const char* font : {"Helvetica 3000", "Helvetica 30000", "Helvetica -30000",
                             "{DejaVu Sans} 2000 bold", "fixed 99999"}) {
        for (const char* kind : {"entry", "button", "scale", "label", "menu"}) {
            interp.call({"option", "clear"});
            interp.call({"option", "add", "*font", font, "userDefault"});
            const ui::Widget widget(ui::Widget::root(interp), "f" + std::to_string(++made));
            widget.create(kind, {});
            const tcl::Obj used = widget.call({"cget", "-font"});
            EXPECT_LE(std::stoi(tk({"font", "metrics", used, "-linespace"})),
                      2 * ui::max_font_pixels())
                << kind << ' ' << font;
            interp.call({"destroy", widget.path()});
        }
    }
}

// A request the X server refuses, made behind Tk's back: Xlib's own handler would end the
// process; the program's writes a line, once, and goes on.
TEST_F(ResourceFallback, AnXErrorIsALineAndTheProgramGoesOn) {
    Display* const display = Tk_Display(Tk_MainWindow(interp.get()));
    testing::internal::CaptureStderr();
    for (int time = 0; time < 3; ++time) {
        XMapWindow(display, 0x7777777);  // no such window: BadWindow
        XSync(display, False);
    }
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(written,
              "brisvane: the X server refused a request (X_MapWindow): BadWindow (invalid Window "
              "parameter)\n");
    EXPECT_EQ(tk({"winfo", "exists", "."}), "1");
}

}  // namespace
