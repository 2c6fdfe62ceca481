#pragma once
// Text on its way out to D-Bus. Tcl keeps text in a form of its own (a NUL as the bytes c0 80,
// in 8.6 a character beyond U+FFFF as two surrogates), which is not UTF-8; D-Bus takes only valid
// UTF-8 with no NUL in it.

#include <tcl.h>

#include <string_view>

#include "generator/secret.hpp"
#include "tcl/tcl.hpp"

namespace accessible {

// `text` as valid UTF-8, never emptied: each character as Tcl reads it (a byte Tcl read as cp1252
// its character), a NUL shown as U+2400 (the symbol for null), a lone surrogate as U+FFFD, one
// character for each one Tk counts (a surrogate pair of Tcl 8.6 aside, one character beyond
// U+FFFF to a reader and two to Tk, as the offsets' mapping knows). Every buffer that held the
// text on the way is wiped, since it may be a password.
generator::Secret external_text(Tcl_Obj* text);

// Valid UTF-8 `text` from a reader as a word in Tcl's own form, by Tcl's utf-8 encoding.
tcl::Obj internal_text(std::string_view text);

}  // namespace accessible
