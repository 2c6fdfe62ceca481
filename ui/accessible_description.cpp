// What the program's windows are to a screen reader: their classes' roles, the slider's name, the
// instructions that describe the main window, the rows' names and their bound.

#include "ui/accessible_description.hpp"

#include "ui/version.hpp"

namespace ui {

accessible::Description accessible_description(const Exam& exam) {
    using accessible::Role;
    return {
        .application_name = std::string(PROGRAM_NAME),
        .roles =
            {
                {std::string(PROGRAM_CLASS), Role::Window},  // the main window, About windows
                {"Dialog", Role::Alert},                     // Tk's message box
                {"Menu", Role::Menu},                        // the context menu
                {"TLabel", Role::Label},                     // the instructions
                {"Label", Role::Label},                      // an About window's text
                {"Scale", Role::Slider},                     // the length
                {"Button", Role::Button},                    // New Password, Exit, Close Window
                {"TButton", Role::Button},                   // the message box's OK
                {"Entry", Role::Entry},                      // a password row
                {"Scrollbar", Role::Hidden},                 // the rows' (a reader scrolls none)
                {"Toplevel", Role::Hidden},                  // Tk's plain toplevels: none is ours
            },
        .names = {{exam.slider.path(), "Length"}},
        .described_by = {{exam.parent.path(), exam.Lbl1.path()}},
        .row_window = std::string(RowList::ROW_WINDOW),
        .row_name = "Password",
        .entry_limit = MAX_ROW_CHARACTERS,
    };
}

}  // namespace ui
