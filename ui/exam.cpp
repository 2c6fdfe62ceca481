// The main window's content, built as its table lists it: the instructions, the slider, New
// Password with its rows, and Exit.

#include "ui/exam.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "generator/byte_source.hpp"
#include "ui/about_window.hpp"
#include "ui/guards/desktop_scale.hpp"
#include "ui/guards/resource_fallback.hpp"
#include "ui/version.hpp"

namespace ui {
namespace {

// The instructions exactly as the program has always shown them, "an Password" and "Higlight"
// included, and the blank at the end of the second line: users and screenshots know them so.
constexpr std::string_view INSTRUCTIONS =
    "1.Use Slider for the length of an Password.\n"
    "2. Click Password Button. \n"
    "3. Higlight password with cursor\n"
    "4. Press CTRL-C or use right mouse-click";

constexpr std::string_view NO_PASSWORD =
    "No password was made: there is no secure source of random numbers.";

// The slider's value as a password length: Tk gives it as a number, which a resolution or a
// number of digits other than the program's would make a fraction.
int chosen_length(double value) {
    return static_cast<int>(std::clamp(std::round(value), double{generator::MIN_LENGTH},
                                       double{generator::MAX_LENGTH}));
}

// The frame that Exam is, made before anything of Exam's own.
Widget themed_frame(const Widget& parent) {
    const Widget frame(parent, "exam");
    frame.create("ttk::frame", {});
    return frame;
}

}  // namespace

Exam::Exam(const Widget& parent, PasswordMaker make_password)
    : Widget(themed_frame(parent)),
      parent(parent),
      Lbl1(*this, "lbl1"),
      slider(*this, "slider"),
      PasswordButton(*this, "passwordbutton"),
      ExitButton(*this, "exitbutton"),
      m_make_password(std::move(make_password)),
      m_secret_clipboard(interp()),
      m_rows(*this, parent),
      m_keyboard(parent, {slider, PasswordButton}, m_rows, {ExitButton}),
      m_context_menu(
          interp(),
          [this] { open_new_window(*this, "about" + std::to_string(++m_about_windows)); }),
      m_commands(interp()) {
    initUI();
    Window();
}

void Exam::initUI() {
    interp().call({"wm", "title", parent.path(), PROGRAM_TITLE});
}

void Exam::Window() {
    make_menu(*this);

    Lbl1.create("ttk::label", {"-text", INSTRUCTIONS, "-font", "arial", "-relief", "raised",
                               "-borderwidth", px(2), "-background", "white"});
    Lbl1.pack({"-side", "top", "-pady", px(10)});

    slider.create("scale", {"-from", generator::MIN_LENGTH, "-to", generator::MAX_LENGTH, "-orient",
                            "horizontal", "-length", px(200), "-borderwidth", px(3), "-width",
                            px(15), "-sliderlength", px(30), "-takefocus", 1});
    slider.pack({"-side", "top"});

    PasswordButton.create("button", {"-text", "New Password", "-width", 15, "-command",
                                     m_commands.action("myButton", [this] { myButton(); })});
    PasswordButton.pack({"-side", "top", "-padx", px(5), "-pady", px(5)});

    ExitButton.create("button", {"-text", "Exit", "-width", 20, "-borderwidth", px(3), "-command",
                                 m_commands.action("onExit", [this] { onExit(); })});
    ExitButton.pack({"-side", "bottom", "-padx", px(5), "-pady", px(5)});

    // Tk puts the row, the kind of edit (1 an insertion) and the text it would insert in place of
    // the percent codes, each as one word.
    const tcl::Obj row_edit_fits = m_commands.add(
        "row_edit_fits",
        [this](std::span<const tcl::Obj> edit) { answer_whether_row_edit_fits(edit); });
    m_row_edit_check = tcl::Obj::list({row_edit_fits, "%W", "%d", "%S"});

    // Bound on the root window, the menu serves every widget of the main window; About windows
    // are toplevels of their own and do not get it.
    m_context_menu.bind(parent);

    pack({"-padx", px(50), "-fill", "both", "-expand", 1});

    // The instructions have the focus as the window opens, as a GTK window's first widget has: a
    // screen reader reads them then, with the window's title. They are outside the Tab order:
    // Tab goes from them to the slider, Shift+Tab to Exit, and neither comes back to them.
    interp().call({"focus", Lbl1.path()});
}

void Exam::myButton() {
    const int length = chosen_length(interp().to_double(slider.call({"get"})));
    try {
        add_row(m_make_password(length));
    } catch (const generator::RandomSourceError& error) {
        const tcl::Obj words[] = {"tk_messageBox", "-parent", parent.path(), "-icon",
                                  "error",         "-title",  PROGRAM_TITLE, "-message",
                                  NO_PASSWORD,     "-detail", error.what()};
        // Tk builds the message box in Tcl, reading resources for each of its windows.
        call_despite_resources(interp(), words, "");
    }
}

void Exam::onExit() {
    m_exit_requested = true;
}

// The password reaches the entry as one word of the insert command: its brackets, braces and
// dollar signs are never read as Tcl. The entry keeps its own copy; the word's is wiped.
void Exam::add_row(const generator::Secret& password) {
    m_rows.add({"-width", 26, "-borderwidth", px(2)}, {"-padx", px(5), "-pady", px(4)},
               [&](const Widget& row) {
                   row.insert_secret(0, password.view());
                   m_secret_clipboard.mark(row, parent);
                   // From here on Tk asks before every edit, by typing, pasting or a reader,
                   // and refuses with the bell one that would make the row too long. The
                   // password went in first, so that no copy of it is made for the question.
                   row.call({"configure", "-validate", "key", "-validatecommand", m_row_edit_check,
                             "-invalidcommand", "bell"});
               });
}

// Answers Tk's question before an edit of a row: 1 when the row still holds at most
// MAX_ROW_CHARACTERS after it, else 0.
void Exam::answer_whether_row_edit_fits(std::span<const tcl::Obj> edit) {
    tcl::expect_arguments(edit, 3, "a row edit is asked about as the row, its kind and its text");
    bool fits = true;
    if (edit[1].str() == "1") {
        const Tcl_Size held = interp().to_int(interp().call({edit[0], "index", "end"}));
        fits = held + Tcl_GetCharLength(edit[2].get()) <= MAX_ROW_CHARACTERS;
    }
    Tcl_SetObjResult(interp().get(), tcl::Obj(fits ? 1 : 0).get());
}

}  // namespace ui
