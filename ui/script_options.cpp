#include "ui/script_options.hpp"

#include <array>
#include <stdexcept>
#include <string>

namespace ui {
namespace {

struct KindOptions {
    std::string_view kind;
    std::span<const std::string_view> words;
};

// Tk 8.6's defaults, option by option.
constexpr std::string_view ENTRY[] = {"-validate",       "none", "-validatecommand", "",
                                      "-invalidcommand", "",     "-xscrollcommand",  "",
                                      "-textvariable",   "",     "-takefocus",       ""};
constexpr std::string_view BUTTON[] = {"-command", "", "-textvariable", "", "-takefocus", ""};
constexpr std::string_view SCALE[] = {"-command", "", "-variable", "", "-takefocus", ""};
constexpr std::string_view LABEL[] = {"-textvariable", "", "-takefocus", "0"};
constexpr std::string_view FRAME[] = {"-takefocus", "0"};
constexpr std::string_view MENU[] = {"-postcommand", "", "-tearoffcommand", "", "-takefocus", "0"};
constexpr std::string_view CANVAS[] = {"-xscrollcommand", "", "-yscrollcommand", "",
                                       "-takefocus",      ""};
constexpr std::string_view SCROLLBAR[] = {"-command", "", "-takefocus", ""};
constexpr std::string_view THEMED_FRAME[] = {"-takefocus", ""};
constexpr std::string_view THEMED_LABEL[] = {"-textvariable", "", "-takefocus", ""};

constexpr std::array<KindOptions, 11> KINDS = {{
    {"entry", ENTRY},
    {"button", BUTTON},
    {"scale", SCALE},
    {"label", LABEL},
    {"toplevel", FRAME},
    {"frame", FRAME},
    {"menu", MENU},
    {"canvas", CANVAS},
    {"scrollbar", SCROLLBAR},
    {"ttk::frame", THEMED_FRAME},
    {"ttk::label", THEMED_LABEL},
}};

}  // namespace

std::span<const std::string_view> script_option_defaults(std::string_view kind) {
    for (const auto& known : KINDS) {
        if (known.kind == kind) {
            return known.words;
        }
    }
    throw std::invalid_argument("no guard for widgets of the kind " + std::string(kind));
}

// Tk's message box builds its window in Tcl, out of reach of creation options. Options added at
// interactive priority outrank every resource, however specific its pattern, and among
// themselves the later wins: first every widget of a dialog, then its toplevel, its classic
// labels and its themed buttons (whose commands the message box gives itself), each back at Tk's
// default.
void guard_root_and_dialogs(tcl::Interp& interp) {
    interp.call({".", "configure", "-takefocus", "0"});
    const std::array<std::array<std::string_view, 2>, 5> dialog_defaults = {{
        {"*Dialog*takeFocus", ""},
        {"*Dialog*textVariable", ""},
        {"*Dialog.takeFocus", "0"},
        {"*Dialog.Label.takeFocus", "0"},
        {"*Dialog.TButton.takeFocus", "ttk::takefocus"},
    }};
    for (const auto& [pattern, value] : dialog_defaults) {
        interp.call({"option", "add", pattern, value, "interactive"});
    }
}

}  // namespace ui
