// The program's commands and the bindings that name them, registered and taken away together.

#include "tcl/commands.hpp"

namespace ui {

Commands::~Commands() {
    for (const auto& [tag, event] : m_bindings) {
        // A window may be gone already, with its bindings; a class tag always exists. Tcl's
        // error for a gone window is left unchecked rather than thrown: at Exit the windows
        // are gone, and a process's first exception maps the unwinder's tables of every
        // library, some 250 KiB of peak memory at the very end.
        const tcl::Obj words[] = {"bind", tag, event, ""};
        tcl::evaluate(m_interp.get(), words);
    }
}

tcl::Obj Commands::add(std::string_view name, tcl::Command::Callback callback) {
    return m_commands
        .emplace_back(m_interp, std::string(COMMAND_PREFIX).append(name), std::move(callback))
        .name();
}

tcl::Obj Commands::action(std::string_view name, std::function<void()> run) {
    return tcl::Obj::list(
        {add(name, [run = std::move(run)](std::span<const tcl::Obj>) { run(); })});
}

void Commands::bind(const tcl::Obj& tag, std::string_view event, const tcl::Obj& script) {
    m_interp.call({"bind", tag, event, script});
    m_bindings.emplace_back(tag, std::string(event));
}

}  // namespace ui
