// X resources in a real Tk on a private display: the options that Tk runs as scripts or ties to
// variables keep Tk's defaults on every widget the program shows, the message box included,
// however the resources name them; colours still come through.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "generator/byte_source.hpp"
#include "tests/main_window_fixture.hpp"
#include "ui/script_options.hpp"

namespace {

using ScriptOptions = MainWindowTest;

TEST_F(ScriptOptions, AreGivenAtTksOwnDefaults) {
    for (const char* kind : {"entry", "button", "scale", "label", "toplevel", "frame", "menu",
                             "canvas", "scrollbar", "ttk::frame", "ttk::label"}) {
        interp.call({kind, ".probe"});
        const auto words = ui::script_option_defaults(kind);
        ASSERT_EQ(words.size() % 2, 0u) << kind;
        for (std::size_t i = 0; i < words.size(); i += 2) {
            EXPECT_EQ(tk({".probe", "cget", words[i]}), words[i + 1]) << kind << ' ' << words[i];
        }
        interp.call({"destroy", ".probe"});
    }
    EXPECT_THROW(ui::script_option_defaults("text"), std::invalid_argument);
}

ssize_t no_getrandom(void*, std::size_t, unsigned int) {
    errno = ENOSYS;
    return -1;
}

// Every way a resource can name a script option: for any widget, for the program's name or
// class, down to one widget's full path, and for Tk's dialogs.
void add_hostile_resources(tcl::Interp& interp) {
    const char* patterns[] = {"*",       "Brisvane*", "brisvane*",        "brisvane.exam*",
                              "*Entry.", "*Dialog*",  "*Dialog.TButton.", "*Dialog.Label."};
    const char* names[] = {"takeFocus",      "command",        "validate",       "validateCommand",
                           "invalidCommand", "xScrollCommand", "yScrollCommand", "postCommand",
                           "tearoffCommand", "textVariable",   "variable"};
    for (const std::string pattern : patterns) {
        for (const std::string name : names) {
            const std::string value = name == "validate" ? "all"
                                      : name == "textVariable" || name == "variable"
                                          ? "::leaked"
                                          : "set ::ran 1";
            interp.call({"option", "add", pattern + name, value, "userDefault"});
        }
    }
    interp.call({"option", "add", "*Entry.background", "yellow", "userDefault"});
}

// Moves the focus through every widget of `toplevel` that would take it, as Tab does; this runs
// each widget's -takefocus.
void traverse(tcl::Interp& interp, const std::string& toplevel) {
    std::string at = toplevel;
    for (int step = 0; step < 30; ++step) {
        at = interp.call({"tk_focusNext", at}).str();
    }
}

TEST_F(ScriptOptions, HostileResourcesRunNoScriptAndReachNoVariable) {
    add_hostile_resources(interp);
    int presses = 0;
    build([&presses](int length) {
        if (++presses < 3) {
            return generator::make_password(length);
        }
        generator::KernelByteSource failing(no_getrandom);
        return generator::make_password_from(failing, length);
    });
    press_new_password(12);
    press_new_password(12);
    const auto row = rows().back();
    EXPECT_EQ(tk({row, "cget", "-background"}), "yellow") << "colours still come through";
    interp.call({row, "insert", "end", "x"});
    interp.call({"update"});
    traverse(interp, ".");
    choose_over(row, "Copy");
    choose_over(".exam.lbl1", "About..");
    traverse(interp, ".exam.about1");

    std::vector<std::string> dialog_focus;
    // The message box waits for an answer in its own event loop; this looks around it and answers,
    // whatever the look found.
    const tcl::Command answer(interp, "::test::answer", [&](auto) {
        try {
            traverse(interp, ".__tk__messagebox");
            dialog_focus.push_back(tk({".__tk__messagebox", "cget", "-takefocus"}));
            dialog_focus.push_back(tk({".__tk__messagebox.ok", "cget", "-takefocus"}));
            dialog_focus.push_back(tk({".__tk__messagebox.msg", "cget", "-textvariable"}));
        } catch (const tcl::Error& error) {
            ADD_FAILURE() << error.what();
        }
        interp.call({".__tk__messagebox.ok", "invoke"});
    });
    interp.call({"after", 0, tcl::Obj::list({answer.name()})});
    exam->PasswordButton.call({"invoke"});

    EXPECT_EQ(dialog_focus, (std::vector<std::string>{"0", "ttk::takefocus", ""}));
    EXPECT_EQ(tk({"info", "exists", "::ran"}), "0") << "a resource's script ran";
    EXPECT_EQ(tk({"info", "exists", "::leaked"}), "0") << "a resource tied a widget to a variable";
    EXPECT_EQ(rows().size(), 2u);
}

}  // namespace
