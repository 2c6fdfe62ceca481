// The main window built in a real Tk on a private display: its widgets and their settings, the
// rows New Password adds, the message when no password can be made, and Exit.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "generator/byte_source.hpp"
#include "generator/password.hpp"
#include "tests/window/main_window_fixture.hpp"
#include "ui/guards/background_errors.hpp"

#include <tk.h>

namespace {

using generator::CHARACTER_POOL;
using MainWindow = MainWindowTest;

TEST_F(MainWindow, StartsAsTheProgramBrisvaneWithoutOptions) {
    EXPECT_EQ(tk({"winfo", "class", "."}), "Brisvane");
    EXPECT_EQ(tk({"set", "argv0"}), "brisvane");
    EXPECT_EQ(tk({"info", "exists", "argv"}), "0") << "Tk_Init read only the program's pins";
    EXPECT_EQ(tk({"info", "commands", "exit"}), "") << "no script can end the process";
}

TEST_F(MainWindow, HasTheTitleAndTheWidgetsWithTheirSettingsAndPackingInOrder) {
    build();
    EXPECT_EQ(tk({"wm", "title", "."}), "Brisvane " BRISVANE_VERSION);
    EXPECT_EQ(list({"pack", "slaves", "."}), std::vector<std::string>{".exam"});
    EXPECT_EQ(list({"pack", "slaves", ".exam"}),
              (std::vector<std::string>{".exam.lbl1", ".exam.slider", ".exam.passwordbutton",
                                        ".exam.exitbutton"}))
        << "no rows at start";

    const ExpectedWidget widgets[] = {
        {".exam",
         "TFrame",
         {},
         {{"-in", "."}, {"-padx", "50"}, {"-fill", "both"}, {"-expand", "1"}}},
        {".exam.lbl1",
         "TLabel",
         {{"-text",
           "1.Use Slider for the length of an Password.\n2. Click Password Button. \n"
           "3. Higlight password with cursor\n4. Press CTRL-C or use right mouse-click"},
          {"-font", "arial"},
          {"-relief", "raised"},
          {"-borderwidth", "2"},
          {"-background", "white"}},
         {{"-in", ".exam"}, {"-side", "top"}, {"-pady", "10"}, {"-padx", "0"}}},
        {".exam.slider",
         "Scale",
         {{"-from", "6.0"},
          {"-to", "26.0"},
          {"-orient", "horizontal"},
          {"-length", "200"},
          {"-borderwidth", "3"},
          {"-resolution", "1.0"},
          {"-showvalue", "1"}},
         {{"-in", ".exam"}, {"-side", "top"}, {"-padx", "0"}, {"-pady", "0"}}},
        {".exam.passwordbutton",
         "Button",
         {{"-text", "New Password"}, {"-width", "15"}},
         {{"-in", ".exam"}, {"-side", "top"}, {"-padx", "5"}, {"-pady", "5"}}},
        {".exam.exitbutton",
         "Button",
         {{"-text", "Exit"}, {"-width", "20"}, {"-borderwidth", "3"}},
         {{"-in", ".exam"}, {"-side", "bottom"}, {"-padx", "5"}, {"-pady", "5"}}},
    };
    for (const auto& widget : widgets) {
        expect_widget(widget);
    }
    EXPECT_EQ(exam->slider.call({"get"}).str(), "6");
}

TEST_F(MainWindow, NewPasswordAddsARowOfTheSlidersLength) {
    build();
    for (int length : {generator::MIN_LENGTH, generator::MAX_LENGTH}) {
        press_new_password(length);
        const auto row = rows().back();
        EXPECT_TRUE(is_password(tk({row, "get"}), length)) << tk({row, "get"});
        EXPECT_EQ(tk({row, "cget", "-width"}), "26");
        EXPECT_EQ(tk({row, "cget", "-borderwidth"}), "2");
        const auto packed = packing(row);
        EXPECT_EQ(packed.at("-side"), "top");
        EXPECT_EQ(packed.at("-padx"), "5");
        EXPECT_EQ(packed.at("-pady"), "4");
    }
    EXPECT_EQ(rows().size(), 2u);
}

// However the slider gives its value (a fraction with another resolution, more digits), a press
// makes a password of the nearest whole length within the bounds.
TEST_F(MainWindow, ReadsTheSliderAsANumberRoundedToALength) {
    build();
    struct Case {
        const char* resolution;
        int digits;
        double value;
        int length;
    };
    const Case cases[] = {
        {"1", 4, 6, 6}, {"0.5", 0, 11.5, 12}, {"0.5", 0, 11.0, 11}, {"0.1", 3, 25.6, 26}};
    for (const auto& c : cases) {
        exam->slider.call({"configure", "-resolution", c.resolution, "-digits", c.digits});
        exam->slider.call({"set", c.value});
        exam->PasswordButton.call({"invoke"});
        EXPECT_TRUE(is_password(tk({rows().back(), "get"}), c.length))
            << "slider at " << exam->slider.call({"get"}).str();
    }
    EXPECT_EQ(rows().size(), std::size(cases));
}

TEST_F(MainWindow, RowsStayInPressingOrderAndKeepTheirPasswords) {
    build();
    std::vector<std::string> shown;
    for (int press = 0; press < 10; ++press) {
        const int length = generator::MIN_LENGTH + 2 * press;
        press_new_password(length);
        shown.push_back(tk({rows().back(), "get"}));
        ASSERT_TRUE(is_password(shown.back(), length)) << shown.back();
    }
    exam->slider.call({"set", 17});
    interp.call({"update"});

    const auto now = rows();
    ASSERT_EQ(now.size(), 10u);
    std::vector<std::string> kept;
    for (const auto& row : now) {
        kept.push_back(tk({row, "get"}));
    }
    EXPECT_EQ(kept, shown);
    EXPECT_EQ(std::set<std::string>(kept.begin(), kept.end()).size(), 10u);
    // Rows stack between New Password and Exit, oldest on top.
    const auto y = [&](const std::string& path) { return std::stoi(tk({"winfo", "rooty", path})); };
    EXPECT_LT(y(".exam.passwordbutton"), y(now.front()));
    EXPECT_TRUE(std::is_sorted(now.begin(), now.end(),
                               [&](const auto& a, const auto& b) { return y(a) < y(b); }));
    EXPECT_LT(y(now.back()), y(".exam.exitbutton"));
}

TEST_F(MainWindow, RowsShowPasswordsExactlyEvenWhenTheyLookLikeTcl) {
    const std::vector<std::string> texts = {"[]{}()*/,.@$", "[exit]",           "$argv0", "{",
                                            "}{",           "[set argv0 pwned]"};
    auto next = texts.begin();
    build([&next](int) { return generator::Secret(*next++); });
    for (std::size_t i = 0; i < texts.size(); ++i) {
        exam->PasswordButton.call({"invoke"});
    }
    std::vector<std::string> shown;
    for (const auto& row : rows()) {
        shown.push_back(tk({row, "get"}));
    }
    EXPECT_EQ(shown, texts);
    EXPECT_EQ(tk({"set", "argv0"}), "brisvane");
}

// A row holds at most MAX_ROW_CHARACTERS: an insertion that would make it longer, however it
// comes, is refused whole, and every later edit is still checked.
TEST_F(MainWindow, RowsHoldAtMostTheirBoundAndRefuseLongerInsertionsWhole) {
    build();
    press_new_password(6);
    const auto row = rows().back();
    const std::string password = tk({row, "get"});
    const auto length = [&] { return std::stoi(tk({row, "index", "end"})); };
    struct Case {
        std::string inserted;
        int length_after;
    };
    const std::string accented = "\xc3\xa9";  // two bytes, one character
    std::string many_accented;
    for (int i = 0; i < ui::MAX_ROW_CHARACTERS - 6; ++i) {
        many_accented += accented;
    }
    const Case cases[] = {
        {std::string(ui::MAX_ROW_CHARACTERS - 5, 'x'), 6},  // one beyond: nothing of it
        {std::string(4'000'000, 'x'), 6},
        {many_accented, ui::MAX_ROW_CHARACTERS},  // exactly the bound
        {"y", ui::MAX_ROW_CHARACTERS},
        {"[exit]", ui::MAX_ROW_CHARACTERS},
    };
    for (const auto& [inserted, length_after] : cases) {
        tk({row, "insert", "end", inserted});
        EXPECT_EQ(length(), length_after) << inserted.size() << " bytes inserted";
    }
    EXPECT_EQ(tk({row, "get"}), password + many_accented);
    tk({row, "delete", 0, "end"});
    EXPECT_EQ(length(), 0) << "deleting is never refused";
    tk({row, "insert", 0, "abc"});
    EXPECT_EQ(tk({row, "get"}), "abc");
    EXPECT_EQ(tk({row, "cget", "-validate"}), "key") << "a refusal leaves the check on";
}

TEST_F(MainWindow, TellsWhyWhenNoSecureRandomnessCanBeHad) {
    build(no_password);
    std::string message;
    std::string detail;
    // The message box waits for an answer in its own event loop; this reads it and answers.
    const tcl::Command answer(interp, "::test::answer", [&](auto) {
        message = tk({".__tk__messagebox.msg", "cget", "-text"});
        detail = tk({".__tk__messagebox.dtl", "cget", "-text"});
        interp.call({".__tk__messagebox.ok", "invoke"});
    });
    interp.call({"after", 0, tcl::Obj::list({answer.name()})});
    exam->PasswordButton.call({"invoke"});

    EXPECT_EQ(message, "No password was made: there is no secure source of random numbers.");
    EXPECT_NE(detail.find("Function not implemented"), std::string::npos) << detail;
    EXPECT_TRUE(rows().empty());
}

// Exit ends the loop with no About window open and with two; the windows still exist when it
// ends, for main to close.
TEST_F(MainWindow, ExitStopsTheEventLoopWithOrWithoutAboutWindows) {
    for (const int about_windows : {0, 2}) {
        build();
        for (int i = 0; i < about_windows; ++i) {
            choose_over(".exam.lbl1", "About..");
        }
        interp.call({"after", 50, tcl::Obj::list({".exam.exitbutton", "invoke"})});
        // Should Exit fail, the loop still ends when this timer closes the window.
        const tcl::Obj timer = interp.call({"after", 10000, tcl::Obj::list({"destroy", "."})});
        ui::run_event_loop([this] { return exam->exit_requested(); });
        interp.call({"after", "cancel", timer});
        EXPECT_TRUE(exam->exit_requested()) << about_windows;
        EXPECT_EQ(tk({"winfo", "exists", "."}), "1") << about_windows;
        EXPECT_EQ(list({"winfo", "children", ".exam"}).size(), 5u + about_windows)
            << "the menu, four widgets and the About windows are still open";
        exam.reset();
        interp.call({"destroy", ".exam"});
    }
}

TEST_F(MainWindow, ClosingTheMainWindowStopsTheEventLoop) {
    build();
    interp.call({"after", 50, tcl::Obj::list({"destroy", "."})});
    ui::run_event_loop([this] { return exam->exit_requested(); });
    EXPECT_FALSE(exam->exit_requested());
    EXPECT_EQ(Tk_GetNumMainWindows(), 0);
}

// A callback that fails while the event loop runs it fails the test at once, with its message.
TEST_F(MainWindow, AFailingCallbackFailsTheTestWithItsMessage) {
    build();
    const tcl::Command thrower(interp, "::test::thrower",
                               [](auto) { throw std::runtime_error("the callback broke"); });
    interp.call({"after", 0, tcl::Obj::list({thrower.name()})});
    EXPECT_NONFATAL_FAILURE(interp.call({"update"}), "the callback broke");
}

// The program's own handler writes a failing callback's error in one line and opens no window;
// the program goes on.
TEST_F(MainWindow, WritesBackgroundErrorsInOneLineAndGoesOn) {
    build();
    ui::report_background_errors(interp);
    interp.call({"after", 0, tcl::Obj::list({"error", "first line\nsecond line"})});
    testing::internal::CaptureStderr();
    interp.call({"update"});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "brisvane: first line second line\n");
    EXPECT_EQ(list({"winfo", "children", "."}), std::vector<std::string>{".exam"});
    press_new_password(8);
    EXPECT_TRUE(is_password(tk({rows().back(), "get"}), 8));
}

// The main window's objects take their commands and the bindings that name them with them, so
// that no binding is left to call a command that is gone.
TEST_F(MainWindow, LeavesNoCommandOrBindingOfItsOwnWhenItGoes) {
    build();
    press_new_password(6);
    EXPECT_FALSE(list({"bind", "."}).empty());
    exam.reset();
    EXPECT_EQ(list({"bind", "."}), std::vector<std::string>{});
    for (const char* tag : {"BrisvaneRowBeforeCopy", "BrisvaneRowAfterCopy"}) {
        EXPECT_EQ(list({"bind", tag}), std::vector<std::string>{}) << tag;
    }
    EXPECT_EQ(list({"bind", "Button", "<Return>"}), std::vector<std::string>{});
    EXPECT_EQ(list({"info", "commands", "::brisvane::*"}),
              std::vector<std::string>{"::brisvane::report_background_error"});
}

}  // namespace
