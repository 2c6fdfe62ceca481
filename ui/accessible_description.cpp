// What the program's windows are to a screen reader: the kind of each class's windows, the slider's
// name, the rows' names and their bound. (The instructions need no description of the window:
// they have the focus as it opens, and a reader reads them then.)

#include "ui/accessible_description.hpp"

#include "ui/version.hpp"

namespace ui {

accessible::Description accessible_description(const Exam& exam) {
    using accessible::Kind;
    return {
        .application_name = std::string(PROGRAM_NAME),
        .kinds =
            {
                {std::string(PROGRAM_CLASS), Kind::Frame},  // the main window, About windows
                {"Dialog", Kind::Alert},                    // Tk's message box
                {"Menu", Kind::Menu},                       // the context menu
                {"TLabel", Kind::Label},                    // the instructions
                {"Label", Kind::Label},                     // an About window's text
                {"Scale", Kind::Slider},                    // the length
                {"Button", Kind::Button},                   // New Password, Exit, Close Window
                {"TButton", Kind::Button},                  // the message box's OK
                {"Entry", Kind::Entry},                     // a password row
                {"Scrollbar", Kind::Hidden},                // the rows' (a reader scrolls none)
                {"Toplevel", Kind::Hidden},                 // Tk's plain toplevels: none is ours
            },
        .names = {{exam.slider.path(), "Length"}},
        .row_window = std::string(RowList::ROW_WINDOW),
        .row_name = "Password",
        .row_pages = exam.rows().pages_holder(),
        .entry_limit = MAX_ROW_CHARACTERS,
    };
}

}  // namespace ui
