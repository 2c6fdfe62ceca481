#pragma once
// The main window's content: the instructions, the length slider, the New Password button with
// the rows of passwords it adds, and the Exit button.

#include <functional>
#include <span>

#include "generator/password.hpp"
#include "tcl/commands.hpp"
#include "tcl/tcl.hpp"
#include "ui/context_menu.hpp"
#include "ui/keyboard.hpp"
#include "ui/row_list.hpp"
#include "ui/secret_clipboard.hpp"
#include "ui/widget.hpp"

namespace ui {

// Makes the password for a new row; the program uses generator::make_password.
using PasswordMaker = std::function<generator::Secret(int length)>;

// The most characters a row holds. A password has at most 26; the bound keeps what a row gives
// to other programs as a selection far below the size at which Tk serves it in parts, which a
// client could leave unfinished, and keeps every edit quick.
constexpr int MAX_ROW_CHARACTERS = 256;

// The main window's content is a themed frame (ttk::frame) by design, so Exam is one, and its own
// widgets are children of the frame.
class Exam : public Widget {
public:
    // Builds the main window's content in `parent`, the root window.
    explicit Exam(const Widget& parent, PasswordMaker make_password = generator::make_password);

    // Sets the root window's title.
    void initUI();
    // Creates and packs the widgets, then packs the frame.
    void Window();
    // New Password: adds a row holding a fresh password of the slider's length.
    void myButton();
    // Exit: asks the event loop to stop.
    void onExit();

    bool exit_requested() const noexcept { return m_exit_requested; }
    const RowList& rows() const noexcept { return m_rows; }

    const Widget parent;
    const Widget Lbl1;
    const Widget slider;
    const Widget PasswordButton;
    const Widget ExitButton;

private:
    void add_row(const generator::Secret& password);
    void answer_whether_row_edit_fits(std::span<const tcl::Obj> edit);

    PasswordMaker m_make_password;
    SecretClipboard m_secret_clipboard;
    RowList m_rows;
    Keyboard m_keyboard;
    int m_about_windows = 0;
    bool m_exit_requested = false;
    ContextMenu m_context_menu;
    // The script Tk runs before each edit of a row.
    tcl::Obj m_row_edit_check;
    Commands m_commands;
};

}  // namespace ui
