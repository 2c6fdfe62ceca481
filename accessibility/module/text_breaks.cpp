// Word and sentence breaks, read from each character's Unicode properties through GLib.

#include "accessibility/module/text_breaks.hpp"

#include <glib.h>

#include <algorithm>
#include <cstddef>
#include <initializer_list>

namespace accessible {
namespace {

// No marks yet, at each place of `text`.
Breaks unmarked(const CodePoints& text) {
    const auto places = static_cast<std::size_t>(text.size()) + 1;
    return {std::vector<bool>(places), std::vector<bool>(places)};
}

// A character's class under Unicode's sentence rules.
enum class Sentence {
    Other,
    Separator,  // ends a paragraph: a line feed, a carriage return, U+0085, U+2028, U+2029
    Space,
    Lower,
    Upper,
    OtherLetter,
    Numeric,
    FullStop,    // ATerm: a full stop, which may end a sentence or an abbreviation
    Terminator,  // STerm: ! ? and their like, which end one
    Close,       // brackets and quotation marks
    Continue,    // SContinue: , - : ; and their like
    Extend,
};

// The characters of a class by their own list, not by their Unicode category.
struct Listed {
    Sentence kind;
    std::initializer_list<char32_t> characters;
};
constexpr Listed LISTED[] = {
    {Sentence::Separator, {U'\n', U'\r', 0x85, 0x2028, 0x2029}},
    {Sentence::FullStop, {U'.', 0x2024, 0xFE52, 0xFF0E}},
    {Sentence::Terminator,
     {U'!', U'?', 0x203C, 0x203D, 0x2047, 0x2048, 0x2049, 0x3002, 0xFE56, 0xFE57, 0xFF01, 0xFF1F,
      0xFF61}},
    {Sentence::Continue,
     {U',', U'-', U':', U';', 0x2013, 0x2014, 0x3001, 0xFE50, 0xFE51, 0xFE55, 0xFF0C, 0xFF0D,
      0xFF1A, 0xFF1B, 0xFF64}},
    {Sentence::Close, {U'"', U'\''}},
};

Sentence sentence_class(char32_t c) {
    for (const auto& [kind, characters] : LISTED) {
        if (std::ranges::find(characters, c) != characters.end()) {
            return kind;
        }
    }
    if (g_unichar_isspace(c)) {
        return Sentence::Space;
    }
    switch (g_unichar_type(c)) {
        case G_UNICODE_LOWERCASE_LETTER:
            return Sentence::Lower;
        case G_UNICODE_UPPERCASE_LETTER:
        case G_UNICODE_TITLECASE_LETTER:
            return Sentence::Upper;
        case G_UNICODE_MODIFIER_LETTER:
        case G_UNICODE_OTHER_LETTER:
            return Sentence::OtherLetter;
        case G_UNICODE_DECIMAL_NUMBER:
            return Sentence::Numeric;
        case G_UNICODE_OPEN_PUNCTUATION:
        case G_UNICODE_CLOSE_PUNCTUATION:
        case G_UNICODE_INITIAL_PUNCTUATION:
        case G_UNICODE_FINAL_PUNCTUATION:
            return Sentence::Close;
        case G_UNICODE_SPACING_MARK:
        case G_UNICODE_ENCLOSING_MARK:
        case G_UNICODE_NON_SPACING_MARK:
        case G_UNICODE_FORMAT:
            return Sentence::Extend;
        default:
            return Sentence::Other;
    }
}

bool ends_sentences(Sentence c) {
    return c == Sentence::FullStop || c == Sentence::Terminator;
}

// The classes of a text's characters, marks and format characters folded into the character
// before them (rule SB5), each with the place it starts at.
struct Unit {
    Sentence kind;
    long place;
};

std::vector<Unit> sentence_units(const CodePoints& text) {
    std::vector<Unit> units;
    for (long i = 0; i < text.size(); ++i) {
        const Sentence kind = sentence_class(text[i]);
        if (kind == Sentence::Extend && !units.empty() &&
            units.back().kind != Sentence::Separator) {
            continue;
        }
        units.push_back({kind == Sentence::Extend ? Sentence::Other : kind, i});
    }
    return units;
}

// What the rules look at around each unit, found in one pass each way so that a text of any
// length is read in linear time: where the spaces, then the closing marks, before each place
// begin, and the first letter, separator or terminal from each place on.
struct Surroundings {
    std::vector<std::size_t> spaces_from;
    std::vector<std::size_t> closes_from;
    std::vector<std::size_t> lowers_from;
    std::vector<std::size_t> next_letter;
};

bool stops_a_look_ahead(Sentence kind) {
    return kind == Sentence::OtherLetter || kind == Sentence::Upper || kind == Sentence::Lower ||
           kind == Sentence::Separator || ends_sentences(kind);
}

Surroundings surroundings(const std::vector<Unit>& units) {
    const std::size_t count = units.size();
    Surroundings around{std::vector<std::size_t>(count + 1), std::vector<std::size_t>(count + 1),
                        std::vector<std::size_t>(count + 1),
                        std::vector<std::size_t>(count + 1, count)};
    for (std::size_t k = 1; k <= count; ++k) {
        const Sentence kind = units[k - 1].kind;
        around.spaces_from[k] = kind == Sentence::Space ? around.spaces_from[k - 1] : k;
        around.closes_from[k] = kind == Sentence::Close ? around.closes_from[k - 1] : k;
        around.lowers_from[k] = kind == Sentence::Lower ? around.lowers_from[k - 1] : k;
    }
    for (std::size_t k = count; k-- > 0;) {
        around.next_letter[k] = stops_a_look_ahead(units[k].kind) ? k : around.next_letter[k + 1];
    }
    return around;
}

// Whether a sentence ends before unit `k` (0 < k < units.size()), by rules SB3 to SB11.
bool sentence_breaks_before(const std::vector<Unit>& units, const Surroundings& around,
                            std::size_t k, const CodePoints& text) {
    const Sentence before = units[k - 1].kind;
    const Sentence next = units[k].kind;
    if (before == Sentence::Separator) {
        // SB3 and SB4: a carriage return and a line feed stay together; any other ends one.
        return !(text[units[k - 1].place] == U'\r' && text[units[k].place] == U'\n');
    }
    // Back over the spaces, then the closing marks, to what ends a sentence, if anything does.
    const std::size_t after_closes = around.spaces_from[k];
    const std::size_t at = around.closes_from[after_closes];
    const std::size_t ahead = around.next_letter[k];
    const bool lower_ahead = ahead < units.size() && units[ahead].kind == Sentence::Lower;
    if (at == 0 || !ends_sentences(units[at - 1].kind)) {
        // GTK's text layout also ends one after a full stop and the lower-case letters right
        // after it, before a character of no class with no lower-case letter ahead: the "/" at
        // the end of "example.org/".
        const std::size_t lowers = around.lowers_from[k];
        return before == Sentence::Lower && lowers > 0 &&
               units[lowers - 1].kind == Sentence::FullStop && next == Sentence::Other &&
               !lower_ahead;
    }
    const Sentence terminal = units[at - 1].kind;
    const bool spaces = after_closes != k;
    const bool right_after = at == k;  // nothing between the terminal and here
    if (terminal == Sentence::FullStop && right_after && next == Sentence::Numeric) {
        return false;  // SB6: 3.14
    }
    if (terminal == Sentence::FullStop && right_after && next == Sentence::Upper && at >= 2 &&
        (units[at - 2].kind == Sentence::Upper || units[at - 2].kind == Sentence::Lower)) {
        return false;  // SB7: U.S.
    }
    if (terminal == Sentence::FullStop && lower_ahead) {
        return false;  // SB8: a lower-case letter ahead, past anything but letters and the like
    }
    if (next == Sentence::Continue || ends_sentences(next)) {
        return false;  // SB8a
    }
    if (!spaces && next == Sentence::Close) {
        return false;  // SB9
    }
    if (next == Sentence::Space || next == Sentence::Separator) {
        return false;  // SB9, SB10
    }
    return true;  // SB11
}

}  // namespace

Breaks word_breaks(const CodePoints& text) {
    Breaks breaks = unmarked(text);
    bool in_word = false;
    for (long i = 0; i < text.size(); ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (g_unichar_isalnum(text[i])) {
            breaks.start[at] = !in_word;
            in_word = true;
        } else if (!(in_word &&
                     (g_unichar_ismark(text[i]) || g_unichar_type(text[i]) == G_UNICODE_FORMAT))) {
            breaks.end[at] = in_word;
            in_word = false;
        }
    }
    breaks.end.back() = in_word;
    return breaks;
}

Breaks sentence_breaks(const CodePoints& text) {
    Breaks breaks = unmarked(text);
    const std::vector<Unit> units = sentence_units(text);
    const Surroundings around = surroundings(units);
    std::vector<long> starts;  // where each sentence starts, then the text's end
    for (std::size_t k = 0; k < units.size(); ++k) {
        if (k == 0 || sentence_breaks_before(units, around, k, text)) {
            starts.push_back(units[k].place);
        }
    }
    starts.push_back(text.size());
    // As GTK's layout marks them: a sentence of one character has no marks; one of more starts
    // at its first character that is not white space and ends after its last.
    for (std::size_t s = 0; s + 1 < starts.size(); ++s) {
        if (starts[s + 1] - starts[s] < 2) {
            continue;
        }
        long start = starts[s];
        while (start < starts[s + 1] && g_unichar_isspace(text[start])) {
            ++start;
        }
        long end = starts[s + 1];
        while (end > start && g_unichar_isspace(text[end - 1])) {
            --end;
        }
        if (start < starts[s + 1]) {
            breaks.start[static_cast<std::size_t>(start)] = true;
            breaks.end[static_cast<std::size_t>(end)] = true;
        }
    }
    return breaks;
}

}  // namespace accessible
