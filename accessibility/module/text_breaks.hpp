#pragma once
// Where words and sentences start and end in a text, marked at each of the places between its
// characters as GTK's text layout marks them, so that a reader moving by word or sentence stops
// where it stops in a GTK program: a word is a run of letters and digits (and the marks that
// follow them); sentences are divided by Unicode's sentence rules (UAX #29), each running from
// its first character to the end of its last one that is not white space.

#include <vector>

#include "accessibility/module/text_pieces.hpp"

namespace accessible {

struct TextBreaks {
    // Each of size() + 1: place i is before character i, place size() at the end.
    std::vector<bool> word_start;
    std::vector<bool> word_end;
    std::vector<bool> sentence_start;
    std::vector<bool> sentence_end;
};

TextBreaks text_breaks(const CodePoints& text);

}  // namespace accessible
