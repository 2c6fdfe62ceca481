// Dropping, for one option of one window, an X resource value that Tk cannot use, as tried on a
// widget of the same kind made aside.

#include "ui/guards/resource_fallback.hpp"

#include <tk.h>

#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "ui/guards/desktop_scale.hpp"
#include "ui/guards/pinned_options.hpp"

namespace ui {
namespace {

// A creation runs again at most this often.
constexpr int MAX_ROUNDS = 2;

// The options' names in the database where they are not the option's name without its dash:
// the names under which a widget made aside is kept from every resource.
// clang-format off
constexpr std::string_view DATABASE_NAMES[] = {
    "activeBackground", "activeBorderWidth", "activeForeground", "activeRelief", "backgroundImage",
    "borderWidth", "disabledBackground", "disabledForeground", "elementBorderWidth",
    "highlightBackground", "highlightColor", "highlightThickness", "insertBackground",
    "insertBorderWidth", "overRelief", "padX", "padY", "placeholderForeground",
    "readonlyBackground", "selectBackground", "selectBorderWidth", "selectColor",
    "selectForeground", "sliderRelief", "troughColor"};
// clang-format on

// The names under which resources give an appearance `option`: themed widgets read their colours
// as frameColor and textColor.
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

// A value of the option's type that Tk accepts: for themed widgets "", the theme's; else a
// colour, a font, a relief, no image or a distance of 0.
std::string_view plain_value(std::string_view kind, std::string_view option) {
    if (kind.starts_with("ttk::") || option.ends_with("image")) {
        return "";
    }
    if (option == "-font") {
        return "TkDefaultFont";
    }
    if (option.ends_with("relief")) {
        return "flat";
    }
    const bool colour = option.ends_with("background") || option.ends_with("foreground") ||
                        option.ends_with("color");
    return colour ? "#d9d9d9" : "0";
}

// One line for each value dropped or held, however many windows read it: the resource's name
// and what became of its value.
void report(std::string_view name, const std::string& what) {
    static std::set<std::string> reported;
    const std::string line = "the X resource " + std::string(name) + what;
    if (reported.insert(line).second) {
        std::fprintf(stderr, "brisvane: %s\n", line.c_str());
    }
}

// Puts `value` in the option database above every resource, however specific its pattern, for
// the windows `pattern` names ("brisvane.exam.row3", "*Dialog*TFrame").
void hold(tcl::InterpRef interp, const std::string& pattern, const std::string& name,
          const tcl::Obj& value) {
    interp.call({"option", "add", pattern + "." + name, value, "interactive"});
}

// The pattern that names the window `path` alone in the option database.
std::string pattern_of(tcl::InterpRef interp, std::string_view path) {
    return interp.call({"winfo", "name", "."}).str() + (path == "." ? "" : std::string(path));
}

// An appearance option as Tk lists it for a kind of widget: its names in the database and its
// default.
struct Appearance {
    std::string option;
    std::string name;
    std::string class_name;
    tcl::Obj fallback;
};

// A widget of `kind` made aside, never shown, to learn the kind's appearance options and to try
// values on: every appearance option of it is held at a plain value, so that no resource keeps
// it from being made.
class Trial {
public:
    Trial(tcl::InterpRef interp, std::string_view kind)
        : m_interp(interp),
          m_name("brisvane_trial_" + std::to_string(serial(kind))),
          m_path("." + m_name) {
        // Adding an entry the database holds already replaces it: trials leave no growth behind.
        for (const std::string_view option : appearance_options()) {
            for (const std::string& name : database_names(option)) {
                hold(m_interp, std::string("*").append(m_name), name, plain_value(kind, option));
            }
        }
        std::vector<tcl::Obj> words = {kind, m_path};
        std::ranges::copy(pinned_options(kind), std::back_inserter(words));
        interp.call(words);
        const auto appearance = appearance_options();
        for (const tcl::Obj& entry : interp.to_list(interp.call({m_path, "configure"}))) {
            const auto fields = interp.to_list(entry);
            if (fields.size() == 5 &&
                std::ranges::find(appearance, fields[0].str()) != appearance.end()) {
                m_options.push_back({fields[0].str(), fields[1].str(), fields[2].str(), fields[3]});
            }
        }
    }
    Trial(const Trial&) = delete;
    Trial& operator=(const Trial&) = delete;
    ~Trial() {
        const tcl::Obj words[] = {"destroy", m_path};
        tcl::evaluate(m_interp.get(), words);
        Tcl_ResetResult(m_interp.get());
    }

    const std::vector<Appearance>& options() const noexcept { return m_options; }
    std::string window_class() const { return m_interp.call({"winfo", "class", m_path}).str(); }

    // Tk's reason for refusing `value` for `option`, or nothing when it takes it. The trial
    // widget goes back to its default either way.
    std::optional<std::string> refusal(const Appearance& option, const char* value) {
        const tcl::Obj tried[] = {m_path, "configure", option.option, value};
        std::optional<std::string> reason;
        if (tcl::evaluate(m_interp.get(), tried) != TCL_OK) {
            reason = Tcl_GetString(Tcl_GetObjResult(m_interp.get()));
        }
        const tcl::Obj back[] = {m_path, "configure", option.option, option.fallback};
        tcl::evaluate(m_interp.get(), back);
        Tcl_ResetResult(m_interp.get());
        return reason;
    }

private:
    // Each kind has a trial path of its own, as the plain values differ between kinds.
    static std::size_t serial(std::string_view kind) {
        static std::vector<std::string> kinds;
        if (std::ranges::find(kinds, kind) == kinds.end()) {
            kinds.emplace_back(kind);
        }
        return static_cast<std::size_t>(std::ranges::find(kinds, kind) - kinds.begin());
    }

    tcl::InterpRef m_interp;
    std::string m_name;
    std::string m_path;
    std::vector<Appearance> m_options;
};

using BareWindow = std::unique_ptr<std::remove_pointer_t<Tk_Window>, decltype(&Tk_DestroyWindow)>;

// A window with no options of its own, made at a path only to read the option database as a
// widget of class `class_name` there would read it; none when Tk cannot make it.
BareWindow bare_window(tcl::InterpRef interp, const std::string& path,
                       const std::string& class_name) {
    BareWindow window(
        Tk_CreateWindowFromPath(interp.get(), Tk_MainWindow(interp.get()), path.c_str(), nullptr),
        Tk_DestroyWindow);
    Tcl_ResetResult(interp.get());
    if (window) {
        Tk_SetClass(window.get(), class_name.c_str());
    }
    return window;
}

// Holds at Tk's default, for the windows `pattern` names, each value the database gives `window`
// that the trial widget refuses; returns how many were held.
int hold_refused(tcl::InterpRef interp, Trial& trial, Tk_Window window,
                 const std::string& pattern) {
    int held = 0;
    for (const Appearance& option : trial.options()) {
        const Tk_Uid value = Tk_GetOption(window, option.name.c_str(), option.class_name.c_str());
        if (value == nullptr) {
            continue;
        }
        if (const auto reason = trial.refusal(option, value)) {
            report(option.name, " is not used: " + *reason);
            hold(interp, pattern, option.name, option.fallback);
            ++held;
        }
    }
    return held;
}

// The value the creation's own words give `option`, if they give it (the last, as Tk takes it).
std::optional<std::string> given(std::span<const tcl::Obj> words, std::string_view option) {
    std::optional<std::string> value;
    for (std::size_t i = 2; i + 1 < words.size(); i += 2) {
        if (words[i].str() == option) {
            value = words[i + 1].str();
        }
    }
    return value;
}

// For the window of `kind` that the words create at words[1].
int hold_refused_for_window(tcl::InterpRef interp, std::span<const tcl::Obj> words,
                            std::string_view kind) {
    Trial trial(interp, kind);
    const std::string path = words[1].str();
    const BareWindow window =
        bare_window(interp, path, given(words, "-class").value_or(trial.window_class()));
    return window.get() == nullptr
               ? 0
               : hold_refused(interp, trial, window.get(), pattern_of(interp, path));
}

// The message box Tk builds in Tcl: a toplevel of class Dialog holding themed frames, which hold
// its labels and buttons. Its values are read on bare windows of those classes, and what is
// refused is held for every such window of any dialog.
int hold_refused_for_dialogs(tcl::InterpRef interp) {
    // Declared parents first, so that children go first.
    const BareWindow dialog = bare_window(interp, ".brisvane_dialog", "Dialog");
    const BareWindow frame = bare_window(interp, ".brisvane_dialog.frame", "TFrame");
    const BareWindow label = bare_window(interp, ".brisvane_dialog.frame.label", "TLabel");
    const BareWindow button = bare_window(interp, ".brisvane_dialog.frame.button", "TButton");
    const struct {
        std::string_view kind;
        const BareWindow& window;
        std::string pattern;
    } parts[] = {{"toplevel", dialog, "*Dialog"},
                 {"ttk::frame", frame, "*Dialog*TFrame"},
                 {"ttk::label", label, "*Dialog*TLabel"},
                 {"ttk::button", button, "*Dialog*TButton"}};
    int held = 0;
    for (const auto& [kind, window, pattern] : parts) {
        if (window.get() != nullptr) {
            Trial trial(interp, kind);
            held += hold_refused(interp, trial, window.get(), pattern);
        }
    }
    return held;
}

// What the root window's trace is given: the class the program gives Tk in argv, and how many
// values were held.
struct RootHolds {
    std::string class_name;
    int held = 0;
};

// Tk sets tk_version while it makes the main window, before it reads the window's options: the
// moment to read them first, under the class the program gives Tk in argv.
char* hold_refused_for_root(ClientData data, Tcl_Interp* interp, const char*, const char*, int) {
    auto& holds = *static_cast<RootHolds*>(data);
    const Tcl_InterpState state = Tcl_SaveInterpState(interp, TCL_OK);
    try {  // no exception crosses into Tk
        const tcl::InterpRef ref(interp);
        const Tk_Window root = Tk_MainWindow(interp);
        Tk_SetClass(root, holds.class_name.c_str());
        Trial trial(ref, "toplevel");
        holds.held += hold_refused(ref, trial, root, pattern_of(ref, "."));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "brisvane: %s\n", error.what());
    }
    Tcl_RestoreInterpState(interp, state);
    return nullptr;
}

// Holds what the database gives the windows `words` create that Tk cannot use; returns how many
// values were held, 0 also when none could be tried.
int hold_refused_for(tcl::InterpRef interp, std::span<const tcl::Obj> words,
                     std::string_view kind) {
    try {
        return kind.empty() ? hold_refused_for_dialogs(interp)
                            : hold_refused_for_window(interp, words, kind);
    } catch (const tcl::Error&) {
        return 0;
    }
}

// The kinds the program makes that draw text in a font of their own.
constexpr std::string_view KINDS_WITH_FONT[] = {"entry", "button", "scale",
                                                "label", "menu",   "ttk::label"};

// A font from the resources taller than fonts are held to is drawn at the bound (the font
// library's rule, set with the desktop's scale); this names the resource once.
void report_held_font(tcl::InterpRef interp, std::span<const tcl::Obj> words,
                      std::string_view kind) {
    if (std::ranges::find(KINDS_WITH_FONT, kind) == std::end(KINDS_WITH_FONT) ||
        given(words, "-font")) {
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
        report("font", " is held to " + std::to_string(static_cast<int>(max_font_pixels())) +
                           " pixels, the tallest a font is drawn: " + font.str());
    }
}

}  // namespace

tcl::Obj call_despite_resources(tcl::Interp& interp, std::span<const tcl::Obj> words,
                                std::string_view kind) {
    for (int round = 0;; ++round) {
        try {
            tcl::Obj result = interp.call(words);
            report_held_font(interp, words, kind);
            return result;
        } catch (const tcl::Error&) {
            // Each round holds every value the database gives that Tk cannot use; a second is
            // for what the first's defaults bring into play.
            if (round == MAX_ROUNDS || hold_refused_for(interp, words, kind) == 0) {
                throw;
            }
        }
    }
}

void init_tk_despite_resources(tcl::Interp& interp, std::string_view class_name) {
    // Tk_Init reads its options from argv and leaves what it did not take.
    pin_root_creation_options(interp, class_name);
    try {
        interp.check(Tk_Init(interp.get()));
    } catch (const tcl::Error&) {
        RootHolds holds{std::string(class_name)};
        constexpr int FLAGS = TCL_TRACE_WRITES | TCL_GLOBAL_ONLY;
        pin_root_creation_options(interp, class_name);
        Tcl_TraceVar(interp.get(), "tk_version", FLAGS, hold_refused_for_root, &holds);
        const int code = Tk_Init(interp.get());
        Tcl_UntraceVar(interp.get(), "tk_version", FLAGS, hold_refused_for_root, &holds);
        if (code != TCL_OK && holds.held == 0) {
            throw;
        }
        interp.check(code);
    }
}

}  // namespace ui
