// The secret mark beside a row's text on the clipboard and the primary selection.

#include "ui/secret_clipboard.hpp"

#include <X11/Xlib.h>
#include <tk.h>

namespace ui {

constexpr const char* BEFORE_CLASS_TAG = "BrisvaneRowBeforeCopy";
constexpr const char* AFTER_CLASS_TAG = "BrisvaneRowAfterCopy";
constexpr const char* HINT_TYPE = "x-kde-passwordManagerHint";
constexpr const char* HINT_VALUE = "secret";

SecretClipboard::SecretClipboard(tcl::Interp& interp) : m_interp(interp), m_commands(interp) {
    const tcl::Obj note = m_commands.add("note_selection", [this](std::span<const tcl::Obj> row) {
        tcl::expect_arguments(row, 1, "takes the row that is cut or copied from");
        m_row_has_selection = m_interp.to_int(m_interp.call({row[0], "selection", "present"})) != 0;
    });
    const tcl::Obj mark = m_commands.add("mark_clipboard", [this](std::span<const tcl::Obj> row) {
        tcl::expect_arguments(row, 1, "takes the row that is cut or copied from");
        if (m_row_has_selection) {
            m_interp.call({"clipboard", "append", "-displayof", row[0], "-type", HINT_TYPE, "--",
                           HINT_VALUE});
            m_interp.call({"after", "idle", m_announce});
        }
        m_row_has_selection = false;
    });
    // Tk tells the X server it owns the clipboard only when it did not own it already; told again
    // at each cut or copy, the server tells those who watch the clipboard (a screen reader that
    // confirms copies, a clipboard manager) of each, not only of the first. It is told once Tk is
    // idle, after the keys of the copy: a screen reader that hears of the clipboard asks for its
    // text at once, and Tk answers only from its event loop, not while it hands the reader a key.
    m_announce = m_commands.action("announce_clipboard", [this] {
        const Tk_Window main_window = Tk_MainWindow(m_interp.get());
        Display* const display = Tk_Display(main_window);
        const Atom clipboard = Tk_InternAtom(main_window, "CLIPBOARD");
        const Window owner = XGetSelectionOwner(display, clipboard);
        if (owner != None && Tk_IdToWindow(display, owner) != nullptr) {
            XSetSelectionOwner(display, clipboard, owner, CurrentTime);
        }
    });
    for (const char* event : {"<<Cut>>", "<<Copy>>"}) {
        m_commands.bind(BEFORE_CLASS_TAG, event, tcl::Obj::list({note, "%W"}));
        m_commands.bind(AFTER_CLASS_TAG, event, tcl::Obj::list({mark, "%W"}));
    }
}

void SecretClipboard::mark(const Widget& row, const Widget& toplevel) const {
    m_interp.call({"bindtags", row.path(),
                   tcl::Obj::list({row.path(), BEFORE_CLASS_TAG, "Entry", AFTER_CLASS_TAG,
                                   toplevel.path(), "all"})});
    // Tk calls a selection handler with the offset and the most characters it wants, and appends
    // both to the script: `string range secret OFFSET MAX` gives the whole mark from 0 and
    // nothing after it, for the few bytes a mark has.
    m_interp.call({"selection", "handle", "-selection", "PRIMARY", "-type", HINT_TYPE, row.path(),
                   tcl::Obj::list({"string", "range", HINT_VALUE})});
}

}  // namespace ui
