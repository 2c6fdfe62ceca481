// The context menu in a real Tk on a private display: its entries, where it pops up, and what
// Cut, Copy and About.. reach after each right-click.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/window/main_window_fixture.hpp"
#include "ui/context_menu.hpp"

namespace {

using ContextMenu = MainWindowTest;

TEST_F(ContextMenu, HoldsCutCopyAndAboutWithoutTearOff) {
    build();
    EXPECT_EQ(ui::the_menu, ".exam.the_menu");
    EXPECT_EQ(tk({"winfo", "class", ui::the_menu}), "Menu");
    // Without a tear-off entry the numbering starts at 0, so the loop below can use one index for
    // both the menu and the labels.
    EXPECT_EQ(tk({ui::the_menu, "cget", "-tearoff"}), "0");
    // This is the last entry's index, not a count: 2 means three entries.
    EXPECT_EQ(tk({ui::the_menu, "index", "end"}), "2");
    const std::vector<std::string> labels = {"Cut", "Copy", "About.."};
    for (int entry = 0; entry < 3; ++entry) {
        EXPECT_EQ(tk({ui::the_menu, "type", entry}), "command");
        EXPECT_EQ(tk({ui::the_menu, "entrycget", entry, "-label"}), labels[entry]);
        // The entries have no target until a right-click gives them one, as the check of the Cut
        // command in a later test shows.
        EXPECT_EQ(tk({ui::the_menu, "entrycget", entry, "-command"}), "") << "before a pop-up";
    }
    // Bound on ".", the script also runs for widgets inside the main window, whose binding tags
    // include it. Tk replaces %W with the clicked widget and %X and %Y with the pointer's place on
    // the screen.
    EXPECT_EQ(list({"bind", ".", "<Button-3>"}),
              (std::vector<std::string>{"::brisvane::show_menu", "%W", "%X", "%Y"}));
}

TEST_F(ContextMenu, PopsUpAtThePointerWithNoEntryChosen) {
    build();
    press_new_password(8);
    // The two coordinates differ, so swapping x and y would fail the checks below.
    right_click(rows().back(), 321, 234);
    interp.call({"update"});
    EXPECT_EQ(tk({"winfo", "ismapped", ui::the_menu}), "1");
    EXPECT_EQ(tk({"winfo", "rootx", ui::the_menu}), "321");
    EXPECT_EQ(tk({"winfo", "rooty", ui::the_menu}), "234");
    // With no active entry Tk's answer is not a number, so the test asks for the absence of an
    // integer and not for a certain text.
    EXPECT_EQ(tcl::int_if_any(interp.call({ui::the_menu, "index", "active"})), std::nullopt);
    dismiss_menu();
    interp.call({"update"});
    EXPECT_EQ(tk({"winfo", "ismapped", ui::the_menu}), "0");
    // A grab left behind by the menu would keep pointer events from the rest of the program.
    EXPECT_EQ(tk({"grab", "current"}), "");
}

TEST_F(ContextMenu, ActsOnTheWidgetOfTheLastRightClick) {
    build();
    press_new_password(10);
    press_new_password(10);
    const auto a = rows()[0];
    const auto b = rows()[1];
    // This first click aims the menu at row a and is dismissed without a choice; the click over b
    // must then replace that target.
    right_click(a);
    dismiss_menu();
    // The end index is exclusive: 2 to 7 selects the characters at 2 to 6, which is the substr(2,
    // 5) expected below.
    interp.call({b, "selection", "range", 2, 7});
    choose_over(b, "Copy");
    // Copy was the entry chosen, but Cut must point at b too, since a right-click sets the target
    // of both.
    EXPECT_EQ(tk({ui::the_menu, "entrycget", "Cut", "-command"}),
              "event generate " + b + " <<Cut>>");
    EXPECT_EQ(tk({"clipboard", "get"}), tk({b, "get"}).substr(2, 5));
}

TEST_F(ContextMenu, CutAndCopyMoveExactlyTheSelectionOfARow) {
    build();
    const struct {
        std::string entry;
        bool removes;
    } choices[] = {{"Copy", false}, {"Cut", true}};
    for (const auto& choice : choices) {
        // Each pass works on a new row, so the text that Cut removes cannot affect another pass.
        press_new_password(generator::MAX_LENGTH);
        const auto row = rows().back();
        const auto before = tk({row, "get"});
        interp.call({row, "selection", "range", 3, 9});
        choose_over(row, choice.entry);
        EXPECT_EQ(tk({"clipboard", "get"}), before.substr(3, 6)) << choice.entry;
        // The range 3 to 9 holds six characters, at 3 to 8. Cut must leave the first three and
        // everything from index 9 on, joined together.
        const auto expected = choice.removes ? before.substr(0, 3) + before.substr(9) : before;
        EXPECT_EQ(tk({row, "get"}), expected) << choice.entry;
    }
}

// Clipboard managers skip what carries this type with the value "secret".
constexpr const char* PASSWORD_HINT = "x-kde-passwordManagerHint";

TEST_F(ContextMenu, CutAndCopyMarkThePasswordOnTheClipboardAsSecret) {
    build();
    // Copy comes again after Cut, so the mark is checked when the clipboard already holds a marked
    // password from the pass before.
    for (const std::string choice : {"Copy", "Cut", "Copy"}) {
        press_new_password(20);
        const auto row = rows().back();
        const auto selection = tk({row, "get"}).substr(5, 10);
        interp.call({row, "selection", "range", 5, 15});
        choose_over(row, choice);
        EXPECT_EQ(tk({"clipboard", "get"}), selection) << choice;
        EXPECT_EQ(tk({"clipboard", "get", "-type", PASSWORD_HINT}), "secret") << choice;
        // TARGETS lists the types the clipboard's owner offers. The hint must be there exactly
        // once, however many choices came before.
        const auto targets = list({"clipboard", "get", "-type", "TARGETS"});
        EXPECT_EQ(std::count(targets.begin(), targets.end(), PASSWORD_HINT), 1) << choice;
    }
}

// Selecting text in a row puts it on the primary selection, marked as the clipboard is.
TEST_F(ContextMenu, ARowThatOwnsThePrimarySelectionMarksItAsSecret) {
    build();
    press_new_password(14);
    press_new_password(14);
    // The second row takes the primary selection over from the first, so the mark must follow the
    // change of owner.
    for (const auto& row : rows()) {
        interp.call({row, "selection", "range", 2, 9});
        // Selecting a range makes an entry the owner of the primary selection while it exports its
        // selection; the reads below are then answered by this row.
        EXPECT_EQ(tk({"selection", "own"}), row);
        EXPECT_EQ(tk({"selection", "get"}), tk({row, "get"}).substr(2, 7));
        EXPECT_EQ(tk({"selection", "get", "-type", PASSWORD_HINT}), "secret");
        const auto targets = list({"selection", "get", "-type", "TARGETS"});
        EXPECT_EQ(std::count(targets.begin(), targets.end(), PASSWORD_HINT), 1);
    }
}

TEST_F(ContextMenu, CutAndCopyOfARowWithoutSelectionLeaveTheClipboardAlone) {
    build();
    press_new_password(9);
    const auto row = rows().back();
    const auto password = tk({row, "get"});
    // Clearing makes the program the clipboard's owner and drops earlier types, so a hint found
    // later could only come from the choices below.
    interp.call({"clipboard", "clear"});
    interp.call({"clipboard", "append", "untouched"});
    for (const std::string choice : {"Cut", "Copy"}) {
        choose_over(row, choice);
        EXPECT_EQ(tk({"clipboard", "get"}), "untouched") << choice;
        // Asking for a type that is not offered is an error in Tk, so a result of 1 from catch
        // means the hint is absent.
        EXPECT_EQ(
            interp.call({"catch", tcl::Obj::list({"clipboard", "get", "-type", PASSWORD_HINT})})
                .str(),
            "1")
            << choice << ": the hint was added to text that is not ours";
    }
    EXPECT_EQ(tk({row, "get"}), password);
}

TEST_F(ContextMenu, CutAndCopyOverOtherWidgetsChangeNothing) {
    build();
    press_new_password(12);
    const auto row = rows().back();
    const auto password = tk({row, "get"});
    // A known value, so that a slider moved by a menu choice shows in the check at the end.
    exam->slider.call({"set", 15});
    interp.call({"clipboard", "clear"});
    interp.call({"clipboard", "append", "untouched"});
    // The row keeps a live selection of four characters throughout. If Cut or Copy acted on it and
    // not on the clicked widget, the clipboard or the password would change.
    interp.call({row, "selection", "range", 0, 4});
    for (const std::string path :
         {".exam.lbl1", ".exam.slider", ".exam.passwordbutton", ".exam.exitbutton", ".exam", "."}) {
        choose_over(path, "Cut");
        choose_over(path, "Copy");
        EXPECT_EQ(tk({"clipboard", "get"}), "untouched") << path;
    }
    EXPECT_EQ(tk({row, "get"}), password);
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(tk({".exam.slider", "get"}), "15");
    EXPECT_EQ(tk({".exam.lbl1", "cget", "-text"}).substr(0, 3), "1.U");
    // The exit button was among the widgets clicked, and neither the right-click nor the choice
    // may count as pressing it.
    EXPECT_FALSE(exam->exit_requested());
}

TEST_F(ContextMenu, AboutOpensWhereverTheRightClickWasMade) {
    build();
    press_new_password(6);
    const std::vector<std::string> places = {".exam.slider", rows().back(), ".exam.exitbutton"};
    for (const auto& place : places) {
        choose_over(place, "About..");
    }
    // The main window has six children of its own here, and each of the three choices adds one
    // About window, which makes nine.
    EXPECT_EQ(list({"winfo", "children", ".exam"}).size(), 6u + 3u);
    for (const char* about : {".exam.about1", ".exam.about2", ".exam.about3"}) {
        EXPECT_EQ(tk({"winfo", "class", about}), "Brisvane") << about;
    }
}

}  // namespace
