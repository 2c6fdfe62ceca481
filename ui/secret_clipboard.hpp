#pragma once
// Marks what password rows put on the clipboard and on the primary selection as a secret, so
// that clipboard managers leave it out of the histories they keep on disk. The entry class
// bindings still do the cutting and copying, and the entry still answers for its selection; this
// only adds the type "x-kde-passwordManagerHint" with the value "secret" beside the text.

#include "tcl/commands.hpp"
#include "tcl/tcl.hpp"
#include "ui/widget.hpp"

namespace ui {

class SecretClipboard {
public:
    // Registers the commands and binds the tags that every marked row carries.
    explicit SecretClipboard(tcl::Interp& interp);

    // Gives `row`, an entry in `toplevel`, bind tags on either side of its class: the one before
    // notes whether the row has a selection, the one after marks the clipboard the class binding
    // has just filled. Without a selection Cut and Copy leave the clipboard alone, whoever owns
    // it, and so does this. The row keeps its own, its toplevel's and the "all" tags. While the
    // row owns the primary selection, it answers the mark there too.
    void mark(const Widget& row, const Widget& toplevel) const;

private:
    tcl::Interp& m_interp;
    bool m_row_has_selection = false;
    Commands m_commands;
    tcl::Obj m_announce;  // the script that announces the clipboard
};

}  // namespace ui
