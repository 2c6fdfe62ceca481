#pragma once
// The one way an object of the program registers Tcl commands and binds them: every command
// under the prefix "::brisvane::", and every binding it makes taken away again, with the
// commands, when the object goes. An object holds its Commands as its last member, so that they
// go before anything their callbacks capture. Commands, and so an object that holds one, is never
// copied or moved: its commands' callbacks point at the object.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tcl/tcl.hpp"

namespace ui {

// The namespace of every command of the program's own.
constexpr std::string_view COMMAND_PREFIX = "::brisvane::";

class Commands {
public:
    explicit Commands(tcl::Interp& interp) : m_interp(interp) {}
    Commands(const Commands&) = delete;
    Commands& operator=(const Commands&) = delete;
    // Unbinds what bind() bound, where the tag still exists, then deletes the commands.
    ~Commands();

    // Registers `callback` as "::brisvane::" + `name`; returns its fully qualified name.
    tcl::Obj add(std::string_view name, tcl::Command::Callback callback);
    // The same for `run`, which takes no arguments; returns the script that runs it.
    tcl::Obj action(std::string_view name, std::function<void()> run);
    // Binds `script`, a list, to `event` on `tag` (a window's path or a class).
    void bind(const tcl::Obj& tag, std::string_view event, const tcl::Obj& script);

private:
    tcl::Interp& m_interp;
    std::vector<std::pair<tcl::Obj, std::string>> m_bindings;
    std::vector<tcl::Command> m_commands;
};

}  // namespace ui
