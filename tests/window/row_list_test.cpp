// The rows' view in a real Tk on a private display: nothing scrolls while the rows fit; in a
// window made smaller they scroll with a scrollbar, the wheel and the focus.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/window/main_window_fixture.hpp"

namespace {

using RowView = MainWindowTest;

double first_in_view(tcl::Interp& interp) {
    return std::stod(interp.to_list(interp.call({".exam.rows.view", "yview"})).at(0).str());
}

TEST_F(RowView, WhileTheRowsFitNothingScrollsAndNoScrollbarShows) {
    build();
    for (int press = 0; press < 5; ++press) {
        press_new_password(6);
    }
    for (const auto& row : rows()) {
        EXPECT_TRUE(in_view(row)) << row;
    }
    EXPECT_EQ(tk({".exam.rows.view", "yview"}), "0.0 1.0");
    EXPECT_EQ(tk({"winfo", "ismapped", ".exam.rows.bar"}), "0");
    // The rows stack exactly as if packed straight into the window: a row's height and padding
    // apart, with no gap of the view's own.
    const auto at = [this](const char* what, const std::string& path) {
        return std::stoi(tk({"winfo", what, path}));
    };
    const auto all = rows();
    EXPECT_EQ(at("rooty", all[1]) - at("rooty", all[0]), at("height", all[0]) + 2 * 4);
    EXPECT_EQ(at("rooty", all[0]) - at("rooty", ".exam.rows"), 4);
    EXPECT_EQ(at("width", ".exam.rows"), at("width", all[0]) + 2 * 5);
}

TEST_F(RowView, InAWindowMadeSmallerTheRowsScroll) {
    build();
    for (int press = 0; press < 12; ++press) {
        press_new_password(6);
    }
    interp.call({"update"});
    interp.call({"wm", "geometry", ".", "500x400"});
    const auto all = rows();
    EXPECT_TRUE(in_view(all.back())) << "the newest row stays in view";
    EXPECT_FALSE(in_view(all.front()));
    EXPECT_EQ(tk({"winfo", "ismapped", ".exam.rows.bar"}), "1");
    EXPECT_EQ(tk({"winfo", "ismapped", ".exam.exitbutton"}), "1");

    const double bottom = first_in_view(interp);
    interp.call({"event", "generate", all[8], "<Button-4>"});
    EXPECT_LT(first_in_view(interp), bottom) << "the wheel over a row scrolls up";
    for (int turn = 0; turn < 5; ++turn) {
        interp.call({"event", "generate", ".exam.rows.view", "<Button-4>"});
    }
    EXPECT_TRUE(in_view(all.front()));
    EXPECT_EQ(first_in_view(interp), 0.0);
    interp.call({"event", "generate", all.front(), "<Button-5>"});
    EXPECT_GT(first_in_view(interp), 0.0) << "and down";
    interp.call({"event", "generate", ".exam.slider", "<Button-5>"});
    EXPECT_TRUE(in_view(all[3])) << "the wheel elsewhere leaves the rows alone";

    interp.call({"event", "generate", ".exam.passwordbutton", "<<NextWindow>>"});
    EXPECT_TRUE(in_view(all.back())) << "Tab brings the newest row back";
    interp.call({"wm", "geometry", ".", ""});
    interp.call({"update"});
    EXPECT_EQ(tk({"winfo", "ismapped", ".exam.rows.bar"}), "0") << "back at its own size";
}

TEST_F(RowView, PagesHoldSixtyFourRows) {
    build();
    for (int press = 0; press < 65; ++press) {
        exam->myButton();
    }
    const auto all = rows();
    EXPECT_EQ(tk({"winfo", "parent", all[63]}), ".exam.rows.view.p1");
    EXPECT_EQ(tk({"winfo", "parent", all[64]}), ".exam.rows.view.p2");
    EXPECT_TRUE(in_view(all[64]));
    EXPECT_EQ(std::stoi(tk({".exam.rows.view", "cget", "-height"})),
              65 * (std::stoi(tk({"winfo", "reqheight", all[0]})) + 2 * 4));
}

// A row whose making fails, on a new page or on a page already there, leaves no window, no
// page and no count behind: the next row takes its place.
TEST_F(RowView, ARowThatCannotBeMadeLeavesNothingBehind) {
    const ui::Widget owner(ui::Widget::root(interp), "owner");
    owner.create("ttk::frame", {});
    owner.pack({});
    ui::RowList made_rows(owner, ui::Widget::root(interp));
    const auto failing = [](const ui::Widget&) { throw std::runtime_error("cannot fill"); };
    const auto filling = [](const ui::Widget& row) { row.insert_secret(0, "abcdefg"); };
    for (int made = 0; made < 2; ++made) {
        EXPECT_THROW(made_rows.add({"-width", 26}, {}, failing), std::runtime_error);
        EXPECT_EQ(made_rows.count(), made);
        EXPECT_EQ(list({"winfo", "children", ".owner.rows.view"}).size(), made == 0 ? 0u : 1u);
        const ui::Widget row = made_rows.add({"-width", 26}, {}, filling);
        EXPECT_EQ(row.path(), made_rows.path(made + 1));
        EXPECT_EQ(made_rows.count(), made + 1);
        EXPECT_EQ(tk({row.path(), "get"}), "abcdefg");
    }
    EXPECT_EQ(list({"winfo", "children", ".owner.rows.view"}),
              std::vector<std::string>{".owner.rows.view.p1"});
}

TEST_F(RowView, RowsStayEditableEntriesOfTheMainWindow) {
    build();
    press_new_password(8);
    const auto row = rows().front();
    EXPECT_EQ(tk({"winfo", "toplevel", row}), ".");
    EXPECT_EQ(row.rfind(".exam.", 0), 0u) << row;
    interp.call({row, "insert", "end", "!"});
    EXPECT_EQ(tk({row, "get"}).size(), 9u);
}

}  // namespace
