// The options every kind of widget is created with, so that X resources set only its looks, and
// the pins on what Tk itself makes: the root window and the message box.

#include "ui/guards/pinned_options.hpp"

#include <tk.h>

#include <array>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ui {
namespace {

// The defaults of the Tk built against, where 8.6 and 9 differ: Tk 9 says an index of no
// character, such as -underline's, with "" rather than -1, and gives a menu no tear-off entry.
constexpr bool TK_9 = TK_MAJOR_VERSION >= 9;
constexpr std::string_view NO_INDEX = TK_9 ? "" : "-1";
constexpr std::string_view MENU_TEAROFF = TK_9 ? "0" : "1";
// Tk 9 gives the scale's and the scrollbar's sizes in points, which follow `tk scaling`; Tk 8.6
// gives them in pixels.
constexpr std::string_view SCALE_LENGTH = TK_9 ? "75p" : "100";
constexpr std::string_view SCALE_SLIDER_LENGTH = TK_9 ? "22.5p" : "30";
constexpr std::string_view SCALE_WIDTH = TK_9 ? "11.25p" : "15";
constexpr std::string_view SCROLLBAR_WIDTH = TK_9 ? "8.25p" : "11";

// Tk's defaults, option by option, each value beside its option: every option of each kind's
// `configure` list that is not in APPEARANCE.
// clang-format off
constexpr std::string_view ENTRY[] = {
    "-cursor", "xterm", "-exportselection", "1", "-insertofftime", "300", "-insertontime", "600",
    "-insertwidth", "2", "-invalidcommand", "", "-justify", "left", "-show", "",
    "-state", "normal", "-takefocus", "", "-textvariable", "", "-validate", "none",
    "-validatecommand", "", "-width", "20", "-xscrollcommand", "",
#if TK_MAJOR_VERSION >= 9
    // The text shown while the entry is empty.
    "-placeholder", "",
#endif
};

constexpr std::string_view BUTTON[] = {
    "-anchor", "center", "-bitmap", "", "-command", "", "-compound", "none", "-cursor", "",
    "-default", "disabled", "-height", "0", "-image", "", "-justify", "center",
    "-repeatdelay", "0", "-repeatinterval", "0", "-state", "normal", "-takefocus", "", "-text", "",
    "-textvariable", "", "-underline", NO_INDEX, "-width", "0", "-wraplength", "0"};

constexpr std::string_view SCALE[] = {
    "-bigincrement", "0", "-command", "", "-cursor", "", "-digits", "0", "-from", "0",
    "-label", "", "-length", SCALE_LENGTH, "-orient", "vertical", "-repeatdelay", "300",
    "-repeatinterval", "100", "-resolution", "1", "-showvalue", "1", "-sliderlength", SCALE_SLIDER_LENGTH,
    "-state", "normal", "-takefocus", "", "-tickinterval", "0", "-to", "100", "-variable", "",
    "-width", SCALE_WIDTH};

constexpr std::string_view LABEL[] = {
    "-anchor", "center", "-bitmap", "", "-compound", "none", "-cursor", "", "-height", "0",
    "-image", "", "-justify", "center", "-state", "normal", "-takefocus", "0", "-text", "",
    "-textvariable", "", "-underline", NO_INDEX, "-width", "0", "-wraplength", "0"};

constexpr std::string_view CANVAS[] = {
    "-closeenough", "1", "-confine", "1", "-cursor", "", "-height", "7c", "-insertofftime", "300",
    "-insertontime", "600", "-insertwidth", "2", "-offset", "0,0", "-scrollregion", "",
    "-state", "normal", "-takefocus", "", "-width", "10c", "-xscrollcommand", "",
    "-xscrollincrement", "0", "-yscrollcommand", "", "-yscrollincrement", "0"};

constexpr std::string_view SCROLLBAR[] = {
    "-command", "", "-cursor", "", "-jump", "0", "-orient", "vertical", "-repeatdelay", "300",
    "-repeatinterval", "100", "-takefocus", "", "-width", SCROLLBAR_WIDTH};

constexpr std::string_view MENU[] = {
    "-cursor", "arrow", "-postcommand", "", "-takefocus", "0", "-tearoff", MENU_TEAROFF,
    "-tearoffcommand", "", "-title", "", "-type", "normal"};

// -use, -screen, -visual, -colormap, -container and -class can only be given at creation; an
// empty -use, -screen, -visual or -colormap means the parent's display, visual and colormap.
constexpr std::string_view TOPLEVEL[] = {
    "-class", "Toplevel", "-colormap", "", "-container", "0", "-cursor", "", "-height", "0",
    "-menu", "", "-screen", "", "-takefocus", "0", "-use", "", "-visual", "", "-width", "0"};

// A classic frame reads -use from resources too, though it takes no -use at creation; that is
// pinned in the option database by pin_root_and_dialogs.
constexpr std::string_view FRAME[] = {
    "-class", "Frame", "-colormap", "", "-container", "0", "-cursor", "", "-height", "0",
    "-takefocus", "0", "-visual", "", "-width", "0"};

constexpr std::string_view THEMED_FRAME[] = {
    "-class", "TFrame", "-cursor", "", "-height", "0", "-style", "", "-takefocus", "",
    "-width", "0"};

// The message box's buttons.
constexpr std::string_view THEMED_BUTTON[] = {
    "-class", "TButton", "-command", "", "-compound", "", "-cursor", "", "-default", "normal",
    "-image", "", "-state", "normal", "-style", "", "-takefocus", "ttk::takefocus", "-text", "",
    "-textvariable", "", "-underline", NO_INDEX, "-width", "",
#if TK_MAJOR_VERSION >= 9
    // How the lines of a text of several lines align.
    "-justify", "left",
#endif
};

constexpr std::string_view THEMED_LABEL[] = {
    "-anchor", "w", "-class", "TLabel", "-compound", "", "-cursor", "", "-image", "",
    "-justify", "left", "-state", "normal", "-style", "", "-takefocus", "", "-text", "",
    "-textvariable", "", "-underline", NO_INDEX, "-width", "", "-wraplength", ""};

constexpr std::pair<std::string_view, std::span<const std::string_view>> KINDS[] = {
    {"entry", ENTRY}, {"button", BUTTON}, {"scale", SCALE}, {"label", LABEL},
    {"toplevel", TOPLEVEL}, {"frame", FRAME}, {"menu", MENU}, {"canvas", CANVAS},
    {"scrollbar", SCROLLBAR}, {"ttk::frame", THEMED_FRAME}, {"ttk::label", THEMED_LABEL},
    {"ttk::button", THEMED_BUTTON}};

constexpr std::string_view APPEARANCE[] = {
    "-background", "-foreground", "-activebackground", "-activeforeground",
    "-disabledbackground", "-disabledforeground", "-readonlybackground",
    "-placeholderforeground", "-backgroundimage", "-tile",
    "-selectbackground", "-selectforeground", "-highlightbackground", "-highlightcolor",
    "-insertbackground", "-troughcolor", "-selectcolor",
    "-font",
    "-relief", "-activerelief", "-overrelief", "-sliderrelief",
    "-borderwidth", "-activeborderwidth", "-selectborderwidth", "-insertborderwidth",
    "-elementborderwidth", "-highlightthickness",
    "-padx", "-pady", "-padding"};

// The root window's options that can still be set once it exists, at Tk's defaults.
constexpr std::string_view ROOT[] = {
    "-cursor", "", "-height", "0", "-menu", "", "-takefocus", "0", "-width", "0"};
// clang-format on

// Options added to the database at interactive priority outrank every resource, however specific
// its pattern, and apply wherever a widget is not given the option at creation; among themselves
// the later wins. The first two are for every window: a classic frame takes -use from the
// database alone, and the message box's toplevel is made without one. The rest are for Tk's
// message box, which Tk builds in Tcl; some are Tk's defaults for its own widgets: a toplevel of
// class Dialog, themed frames, labels and buttons.
// clang-format off
constexpr std::array<std::string_view, 2> DATABASE[] = {
    {"*use", ""}, {"*container", "0"},
    {"*Dialog*takeFocus", ""}, {"*Dialog.takeFocus", "0"}, {"*Dialog.Label.takeFocus", "0"},
    {"*Dialog.TButton.takeFocus", "ttk::takefocus"}, {"*Dialog*textVariable", ""},
    {"*Dialog*text", ""}, {"*Dialog*state", "normal"}, {"*Dialog*image", ""},
    {"*Dialog*bitmap", ""}, {"*Dialog*compound", ""}, {"*Dialog*style", ""},
    {"*Dialog*cursor", ""}, {"*Dialog*underline", NO_INDEX}, {"*Dialog*TLabel.width", ""},
    {"*Dialog*TButton.width", ""}, {"*Dialog*TFrame.width", "0"}, {"*Dialog*TFrame.height", "0"},
    {"*Dialog.width", "0"}, {"*Dialog.height", "0"}, {"*Dialog*anchor", "w"},
    {"*Dialog*justify", "left"}, {"*Dialog*wrapLength", "3i"}, {"*Dialog.screen", ""},
    {"*Dialog.visual", ""}, {"*Dialog.colormap", ""}, {"*Dialog.menu", ""}};
// clang-format on

}  // namespace

std::span<const std::string_view> pinned_options(std::string_view kind) {
    for (const auto& [known, words] : KINDS) {
        if (known == kind) {
            return words;
        }
    }
    throw std::invalid_argument("no pinned options for widgets of the kind " + std::string(kind));
}

std::span<const std::string_view> appearance_options() {
    return APPEARANCE;
}

void pin_root_creation_options(tcl::Interp& interp, std::string_view class_name) {
    const tcl::Obj argv =
        tcl::Obj::list({"-class", class_name, "-use", "", "-visual", "", "-colormap", ""});
    interp.call({"set", "argv", argv});
}

void pin_root_and_dialogs(tcl::Interp& interp) {
    if (interp.to_int(interp.call({".", "cget", "-container"})) != 0) {
        throw tcl::Error(
            "an X resource (Brisvane.container) makes the main window a container, "
            "which can hold no widget; remove it with xrdb");
    }
    std::vector<tcl::Obj> words = {".", "configure"};
    words.insert(words.end(), std::begin(ROOT), std::end(ROOT));
    interp.call(words);
    for (const auto& [pattern, value] : DATABASE) {
        interp.call({"option", "add", pattern, value, "interactive"});
    }
}

}  // namespace ui
