#pragma once
// Where words and sentences start and end in a text, marked at each of the places between its
// characters as GTK's text layout marks them, so that a reader moving by word or sentence stops
// where it stops in a GTK program: a word is a run of letters and digits (and the marks that
// follow them); sentences are divided by Unicode's sentence rules (UAX #29), each running from
// its first character to the end of its last one that is not white space.

#include <vector>

#include "accessibility/module/text_pieces.hpp"

namespace accessible {

// Where each word or each sentence starts and ends, at each of size() + 1 places: place i is
// before character i, place size() at the end.
struct Breaks {
    std::vector<bool> start;
    std::vector<bool> end;
};

Breaks word_breaks(const CodePoints& text);
Breaks sentence_breaks(const CodePoints& text);

}  // namespace accessible
