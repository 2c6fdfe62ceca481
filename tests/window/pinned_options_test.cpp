// X resources in a real Tk on a private display: every option of every kind of widget the program
// makes is either appearance or given by the program, and hostile resources for all of them,
// however their patterns name the widgets, change nothing but the looks of the main window, the
// rows, the menu, an About window and the message box.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/window/main_window_fixture.hpp"
#include "ui/guards/pinned_options.hpp"

namespace {

const char* const KINDS[] = {"entry",     "button",     "scale",      "label",
                             "toplevel",  "frame",      "menu",       "canvas",
                             "scrollbar", "ttk::frame", "ttk::label", "ttk::button"};

bool is_appearance(const std::string& option) {
    const auto appearance = ui::appearance_options();
    return std::find(appearance.begin(), appearance.end(), option) != appearance.end();
}

// Tk's own list of a widget's options: each option with its name in the database.
std::map<std::string, std::string> database_names(tcl::Interp& interp, const std::string& path) {
    std::map<std::string, std::string> names;
    for (const auto& entry : interp.to_list(interp.call({path, "configure"}))) {
        const auto fields = interp.to_list(entry);
        if (fields.size() == 5) {  // not a synonym such as -bd
            names[fields[0].str()] = fields[1].str();
        }
    }
    return names;
}

// A value unlike Tk's default that Tk accepts, for every option that is not appearance: scripts
// that leave a mark, variables of their own, and settings that would change what a widget does.
const std::map<std::string, std::string> HOSTILE = {
    {"-anchor", "e"},
    {"-bigincrement", "5"},
    {"-bitmap", "error"},
    {"-class", "Button"},
    {"-closeenough", "5"},
    {"-colormap", "new"},
    {"-command", "set ::ran 1"},
    {"-compound", "left"},
    {"-confine", "0"},
    {"-container", "1"},
    {"-cursor", "watch"},
    {"-default", "active"},
    {"-digits", "4"},
    {"-exportselection", "0"},
    {"-from", "3"},
    {"-height", "3"},
    {"-image", "hostile"},
    {"-insertofftime", "0"},
    {"-insertontime", "5"},
    {"-insertwidth", "0"},
    {"-invalidcommand", "set ::ran 1"},
    {"-jump", "1"},
    {"-justify", "right"},
    {"-label", "hostile"},
    {"-length", "10"},
    {"-menu", ".hostile_menu"},
    {"-offset", "3,3"},
    {"-orient", "horizontal"},
    {"-placeholder", "hostile"},
    {"-postcommand", "set ::ran 1"},
    {"-repeatdelay", "5"},
    {"-repeatinterval", "5"},
    {"-resolution", "0.5"},
    {"-screen", ":99"},
    {"-scrollregion", "0 0 1 1"},
    {"-show", "*"},
    {"-showvalue", "0"},
    {"-sliderlength", "5"},
    {"-state", "disabled"},
    {"-style", "Hostile.TLabel"},
    {"-takefocus", "set ::ran 1"},
    {"-tearoff", "1"},
    {"-tearoffcommand", "set ::ran 1"},
    {"-text", "hostile"},
    {"-textvariable", "::leaked"},
    {"-tickinterval", "2"},
    {"-title", "hostile"},
    {"-to", "99"},
    {"-type", "tearoff"},
    {"-underline", "0"},
    {"-use", "0x7777777"},
    {"-validate", "all"},
    {"-validatecommand", "set ::ran 1"},
    {"-variable", "::leaked"},
    {"-visual", "truecolor"},
    {"-width", "3"},
    {"-wraplength", "5"},
    {"-xscrollcommand", "set ::ran 1"},
    {"-xscrollincrement", "5"},
    {"-yscrollcommand", "set ::ran 1"},
    {"-yscrollincrement", "5"},
};

// Every way a resource can name a widget: any widget, the program's name or class, a path, a
// class, and Tk's dialogs.
const char* const PATTERNS[] = {"*",         "Brisvane*",      "brisvane*", "brisvane.exam*",
                                "*Entry.",   "*Scale.",        "*Frame.",   "*Dialog*",
                                "*TButton.", "*Dialog.TLabel."};

void add_hostile_resources(tcl::Interp& interp) {
    interp.call({"image", "create", "photo", "hostile", "-width", 2, "-height", 2});
    interp.call({"menu", ".hostile_menu"});
    std::map<std::string, std::string> names;  // database name to option
    for (const char* kind : KINDS) {
        interp.call({kind, ".probe"});
        for (const auto& [option, name] : database_names(interp, ".probe")) {
            if (!is_appearance(option)) {
                ASSERT_EQ(HOSTILE.count(option), 1u) << "no hostile value for " << option;
                names[name] = option;
            }
        }
        interp.call({"destroy", ".probe"});
    }
    for (const auto& [name, option] : names) {
        for (const std::string pattern : PATTERNS) {
            interp.call({"option", "add", pattern + name, HOSTILE.at(option), "userDefault"});
        }
    }
    interp.call({"option", "add", "*Entry.background", "yellow", "userDefault"});
}

// Every window below `path`, `path` included.
void windows_below(tcl::Interp& interp, const std::string& path, std::vector<std::string>& found) {
    found.push_back(path);
    for (const auto& child : interp.to_list(interp.call({"winfo", "children", path}))) {
        windows_below(interp, child.str(), found);
    }
}

// Every option that is not appearance, of every window below `path`, as "path option" to value.
// A themed widget's -class reads back what the database says, whatever class it was made with;
// its class itself is what counts.
using Settings = std::map<std::string, std::string>;
void record_settings(tcl::Interp& interp, const std::string& path, Settings& settings) {
    std::vector<std::string> windows;
    windows_below(interp, path, windows);
    for (const auto& window : windows) {
        if (window == ".hostile_menu") {
            continue;
        }
        settings[window + " class"] = interp.call({"winfo", "class", window}).str();
        for (const auto& [option, name] : database_names(interp, window)) {
            if (!is_appearance(option) && option != "-class") {
                settings[window + ' ' + option] = interp.call({window, "cget", option}).str();
            }
        }
    }
}

// Moves the focus through every widget of `toplevel` that would take it, as Tab does; this runs
// each widget's -takefocus.
void traverse(tcl::Interp& interp, const std::string& toplevel) {
    std::string at = toplevel;
    for (int step = 0; step < 30; ++step) {
        at = interp.call({"tk_focusNext", at}).str();
    }
}

// Uses every part of the program as a person would, with a message box at the third press, and
// records what every window is set to along the way.
class PinnedOptions : public MainWindowTest {
protected:
    Settings use_the_program();
};

Settings PinnedOptions::use_the_program() {
    Settings settings;
    exam->slider.call({"set", 12});
    exam->PasswordButton.call({"invoke"});
    exam->PasswordButton.call({"invoke"});
    const auto row = rows().back();
    interp.call({row, "insert", "end", "x"});
    interp.call({row, "selection", "range", 0, "end"});
    interp.call({"update"});
    traverse(interp, ".");
    choose_over(row, "Copy");
    choose_over(".exam.lbl1", "About..");
    traverse(interp, ".exam.about1");
    // The message box waits for an answer in its own event loop; this looks around it and
    // answers, whatever the look found.
    const tcl::Command answer(interp, "::test::answer", [&](auto) {
        try {
            traverse(interp, ".__tk__messagebox");
            record_settings(interp, ".__tk__messagebox", settings);
        } catch (const tcl::Error& error) {
            ADD_FAILURE() << error.what();
        }
        // The message box waits for a write to this variable, so it ends even when OK does not.
        interp.call({"set", "::tk::Priv(button)", ""});
        interp.call({".__tk__messagebox.ok", "invoke"});
        EXPECT_EQ(tk({"set", "::tk::Priv(button)"}), "ok") << "the message box's OK did nothing";
    });
    interp.call({"after", 0, tcl::Obj::list({answer.name()})});
    exam->PasswordButton.call({"invoke"});
    record_settings(interp, ".", settings);
    return settings;
}

// Each kind's options are appearance or pinned, and a widget made with the pins is set exactly
// as one made without them (Tk reports a themed widget's class as its -class only when given).
TEST_F(PinnedOptions, EveryOptionOfEveryKindIsAppearanceOrPinnedAtTksDefault) {
    for (const char* kind : KINDS) {
        interp.call({kind, ".bare"});
        const auto words = ui::pinned_options(kind);
        ASSERT_EQ(words.size() % 2, 0u) << kind;
        std::vector<tcl::Obj> creation = {kind, ".pinned"};
        std::set<std::string> pinned;
        for (std::size_t i = 0; i < words.size(); i += 2) {
            creation.emplace_back(words[i]);
            creation.emplace_back(words[i + 1]);
            pinned.insert(std::string(words[i]));
        }
        interp.call(creation);
        EXPECT_EQ(tk({"winfo", "class", ".pinned"}), tk({"winfo", "class", ".bare"})) << kind;
        for (const auto& [option, name] : database_names(interp, ".bare")) {
            if (is_appearance(option)) {
                EXPECT_EQ(pinned.count(option), 0u) << kind << ' ' << option << " is both";
            } else if (pinned.count(option) == 0) {
                ADD_FAILURE() << kind << ' ' << option << " is neither appearance nor pinned";
            } else if (option != "-class") {
                EXPECT_EQ(tk({".pinned", "cget", option}), tk({".bare", "cget", option}))
                    << kind << ' ' << option << " is not pinned at Tk's default";
            }
            pinned.erase(option);
        }
        EXPECT_TRUE(pinned.empty())
            << kind << " pins an option it does not have: " << *pinned.begin();
        interp.call({"destroy", ".bare", ".pinned"});
    }
    EXPECT_THROW(ui::pinned_options("text"), std::invalid_argument);
}

TEST_F(PinnedOptions, HostileResourcesChangeNothingButTheLooks) {
    const auto maker = [](int press) {
        return [press](int length) mutable {
            return ++press < 3 ? generator::make_password(length) : no_password(length);
        };
    };
    build(maker(0));
    const Settings plain = use_the_program();
    exam.reset();
    interp.call({"destroy", ".exam"});
    ASSERT_FALSE(plain.empty());
    ASSERT_EQ(plain.count(".__tk__messagebox.ok -state"), 1u) << "the message box was seen";

    add_hostile_resources(interp);
    build(maker(0));
    Settings hostile = use_the_program();

    for (const auto& [setting, value] : plain) {
        EXPECT_EQ(hostile[setting], value) << setting;
    }
    for (const auto& [setting, value] : hostile) {
        EXPECT_EQ(plain.count(setting), 1u) << "a resource added " << setting;
    }
    const auto row = rows().back();
    EXPECT_TRUE(is_password(tk({row, "get"}).substr(0, 12), 12));
    EXPECT_EQ(tk({row, "cget", "-background"}), "yellow") << "colours still come through";
    EXPECT_EQ(tk({"info", "exists", "::ran"}), "0") << "a resource's script ran";
    EXPECT_EQ(tk({"info", "exists", "::leaked"}), "0")
        << "a resource tied a widget to a variable: "
        << tk({"trace", "info", "variable", "::leaked"});
    EXPECT_EQ(rows().size(), 2u);
}

}  // namespace
