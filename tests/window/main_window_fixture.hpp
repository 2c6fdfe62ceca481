#pragma once
// A real Tk on the test's private display with the main window built in it, and ways to read
// its state back through Tk itself. Cleanup destroys every window the test made.

#include <gtest/gtest.h>

#include <cerrno>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "generator/byte_source.hpp"
#include "generator/password.hpp"
#include "ui/context_menu.hpp"
#include "ui/exam.hpp"
#include "ui/toolkit.hpp"

// Starts Tcl and Tk, or says how to give the test the display it needs.
inline tcl::Interp start_toolkit_on_display() {
    try {
        return ui::start_toolkit();
    } catch (const tcl::Error& error) {
        throw std::runtime_error(std::string(error.what()) +
                                 "; window tests need a display of their own: run them as "
                                 "tests/with-display build/release/tests/window/NAME_test");
    }
}

// A kernel with no getrandom(2), as on a system too old for it.
inline ssize_t no_getrandom(void*, std::size_t, unsigned int) {
    errno = ENOSYS;
    return -1;
}

// Makes a password from a source that always fails, as a press does when the kernel has none.
inline generator::Secret no_password(int length) {
    generator::KernelByteSource failing(no_getrandom);
    return generator::make_password_from(failing, length);
}

// An error in a callback that the event loop ran (a binding, a button's command) fails the test
// with the error's message, rather than opening Tk's error dialog and waiting for an answer.
class MainWindowTest : public testing::Test {
protected:
    MainWindowTest() { interp.call({"interp", "bgerror", "", background_error.name()}); }

    void TearDown() override {
        exam.reset();
        ui::close_main_window(interp);
    }

    ui::Exam& build(ui::PasswordMaker make_password = generator::make_password) {
        exam.emplace(ui::Widget::root(interp), std::move(make_password));
        return *exam;
    }

    std::string tk(std::initializer_list<tcl::Obj> words) { return interp.call(words).str(); }

    std::vector<std::string> list(std::initializer_list<tcl::Obj> words) {
        std::vector<std::string> items;
        for (const auto& item : interp.to_list(interp.call(words))) {
            items.push_back(item.str());
        }
        return items;
    }

    // The settings of `pack info` that the window sets, as a map.
    std::map<std::string, std::string> packing(const std::string& path) {
        const auto info = list({"pack", "info", path});
        std::map<std::string, std::string> settings;
        for (std::size_t i = 0; i + 1 < info.size(); i += 2) {
            settings[info[i]] = info[i + 1];
        }
        return settings;
    }

    // A widget as the window should have it: its class, settings (cget) and packing (pack info).
    struct ExpectedWidget {
        std::string path;
        std::string widget_class;
        std::map<std::string, std::string> settings;
        std::map<std::string, std::string> packing;
    };

    void expect_widget(const ExpectedWidget& widget) {
        EXPECT_EQ(tk({"winfo", "class", widget.path}), widget.widget_class);
        for (const auto& [option, value] : widget.settings) {
            EXPECT_EQ(tk({widget.path, "cget", option}), value) << widget.path << ' ' << option;
        }
        const auto packed = packing(widget.path);
        for (const auto& [option, value] : widget.packing) {
            EXPECT_EQ(packed.at(option), value) << widget.path << ' ' << option;
        }
    }

    // The rows, oldest first, checked to be entries.
    std::vector<std::string> rows() {
        std::vector<std::string> found;
        for (int number = 1; number <= exam->rows().count(); ++number) {
            found.push_back(exam->rows().path(number));
            EXPECT_EQ(tk({"winfo", "class", found.back()}), "Entry") << found.back();
        }
        return found;
    }

    // `row` is shown whole in the rows' view, once what is pending is drawn.
    bool in_view(const std::string& row) {
        interp.call({"update"});
        const std::string view = tk({"winfo", "parent", tk({"winfo", "parent", row})});
        const auto at = [this](const char* what, const std::string& path) {
            return std::stoi(tk({"winfo", what, path}));
        };
        return tk({"winfo", "viewable", row}) == "1" && at("rooty", row) >= at("rooty", view) &&
               at("rooty", row) + at("height", row) <= at("rooty", view) + at("height", view);
    }

    void press_new_password(int length) {
        exam->slider.call({"set", length});
        exam->PasswordButton.call({"invoke"});
    }

    // A right-click on `path` at (`x_root`, `y_root`) on the screen.
    void right_click(const std::string& path, int x_root = 300, int y_root = 200) {
        interp.call({"update"});  // on the screen, as the user sees it
        interp.call({"event", "generate", path, "<Button-3>", "-x", 2, "-y", 2, "-rootx", x_root,
                     "-rooty", y_root});
    }

    // Closes the popped-up menu without a choice, as Escape does.
    void dismiss_menu() {
        interp.call({"focus", "-force", ui::the_menu});
        interp.call({"event", "generate", ui::the_menu, "<Escape>"});
    }

    // Right-clicks `path` and chooses the entry `label` of the menu.
    void choose_over(const std::string& path, const std::string& label) {
        right_click(path);
        dismiss_menu();
        interp.call({ui::the_menu, "invoke", label});
    }

    tcl::Interp interp = start_toolkit_on_display();
    tcl::Command background_error{
        interp, "::test::background_error", [](std::span<const tcl::Obj> error) {
            ADD_FAILURE() << "a callback failed: " << (error.empty() ? "" : error[0].str());
        }};
    std::optional<ui::Exam> exam;
};

// `text` is `length` different characters of the pool.
inline bool is_password(const std::string& text, std::size_t length) {
    return text.size() == length && std::set<char>(text.begin(), text.end()).size() == length &&
           text.find_first_not_of(generator::CHARACTER_POOL) == std::string::npos;
}
