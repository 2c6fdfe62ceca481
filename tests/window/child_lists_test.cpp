// What a screen reader meets in the real main window, as the accessibility module keeps it: named
// and ordered as the program describes it, kept between questions, a row made out of view found
// when the newest row shows, and a destroyed row gone from its list, whatever its bindings.

#include "accessibility/module/child_lists.hpp"
#include "accessibility/module/state.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/window/main_window_fixture.hpp"
#include "ui/accessible_description.hpp"

namespace {

using accessible::Kind;

class ChildLists : public MainWindowTest {
protected:
    void SetUp() override {
        build();
        module.emplace(tcl::InterpRef(interp.get()), ui::accessible_description(*exam));
        module->watched.told_of_end = accessible::widget_gone;
    }
    void TearDown() override {
        module.reset();
        MainWindowTest::TearDown();
    }

    // The module's own state, as its start makes it; its end lets go of the windows' watches.
    std::optional<accessible::ModuleState> module;

    // The main window's children by name, each found again by its index and its place.
    std::vector<std::string> read_main_window() {
        std::vector<std::string> names;
        const gint count = accessible::child_count(".", Kind::Frame);
        for (gint i = 0; i < count; ++i) {
            const auto child = accessible::child_at(".", Kind::Frame, i);
            EXPECT_TRUE(child.has_value()) << i;
            EXPECT_EQ(accessible::index_of_child(".", Kind::Frame, child->path), i) << child->path;
            names.push_back(accessible::name_of(child->path, child->kind));
        }
        EXPECT_FALSE(accessible::child_at(".", Kind::Frame, count).has_value());
        EXPECT_FALSE(accessible::child_at(".", Kind::Frame, -1).has_value());
        return names;
    }

    // What the main window should read with rows `first` to `last`.
    static std::vector<std::string> with_rows(int first, int last) {
        std::vector<std::string> names = {"Length", "New Password"};
        for (int row = first; row <= last; ++row) {
            names.push_back("Password " + std::to_string(row));
        }
        names.push_back("Exit");
        return names;
    }

    // The names after the instructions, whose name is their long text.
    std::vector<std::string> after_instructions() {
        const std::vector<std::string> names = read_main_window();
        return names.empty() ? names : std::vector<std::string>(names.begin() + 1, names.end());
    }
};

TEST_F(ChildLists, TheWindowReadsAsTheProgramDescribesItAndIsKeptBetweenQuestions) {
    EXPECT_EQ(after_instructions(), with_rows(1, 0));
    for (int press = 0; press < 3; ++press) {
        press_new_password(8);
    }
    // Unseen by the module, the rows are not read: the lists are kept.
    EXPECT_EQ(after_instructions(), with_rows(1, 0));
    accessible::widget_came(rows().back());
    EXPECT_EQ(after_instructions(), with_rows(1, 3));
}

TEST_F(ChildLists, RowsMadeOutOfViewAreFoundWhenTheNewestShows) {
    press_new_password(8);
    accessible::widget_came(rows().back());
    EXPECT_EQ(after_instructions(), with_rows(1, 1));
    // Three pages of rows, of which the module hears of the newest only.
    for (int press = 0; press < 150; ++press) {
        press_new_password(8);
    }
    accessible::widget_came(rows().back());
    EXPECT_EQ(after_instructions(), with_rows(1, 151));
}

TEST_F(ChildLists, ADestroyedRowLeavesItsList) {
    for (int press = 0; press < 3; ++press) {
        press_new_password(8);
    }
    EXPECT_EQ(after_instructions(), with_rows(1, 3));
    // Tk tells of the row's end whatever its bindings: here it has no binding tags but its own,
    // and its own Destroy binding stops there.
    const std::string second = rows().at(1);
    interp.call({"bindtags", second, tcl::Obj::list({second})});
    interp.call({"bind", second, "<Destroy>", "break"});
    interp.call({"destroy", second});
    std::vector<std::string> expected = with_rows(1, 3);
    expected.erase(expected.begin() + 3);
    EXPECT_EQ(after_instructions(), expected);
    EXPECT_EQ(accessible::index_of_child(".", Kind::Frame, second), -1);
}

}  // namespace
