// Long use in a real Tk on a private display: ten thousand presses of New Password, every row
// checked, the window still whole and the program still able to end. Runs in the sanitizer
// build too, where a leak or a stray write fails it.

#include <gtest/gtest.h>

#include <string>

#include "tests/window/main_window_fixture.hpp"

namespace {

using Endurance = MainWindowTest;

constexpr int PRESSES = 10'000;

int length_of_press(int press) {
    return generator::MIN_LENGTH + press % (generator::MAX_LENGTH - generator::MIN_LENGTH + 1);
}

TEST_F(Endurance, TenThousandPressesMakeTenThousandGoodRowsAndExitStillWorks) {
    build();
    for (int press = 0; press < PRESSES; ++press) {
        exam->slider.call({"set", length_of_press(press)});
        exam->myButton();
        if (press % 1000 == 999) {
            interp.call({"update"});  // drawn as it grows, as a person would see it
        }
    }
    interp.call({"update"});

    const auto all = rows();
    ASSERT_EQ(all.size(), static_cast<std::size_t>(PRESSES));
    for (int press = 0; press < PRESSES; ++press) {
        const auto text = tk({all[press], "get"});
        ASSERT_TRUE(is_password(text, static_cast<std::size_t>(length_of_press(press))))
            << "row " << press + 1 << " holds '" << text << "'";
    }

    // The window stays within the screen with Exit and the newest row in view; Shift+Tab from
    // Exit brings the first row back into view.
    EXPECT_LE(std::stoi(tk({"winfo", "height", "."})),
              std::stoi(tk({"winfo", "screenheight", "."})));
    EXPECT_EQ(tk({"winfo", "ismapped", ".exam.exitbutton"}), "1");
    EXPECT_TRUE(in_view(all.back()));
    EXPECT_FALSE(in_view(all.front()));
    interp.call({"event", "generate", ".exam.exitbutton", "<<PrevWindow>>"});
    EXPECT_TRUE(in_view(all.front()));
    EXPECT_EQ(tk({"focus", "-lastfor", "."}), all.front());

    exam->ExitButton.call({"invoke"});
    ui::run_event_loop([this] { return exam->exit_requested(); });
    EXPECT_TRUE(exam->exit_requested());
}

}  // namespace
