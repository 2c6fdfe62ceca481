// The About window in a real Tk on a private display: its content, its independence from other
// About windows and from the main window. (Exit with About windows open: exam_test.)

#include <gtest/gtest.h>

#include <string>

#include "tests/window/main_window_fixture.hpp"
#include "ui/context_menu.hpp"

namespace {

using AboutWindow = MainWindowTest;

TEST_F(AboutWindow, NamesTheProgramItsVersionAndItsAuthor) {
    build();
    choose_over(".exam.lbl1", "About..");
    // The first About window is numbered 1, and the tests below find later ones at .exam.about2
    // and .exam.about3.
    const std::string about = ".exam.about1";
    EXPECT_EQ(tk({"winfo", "class", about}), "Brisvane") << "grouped with the main window";
    EXPECT_EQ(tk({"wm", "transient", about}), ".");
    // A toplevel names itself here; a frame drawn inside the main window would name the window
    // around it instead.
    EXPECT_EQ(tk({"winfo", "toplevel", about}), about);
    EXPECT_EQ(tk({"wm", "title", about}), "About Brisvane " BRISVANE_VERSION "..");

    // Each entry gives a path, a widget class, the widget's options and its pack options. The
    // label's text has four lines in a height of 5.
    const ExpectedWidget widgets[] = {
        {about + ".label1",
         "Label",
         {{"-text",
           "Brisvane " BRISVANE_VERSION "\nBrisvane " BRISVANE_VERSION "\nThe Brisvane developers\n"
           "https://brisvane.example.org/"},
          {"-height", "5"},
          {"-width", "25"},
          {"-relief", "raised"},
          {"-background", "white"},
          {"-borderwidth", "5"}},
         {{"-side", "top"}, {"-padx", "50"}, {"-pady", "5"}}},
        {about + ".close_button",
         "Button",
         {{"-text", "Close Window"}, {"-borderwidth", "5"}},
         {{"-side", "bottom"}, {"-padx", "5"}, {"-pady", "20"}}},
    };
    // Tk lists packed widgets in packing order, so this one comparison checks the order and that
    // nothing else is packed.
    EXPECT_EQ(list({"pack", "slaves", about}),
              (std::vector<std::string>{widgets[0].path, widgets[1].path}));
    for (const auto& widget : widgets) {
        expect_widget(widget);
    }
    // Pending events and idle work run first, so a grab set late would still be seen.
    interp.call({"update"});
    EXPECT_EQ(tk({"grab", "current"}), "") << "the About window is modeless";
}

TEST_F(AboutWindow, EachClosesOnlyItself) {
    build();
    press_new_password(6);
    choose_over(".exam.lbl1", "About..");
    choose_over(".exam.lbl1", "About..");
    interp.call({".exam.about1.close_button", "invoke"});
    EXPECT_EQ(tk({"winfo", "exists", ".exam.about1"}), "0");
    EXPECT_EQ(tk({"winfo", "exists", ".exam.about2"}), "1");
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(tk({"winfo", "exists", ".exam"}), "1");

    interp.call({".exam.about2.close_button", "invoke"});
    EXPECT_EQ(tk({"winfo", "exists", ".exam.about2"}), "0");
    // Both earlier windows are gone by now, yet the next one is about3: a closed window's number
    // is not used again.
    choose_over(".exam.lbl1", "About..");
    EXPECT_EQ(tk({"winfo", "exists", ".exam.about3"}), "1") << "more open after closing";
}

// The main window's Button-3 binding sits on ".". By default a widget's binding tags include its
// nearest toplevel, which for these three paths is .exam.about1, so the binding does not reach
// them.
TEST_F(AboutWindow, GetsNoContextMenu) {
    build();
    choose_over(".exam.lbl1", "About..");
    interp.call({"update"});
    for (const char* path : {".exam.about1", ".exam.about1.label1", ".exam.about1.close_button"}) {
        right_click(path);
        interp.call({"update"});
        EXPECT_EQ(tk({"winfo", "ismapped", ui::the_menu}), "0") << path;
    }
}

}  // namespace
