#pragma once
// What the program tells its accessibility module about its windows: the classes a reader meets
// and as what, the names of widgets that show none, and how its rows are named. The module knows
// no window path or class of the program by heart.

#include <cstddef>
#include <string>
#include <vector>

namespace accessible {

// What a window or a menu's entry is to a reader, the one list for the program and the module.
// The program gives a class one of the kinds from Frame on; the module gives the application its
// own, each menu entry MenuItem, and a window of any other class Other.
enum class Kind {
    Application,
    Frame,  // a toplevel window of the program (a dialog when transient)
    Alert,  // a toplevel message box
    Label,
    Slider,
    Button,
    Entry,
    Menu,  // a menu, a window of the program while it is posted
    MenuItem,
    Other,   // a window a reader looks through, such as a frame: it meets what it holds
    Hidden,  // a widget a reader never meets, nor anything in it
};

struct ClassKind {
    std::string window_class;
    Kind kind;
};

struct WidgetName {
    std::string path;
    std::string name;
};

struct Description {
    std::string application_name;
    // Windows of other classes (frames, canvases) are looked through: a reader meets what they
    // hold, in the order the packer shows it.
    std::vector<ClassKind> kinds;
    // Widgets named other than by the text they show.
    std::vector<WidgetName> names;
    // An entry whose window name is `row_window` and a number is named `row_name`, a space and
    // that number; its text, a password, is never its name.
    std::string row_window;
    std::string row_name;
    // The window whose children are the rows' pages, frames that fill one after another, the
    // newest alone gaining rows; a row made while its page is out of view shows no one, so when
    // this window gains a page, the page that was its last may hold more than a reader was told.
    std::string row_pages;
    // The most characters an entry holds (0: no bound): a reader's edit that would make it
    // longer is refused with the bell, before any of it is done.
    long entry_limit = 0;
};

// What the program and the module must agree on before the module reads a Description, which
// holds C++ library types: the description's layout, and the C++ library both were built against
// (its release, and whether its strings are the C++11 ones). A plain C struct, the same whatever
// either was built with; the module starts only for a stamp equal to its own.
struct DescriptionStamp {
    int layout;
    long library_release;
    int new_strings;
    std::size_t size;
    bool operator==(const DescriptionStamp&) const = default;
};

#if defined(__GLIBCXX__) && defined(_GLIBCXX_USE_CXX11_ABI)
inline constexpr DescriptionStamp DESCRIPTION_STAMP = {4, __GLIBCXX__, _GLIBCXX_USE_CXX11_ABI,
                                                       sizeof(Description)};
#else
inline constexpr DescriptionStamp DESCRIPTION_STAMP = {4, 0, 0, sizeof(Description)};
#endif

}  // namespace accessible
