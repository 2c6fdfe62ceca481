#pragma once
// What the program's windows are to a screen reader, read from Tk each time it is asked, through
// the project's Tcl layer: every call is made from words at global level, and a failure is thrown
// as tcl::Error saying what failed.

#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accessibility/module/description.hpp"
#include "generator/secret.hpp"
#include "tcl/tcl.hpp"

// Tk's window, as tk.h declares it (tk.h itself brings Xlib's macros to every includer).
struct Tk_Window_;

namespace accessible {

// The result of the command whose words are `words`, as text, a whole number or a truth value.
std::string call(std::initializer_list<tcl::Obj> words);
int number(std::initializer_list<tcl::Obj> words);
bool holds(std::initializer_list<tcl::Obj> words);

bool exists(const std::string& path);

// The windows watched for their end, each with its Tk event handler, which Tk lets go with the
// window; the handlers of those still open go with this.
struct WatchedWindows {
    struct Watch {
        Tk_Window_* window;
        std::string path;
    };
    // Called with the path of each watched window as Tk destroys it.
    void (*told_of_end)(const std::string& path) = nullptr;
    std::map<std::string, std::unique_ptr<Watch>> watches;  // by path
    ~WatchedWindows();
};

// Watches the window at `path` (a menu's entry, or a window that does not exist, is not watched):
// an object or a list kept for a window lives exactly as long as the window.
void watch_window(const std::string& path);

// A row's text, which is a password, as valid UTF-8 in memory wiped before it is freed. (Tcl's
// and Tk's own copies live as long as the row, as without a screen reader.)
generator::Secret row_text(const std::string& path);

// Whether a reader may act on the object at `path` now: a menu's entry only while its menu shows.
bool reachable(const std::string& path);

// The number of characters in `text`, UTF-8 that need not end in a nul.
long characters(std::string_view text);

// What a reader meets: the path of a widget or menu entry, and its kind.
struct Child {
    std::string path;
    Kind kind;
};

// A menu's entry has no window of its own: its object's path is the menu's, '#' and the entry's
// index, a name no Tk window can have.
struct MenuEntry {
    std::string menu;
    int index;
};

std::string entry_path(const std::string& menu, int index);
std::optional<MenuEntry> menu_entry(const std::string& path);

// The window that shows `path`: the menu for a menu's entry, the widget for any other.
std::string window_of(const std::string& path);

// The kind of the object at `path`: for a window, its class's as the program's description says.
Kind kind_of(const std::string& path);

// What a reader meets directly inside the window at `path`, in reading order: its widgets, and the
// windows it looks through (of Kind::Other), whose own are read in their place. Other toplevels,
// menus and hidden windows are not part of it.
std::vector<Child> children_in_order(const std::string& path);

// A menu's entries that a reader can choose: not its separators or tear-off line.
std::vector<Child> menu_entries(const std::string& menu);

// The number of the row at `path`, as the description names rows; nothing for any other window.
std::optional<long> row_number(const std::string& path);

// The object's accessible name: never a row's text.
std::string name_of(const std::string& path, Kind kind);

}  // namespace accessible
