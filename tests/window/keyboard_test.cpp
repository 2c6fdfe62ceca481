// The main window by keyboard in a real Tk on a private display: the Tab order, Return and
// Enter on buttons, the Menu key and Shift+F10, and Escape in an About window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/window/main_window_fixture.hpp"

namespace {

using Keyboard = MainWindowTest;

// Key events go to the widget with the focus, so the test gives it the focus first.
void press_key(tcl::Interp& interp, const std::string& path, const char* key) {
    interp.call({"update"});
    interp.call({"focus", "-force", path});
    interp.call({"update"});
    interp.call({"event", "generate", path, key});
    // A button pressed by key shows itself pressed for 100 ms before it acts.
    interp.call({"after", 150});
    interp.call({"update"});
}

// Where the keyboard focus of the main window is, or is about to be.
std::string focus_of(tcl::Interp& interp) {
    interp.call({"update"});
    return interp.call({"focus", "-lastfor", "."}).str();
}

// Presses Tab (`event` <<NextWindow>>) or Shift+Tab (<<PrevWindow>>) `times` times, starting
// at the window itself, and returns where the focus went at each press.
std::vector<std::string> traverse(tcl::Interp& interp, const char* event, int times) {
    std::vector<std::string> visited;
    interp.call({"update"});
    std::string at = ".";
    for (int press = 0; press < times; ++press) {
        interp.call({"event", "generate", at, event});
        at = focus_of(interp);
        visited.push_back(at);
    }
    return visited;
}

TEST_F(Keyboard, TabGoesFromTheSliderToNewPasswordTheNewestRowOnToExit) {
    build();
    EXPECT_EQ(traverse(interp, "<<NextWindow>>", 4),
              (std::vector<std::string>{".exam.slider", ".exam.passwordbutton", ".exam.exitbutton",
                                        ".exam.slider"}));
    for (int press = 0; press < 3; ++press) {
        press_new_password(6 + press);
    }
    const auto all = rows();
    EXPECT_EQ(traverse(interp, "<<NextWindow>>", 7),
              (std::vector<std::string>{".exam.slider", ".exam.passwordbutton", all[2], all[1],
                                        all[0], ".exam.exitbutton", ".exam.slider"}));
    interp.call({"event", "generate", ".exam.slider", "<<PrevWindow>>"});
    EXPECT_EQ(focus_of(interp), ".exam.exitbutton");
    interp.call({"event", "generate", ".exam.exitbutton", "<<PrevWindow>>"});
    EXPECT_EQ(focus_of(interp), all[0]) << "Shift+Tab from Exit reaches the oldest row";
    interp.call({"event", "generate", all[2], "<<PrevWindow>>"});
    EXPECT_EQ(focus_of(interp), ".exam.passwordbutton");
}

// The instructions have the focus as the window opens, outside the order: Tab goes from them to
// the slider, Shift+Tab to Exit, as from the window itself.
TEST_F(Keyboard, TheInstructionsHaveTheFocusFirstAndTabLeavesThemForTheOrder) {
    build();
    EXPECT_EQ(focus_of(interp), ".exam.lbl1");
    interp.call({"event", "generate", ".exam.lbl1", "<<NextWindow>>"});
    EXPECT_EQ(focus_of(interp), ".exam.slider");
    interp.call({"focus", ".exam.lbl1"});
    interp.call({"event", "generate", ".exam.lbl1", "<<PrevWindow>>"});
    EXPECT_EQ(focus_of(interp), ".exam.exitbutton");
}

TEST_F(Keyboard, TabSelectsTheNewPasswordForCtrlC) {
    build();
    press_new_password(12);
    interp.call({"update"});
    interp.call({"event", "generate", ".exam.passwordbutton", "<<NextWindow>>"});
    const auto row = rows().front();
    EXPECT_EQ(focus_of(interp), row);
    EXPECT_EQ(tk({row, "selection", "present"}), "1");
    EXPECT_EQ(tk({"selection", "get"}), tk({row, "get"}));
}

// As in GTK, Page Up and Page Down move the length by a tenth of its range, within its bounds.
TEST_F(Keyboard, PageUpAndPageDownMoveTheSliderByATenth) {
    const struct {
        int from;
        const char* key;
        int to;
    } cases[] = {
        {6, "<Prior>", 8},  {12, "<Prior>", 14}, {25, "<Prior>", 26}, {26, "<Prior>", 26},
        {12, "<Next>", 10}, {7, "<Next>", 6},    {6, "<Next>", 6},
    };
    build();
    for (const auto& c : cases) {
        interp.call({".exam.slider", "set", c.from});
        press_key(interp, ".exam.slider", c.key);
        EXPECT_EQ(interp.to_int(interp.call({".exam.slider", "get"})), c.to)
            << c.key << " from " << c.from;
    }
}

TEST_F(Keyboard, ReturnAndEnterPressAButton) {
    build();
    for (const char* key : {"<Return>", "<KP_Enter>", "<space>"}) {
        press_key(interp, ".exam.passwordbutton", key);
    }
    EXPECT_EQ(rows().size(), 3u);
}

TEST_F(Keyboard, TheMenuKeyAndShiftF10OpenTheMenuForTheFocusedRow) {
    build();
    press_new_password(6);
    const auto row = rows().front();
    for (const char* key : {"<Key-Menu>", "<Shift-Key-F10>"}) {
        press_key(interp, row, key);
        EXPECT_EQ(tk({"winfo", "ismapped", ui::the_menu}), "1") << key;
        EXPECT_EQ(tk({ui::the_menu, "entrycget", "Copy", "-command"}),
                  "event generate " + row + " <<Copy>>");
        // Next to the row: below its lower left corner.
        EXPECT_EQ(tk({"winfo", "rootx", ui::the_menu}), tk({"winfo", "rootx", row}));
        dismiss_menu();
    }
}

TEST_F(Keyboard, EscapeClosesTheAboutWindowThatHasTheFocus) {
    build();
    choose_over(".exam.lbl1", "About..");
    choose_over(".exam.lbl1", "About..");
    press_key(interp, ".exam.about2.close_button", "<Escape>");
    EXPECT_EQ(tk({"winfo", "exists", ".exam.about2"}), "0");
    EXPECT_EQ(tk({"winfo", "exists", ".exam.about1"}), "1");
    EXPECT_EQ(tk({"tk_focusNext", ".exam.about1"}), ".exam.about1.close_button");
}

}  // namespace
