#pragma once
// What the program's windows are to a screen reader, read from Tk each time it is asked. Every Tcl
// call is made from words, never from script text, at global level.

#include <tcl.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "generator/secret.hpp"
#include "ui/tcl.hpp"

namespace accessible {

// The program's interpreter, set once when the module starts.
extern Tcl_Interp* the_interp;

// tcl::evaluate in the program's interpreter: runs the command whose words are `words` at global
// level, returns Tcl's code and leaves the result in the interpreter.
int evaluate(std::span<const tcl::Obj> words);

// Runs the command whose words are `words` and returns its result, or nothing when it fails.
std::string call(std::initializer_list<tcl::Obj> words);

std::vector<std::string> split_list(const std::string& list);
bool exists(const std::string& path);
int number(const std::string& text);

// A row's text, which is a password, as valid UTF-8 in memory wiped before it is freed. (Tcl's
// and Tk's own copies live as long as the row, as without a screen reader.)
generator::Secret row_text(const std::string& path);

// The result of the command whose words are `words`, as valid UTF-8 for a reader (a name, a
// label's text), or "" when it fails.
std::string shown_text(std::initializer_list<tcl::Obj> words);

// Whether a reader may act on the object at `path` now: a menu's entry only while its menu shows.
bool reachable(const std::string& path);

// The number of characters in `text`, UTF-8 that need not end in a nul.
long characters(std::string_view text);

enum class Kind { Application, Frame, Alert, Label, Slider, Button, Entry, Menu, MenuItem, Other };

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

Kind kind_of(const std::string& path);

// The toplevel windows of the program: the main window, its About windows, Tk's message box
// (class Dialog) while it is open, and the context menu while it is posted.
std::vector<std::string> toplevels();

// What a reader meets inside the object at `path`, in reading order.
std::vector<std::string> children_of(const std::string& path, Kind kind);

// The object's accessible name: never a row's text.
std::string name_of(const std::string& path, Kind kind);

}  // namespace accessible
