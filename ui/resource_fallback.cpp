// Dropping an X resource value that Tk cannot use for one option of one window: the line that
// names it, the value held in its place, and the retried creation.

#include "ui/resource_fallback.hpp"

#include <tk.h>

#include <strings.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ui/desktop_scale.hpp"
#include "ui/pinned_options.hpp"

namespace ui {
namespace {

// A creation tries again at most this often: once for each option that can be rejected, with a
// second value for some, is far fewer.
constexpr int MAX_TRIES = 64;

// The options' names in the database where they are not the option's name without its dash.
// clang-format off
constexpr std::string_view DATABASE_NAMES[] = {
    "activeBackground", "activeBorderWidth", "activeForeground", "activeRelief", "backgroundImage",
    "bigIncrement", "borderWidth", "closeEnough", "disabledBackground", "disabledForeground",
    "elementBorderWidth", "exportSelection", "highlightBackground", "highlightColor",
    "highlightThickness", "insertBackground", "insertBorderWidth", "insertOffTime",
    "insertOnTime", "insertWidth", "invalidCommand", "overRelief", "padX", "padY",
    "placeholderForeground", "postCommand", "readonlyBackground", "repeatDelay", "repeatInterval",
    "scrollRegion",
    "selectBackground", "selectBorderWidth", "selectColor", "selectForeground", "showValue",
    "sliderLength", "sliderRelief", "takeFocus", "tearOff", "tearOffCommand", "textVariable",
    "tickInterval", "troughColor", "validateCommand", "wrapLength", "xScrollCommand",
    "xScrollIncrement", "yScrollCommand", "yScrollIncrement"};
// clang-format on

// A value Tk rejected: the option and the window it was read for (or a pattern for the windows).
struct Rejected {
    std::string option;
    std::string path;
};

// The entry Tk names in the trace of an error from a window's creation, as
// "(database entry for "-background" in widget ".exam.lbl1")".
std::optional<Rejected> rejected_entry(const tcl::Error& error) {
    const std::string& trace = error.error_info();
    constexpr std::string_view OPTION = "(database entry for \"";
    constexpr std::string_view WIDGET = "\" in widget \"";
    const auto option_at = trace.find(OPTION);
    if (option_at == std::string::npos) {
        return std::nullopt;
    }
    const auto option_begin = option_at + OPTION.size();
    const auto widget_at = trace.find(WIDGET, option_begin);
    const auto path_end =
        widget_at == std::string::npos ? widget_at : trace.find("\")", widget_at + WIDGET.size());
    if (path_end == std::string::npos) {
        return std::nullopt;
    }
    const auto path_begin = widget_at + WIDGET.size();
    std::string option = trace.substr(option_begin, widget_at - option_begin);
    // Widgets configured through Tk's older interface, such as the canvas, name the entry by
    // its name in the database; the option is that name in lower case, after a dash.
    if (!option.starts_with('-')) {
        std::transform(option.begin(), option.end(), option.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        option.insert(option.begin(), '-');
    }
    return Rejected{std::move(option), trace.substr(path_begin, path_end - path_begin)};
}

// The names under which resources give `option`: themed widgets read their colours as
// frameColor and textColor.
std::vector<std::string> database_names(std::string_view option) {
    const std::string_view bare = option.substr(option.starts_with('-') ? 1 : 0);
    if (bare == "background") {
        return {"background", "frameColor"};
    }
    if (bare == "foreground") {
        return {"foreground", "textColor"};
    }
    for (const std::string_view name : DATABASE_NAMES) {
        if (name.size() == bare.size() && strncasecmp(name.data(), bare.data(), name.size()) == 0) {
            return {std::string(name)};
        }
    }
    return {std::string(bare)};
}

bool is_colour(std::string_view option) {
    return option.ends_with("background") || option.ends_with("foreground") ||
           option.ends_with("color");
}

// A value of the option's type that Tk accepts for a classic widget.
std::string_view accepted_value(std::string_view option) {
    if (option == "-font") {
        return "TkDefaultFont";
    }
    if (option.ends_with("relief")) {
        return "flat";
    }
    if (option.ends_with("image")) {
        return "";  // none
    }
    return is_colour(option) ? "#d9d9d9" : "0";
}

// Tk's default of `option` for `kind`, where the program pins it.
std::optional<std::string_view> pinned_value(std::string_view kind, std::string_view option) {
    if (kind.empty()) {
        return std::nullopt;
    }
    const auto words = pinned_options(kind);
    for (std::size_t i = 0; i + 1 < words.size(); i += 2) {
        if (words[i] == option) {
            return words[i + 1];
        }
    }
    return std::nullopt;
}

// The value held for an option that Tk rejected `tries` times before for the same window:
// its pinned value; else the themed widgets' "", which means the theme's; else a value of its
// type, which a window of the program's own kind then trades for Tk's default.
std::string held_value(std::string_view kind, std::string_view option, int tries) {
    if (const auto pinned = pinned_value(kind, option)) {
        return std::string(*pinned);
    }
    const bool themed = kind.starts_with("ttk::") || (kind.empty() && tries == 0);
    return std::string(themed ? "" : accepted_value(option));
}

// One line for each value dropped or held, however many windows read it: the resource's name
// and what became of its value.
void report(std::string_view option, const std::string& what) {
    static std::set<std::string> reported;
    const std::string line = "the X resource " + database_names(option).front() + what;
    if (reported.insert(line).second) {
        std::fprintf(stderr, "brisvane: %s\n", line.c_str());
    }
}

// The values held so far, each with how often Tk rejected it.
struct Held {
    Rejected rejected;
    int tries;
    std::string value;
};

// Puts `held` in the option database above every resource, for its window alone (or for the
// windows a path of the form "*Dialog*TFrame" matches).
int hold(Tcl_Interp* interp, const Held& held) {
    const tcl::Obj name_words[] = {"winfo", "name", "."};
    int code = tcl::evaluate(interp, name_words);
    if (code != TCL_OK) {
        return code;
    }
    const std::string& path = held.rejected.path;
    const std::string window = path.starts_with('*') ? path
                                                     : Tcl_GetString(Tcl_GetObjResult(interp)) +
                                                           (path == "." ? std::string() : path);
    for (const std::string& name : database_names(held.rejected.option)) {
        const tcl::Obj words[] = {"option", "add", window + "." + name, held.value, "interactive"};
        if ((code = tcl::evaluate(interp, words)) != TCL_OK) {
            return code;
        }
    }
    return TCL_OK;
}

// Records that Tk rejected the value in `error` while making `path` of `kind` and returns what to
// hold now; rethrows the error when it was no resource's, or when the held value did not help
// either.
const Held& note_rejected(const tcl::Error& error, std::string_view kind, std::string_view path,
                          std::vector<Held>& held) {
    auto rejected = rejected_entry(error);
    // A themed frame checks its padding only after reading the database, and its error names
    // no entry, only its kind (its -errorcode: a distance or a padding Tk cannot read); in the
    // message box the frame's path is Tk's, so its padding is held for every themed frame of a
    // dialog.
    const std::string_view code = error.error_code();
    if (!rejected &&
        (code.starts_with("TK VALUE PIXELS") || code.starts_with("TTK VALUE PADDING"))) {
        if (kind == "ttk::frame") {
            rejected = Rejected{"-padding", std::string(path)};
        } else if (kind.empty()) {
            rejected = Rejected{"-padding", "*Dialog*TFrame"};
        }
    }
    // Likewise a Tk 9 frame or toplevel looks its background image up only after reading the
    // database.
    if (!rejected && code.starts_with("TK LOOKUP IMAGE") &&
        (kind == "frame" || kind == "toplevel")) {
        rejected = Rejected{"-backgroundimage", std::string(path)};
    }
    if (!rejected) {
        throw error;
    }
    const auto same = std::find_if(held.begin(), held.end(), [&](const Held& known) {
        return known.rejected.option == rejected->option && known.rejected.path == rejected->path;
    });
    const int tries = same == held.end() ? 0 : same->tries + 1;
    if (tries > 1 || held.size() >= MAX_TRIES) {
        throw error;
    }
    const std::string value = held_value(kind, rejected->option, tries);
    if (same == held.end()) {
        report(rejected->option, std::string(" is not used: ") + error.what());
        return held.emplace_back(Held{*rejected, tries, value});
    }
    *same = {*rejected, tries, value};
    return *same;
}

// Whether the creation's own words set `option`.
bool sets(std::span<const tcl::Obj> words, std::string_view option) {
    for (std::size_t i = 2; i < words.size(); i += 2) {
        if (words[i].str() == option) {
            return true;
        }
    }
    return false;
}

// The window the words create gets Tk's default for what was held, unless the words set it or the
// held value is the pinned default: the value Tk lists in `configure` beside the option.
void restore_defaults(tcl::Interp& interp, const std::vector<Held>& held,
                      std::span<const tcl::Obj> words, std::string_view kind) {
    for (const Held& each : held) {
        const auto& [option, path] = each.rejected;
        if (path == words[1].str() && !sets(words, option) && !pinned_value(kind, option)) {
            const auto listed = interp.to_list(interp.call({path, "configure", option}));
            interp.call({path, "configure", option, listed.at(3)});
        }
    }
}

// Tk sets tk_version while it makes the main window, before it reads the window's options:
// the moment to hold the values Tk rejected for it on an earlier try.
char* hold_for_root(ClientData data, Tcl_Interp* interp, const char*, const char*, int) {
    const Tcl_InterpState state = Tcl_SaveInterpState(interp, TCL_OK);
    try {
        for (const Held& held : *static_cast<const std::vector<Held>*>(data)) {
            if (hold(interp, held) != TCL_OK) {
                std::fprintf(stderr, "brisvane: %s\n", Tcl_GetString(Tcl_GetObjResult(interp)));
            }
        }
    } catch (const std::exception& error) {  // no exception crosses into Tk
        std::fprintf(stderr, "brisvane: %s\n", error.what());
    }
    Tcl_RestoreInterpState(interp, state);
    return nullptr;
}

// The kinds the program makes that draw text in a font of their own.
constexpr std::string_view KINDS_WITH_FONT[] = {"entry", "button", "scale",
                                                "label", "menu",   "ttk::label"};

// A font from the resources taller than fonts are held to is drawn at the bound (the font
// library's rule, set with the desktop's scale); this names the resource once.
void report_held_font(tcl::Interp& interp, std::span<const tcl::Obj> words, std::string_view kind) {
    if (std::find(std::begin(KINDS_WITH_FONT), std::end(KINDS_WITH_FONT), kind) ==
            std::end(KINDS_WITH_FONT) ||
        sets(words, "-font")) {
        return;
    }
    const tcl::Obj font = interp.call({words[1], "cget", "-font"});
    // Each row is made with the same font: it is measured the first time only.
    static std::set<std::string> measured;
    if (font.str().empty() || !measured.insert(font.str()).second) {
        return;
    }
    const double size = interp.to_double(interp.call({"font", "actual", font, "-size"}));
    const double pixels =
        size < 0 ? -size : size * interp.to_double(interp.call({"tk", "scaling"}));
    if (pixels > max_font_pixels()) {
        report("-font", " is held to " + std::to_string(static_cast<int>(max_font_pixels())) +
                            " pixels, the tallest a font is drawn: " + font.str());
    }
}

}  // namespace

tcl::Obj call_despite_resources(tcl::Interp& interp, std::span<const tcl::Obj> words,
                                std::string_view kind) {
    std::vector<Held> held;
    for (;;) {
        try {
            tcl::Obj result = interp.call(words);
            if (!kind.empty()) {
                restore_defaults(interp, held, words, kind);
                report_held_font(interp, words, kind);
            }
            return result;
        } catch (const tcl::Error& error) {
            interp.check(
                hold(interp.get(),
                     note_rejected(error, kind, kind.empty() ? "" : words[1].str(), held)));
        }
    }
}

void init_tk_despite_resources(tcl::Interp& interp) {
    std::vector<Held> held;
    constexpr int FLAGS = TCL_TRACE_WRITES | TCL_GLOBAL_ONLY;
    for (;;) {
        // Tk_Init reads its options from argv and leaves what it did not take.
        pin_root_creation_options(interp);
        Tcl_TraceVar(interp.get(), "tk_version", FLAGS, hold_for_root, &held);
        const int code = Tk_Init(interp.get());
        Tcl_UntraceVar(interp.get(), "tk_version", FLAGS, hold_for_root, &held);
        try {
            interp.check(code);
            break;
        } catch (const tcl::Error& error) {
            note_rejected(error, "toplevel", ".", held);
        }
    }
    const tcl::Obj root[] = {"toplevel", "."};
    restore_defaults(interp, held, root, "toplevel");
}

}  // namespace ui
