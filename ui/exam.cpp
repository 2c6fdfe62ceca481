#include "ui/exam.hpp"

#include <string_view>

#include "generator/byte_source.hpp"
#include "ui/version.hpp"

namespace ui {
namespace {

constexpr std::string_view INSTRUCTIONS =
    "1.Use Slider for the length of an Password.\n"
    "2. Click Password Button. \n"
    "3. Higlight password with cursor\n"
    "4. Press CTRL-C or use right mouse-click";

}  // namespace

ThemedFrame::ThemedFrame(const Widget& parent, std::string_view name) : Widget(parent, name) {
    create("ttk::frame", {});
}

Exam::Exam(const Widget& parent, PasswordMaker make_password)
    : ThemedFrame(parent, "exam"),
      parent(parent),
      Lbl1(*this, "lbl1"),
      slider(*this, "slider"),
      PasswordButton(*this, "passwordbutton"),
      ExitButton(*this, "exitbutton"),
      m_make_password(std::move(make_password)) {
    initUI();
    Window();
}

void Exam::initUI() {
    interp().call({"wm", "title", parent.path(), PROGRAM_TITLE});
}

void Exam::Window() {
    Lbl1.create("ttk::label", {"-text", INSTRUCTIONS, "-font", "arial", "-relief", "raised",
                               "-borderwidth", 2, "-background", "white"});
    Lbl1.pack({"-side", "top", "-pady", 10});

    slider.create("scale", {"-from", generator::MIN_LENGTH, "-to", generator::MAX_LENGTH, "-orient",
                            "horizontal", "-length", 200, "-borderwidth", 3});
    slider.pack({"-side", "top"});

    PasswordButton.create("button", {"-text", "New Password", "-width", 15, "-command",
                                     command("myButton", [this] { myButton(); })});
    PasswordButton.pack({"-side", "top", "-padx", 5, "-pady", 5});

    ExitButton.create("button", {"-text", "Exit", "-width", 20, "-borderwidth", 3, "-command",
                                 command("onExit", [this] { onExit(); })});
    ExitButton.pack({"-side", "bottom", "-padx", 5, "-pady", 5});

    pack({"-padx", 50, "-fill", "both", "-expand", 1});
}

void Exam::myButton() {
    const int length = interp().to_int(slider.call({"get"}));
    try {
        add_row(m_make_password(length));
    } catch (const generator::RandomSourceError& error) {
        tell_no_password(error.what());
    }
}

void Exam::onExit() {
    m_exit_requested = true;
}

// The password reaches the entry as one word of the insert command: its brackets, braces and
// dollar signs are never read as Tcl.
void Exam::add_row(const std::string& password) {
    const Widget row(*this, "row" + std::to_string(++m_rows));
    row.create("entry", {"-width", 26, "-borderwidth", 2});
    row.pack({"-padx", 5, "-pady", 4});
    row.call({"insert", 0, password});
}

void Exam::tell_no_password(const std::string& reason) {
    interp().call({"tk_messageBox", "-parent", parent.path(), "-icon", "error", "-title",
                   PROGRAM_TITLE, "-message",
                   "No password was made: there is no secure source of random numbers.", "-detail",
                   reason});
}

// Registers `action` as the command ::brisvane::`name` and returns the script that runs it.
tcl::Obj Exam::command(std::string_view name, std::function<void()> action) {
    const auto& registered = m_commands.emplace_back(
        interp(), "::brisvane::" + std::string(name),
        [action = std::move(action)](std::span<const tcl::Obj>) { action(); });
    return tcl::Obj::list({registered.name()});
}

}  // namespace ui
