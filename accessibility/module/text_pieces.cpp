// The pieces of a text and the change an edit made, in time linear in the
// text's length: the text is read into characters once, then walked by index.

#include "accessibility/module/text_pieces.hpp"

#include <glib.h>
#include <string.h>

#include <algorithm>

namespace accessible {

CodePoints::CodePoints(std::string_view utf8) {
    const char* at = utf8.data();
    const char* const end = utf8.data() + utf8.size();
    m_chars.reserve(utf8.size());
    while (at < end) {
        m_chars.push_back(g_utf8_get_char(at));
        at = g_utf8_next_char(at);
    }
}

CodePoints::~CodePoints() {
    // Only what was written: the vector never grew, so no copy was left elsewhere.
    if (!m_chars.empty()) {
        explicit_bzero(m_chars.data(), m_chars.size() * sizeof(char32_t));
    }
}

namespace {

bool space_at(const CodePoints& text, long i) {
    return g_unichar_isspace(text[i]) != 0;
}

bool word_starts_at(const CodePoints& text, long i) {
    return i < text.size() && !space_at(text, i) && (i == 0 || space_at(text, i - 1));
}

bool word_ends_at(const CodePoints& text, long i) {
    return i > 0 && !space_at(text, i - 1) && (i == text.size() || space_at(text, i));
}

bool line_starts_at(const CodePoints& text, long i) {
    return i == 0 || text[i - 1] == U'\n';
}

// From the last place at or before `offset` where `bound` holds (or the text's start) to the
// first after it (or the text's end).
template <class Bound>
Span between_bounds(const CodePoints& text, long offset, Bound bound) {
    long start = offset;
    while (start > 0 && !bound(text, start)) {
        --start;
    }
    long end = std::min(offset + 1, text.size());
    while (end < text.size() && !bound(text, end)) {
        ++end;
    }
    return {start, end};
}

// The word that holds `offset`, or outside a word the one before it (the first after it when
// none is before): the word alone, without spaces.
Span word_alone(const CodePoints& text, long offset) {
    long at = offset;
    while (at > 0 && (at == text.size() || space_at(text, at)) && space_at(text, at - 1)) {
        --at;
    }
    if (at == text.size() || space_at(text, at)) {
        if (at > 0) {
            --at;
        } else {
            while (at < text.size() && space_at(text, at)) {
                ++at;
            }
        }
    }
    long start = at;
    long end = at;
    while (start > 0 && !space_at(text, start - 1)) {
        --start;
    }
    while (end < text.size() && !space_at(text, end)) {
        ++end;
    }
    return {start, end};
}

}  // namespace

Span piece_at(const CodePoints& text, long offset, Boundary boundary) {
    const long length = text.size();
    offset = std::clamp(offset, 0L, length);
    switch (boundary) {
        case Boundary::Character:
            return {offset, std::min(offset + 1, length)};
        case Boundary::WordStart:
            // From the start of this word to the start of the next: the word, the spaces after.
            return between_bounds(text, offset, word_starts_at);
        case Boundary::WordEnd:
            // From the end of the word before to the end of this one: the spaces, the word.
            return between_bounds(text, offset, word_ends_at);
        case Boundary::Word:
            return word_alone(text, offset);
        case Boundary::Line:
            return between_bounds(text, offset, line_starts_at);
        case Boundary::Nothing:
            break;
    }
    return {offset, offset};
}

Span piece_near(const CodePoints& text, long offset, Boundary boundary, int step) {
    const Span here = piece_at(text, offset, boundary);
    if (step < 0) {
        return here.start > 0 ? piece_at(text, here.start - 1, boundary) : Span{0, 0};
    }
    if (step > 0) {
        return here.end < text.size() ? piece_at(text, here.end, boundary)
                                      : Span{text.size(), text.size()};
    }
    return here;
}

Change change_between(const CodePoints& before, const CodePoints& now) {
    const long shortest = std::min(before.size(), now.size());
    long prefix = 0;
    while (prefix < shortest && before[prefix] == now[prefix]) {
        ++prefix;
    }
    long suffix = 0;
    while (suffix < shortest - prefix &&
           before[before.size() - 1 - suffix] == now[now.size() - 1 - suffix]) {
        ++suffix;
    }
    return {prefix, before.size() - prefix - suffix, now.size() - prefix - suffix};
}

std::string_view characters_of(std::string_view text, long start, long end) {
    const char* from = g_utf8_offset_to_pointer(text.data(), start);
    const char* to = g_utf8_offset_to_pointer(from, end - start);
    return {from, static_cast<std::size_t>(to - from)};
}

namespace {

// Where a walk along a row stopped: after `characters` characters, at Tk's index `index`.
struct Walked {
    long characters = 0;
    long index = 0;
};

// Walks the characters of valid UTF-8 `text`, counting each as Tk does: one beyond U+FFFF (four
// bytes, the first 0xF0 or more) as TOOLKIT_WIDTH_BEYOND_U_FFFF, one for any other. Stops before
// the first character for which `stop_before(walked so far, its width to Tk)` holds, or at the end.
template <typename Stop>
Walked walk_characters(std::string_view text, Stop stop_before) {
    Walked walked;
    for (const char byte : text) {
        const auto first_byte = static_cast<unsigned char>(byte);
        if ((first_byte & 0xC0) == 0x80) {
            continue;  // a continuation byte: within the character before
        }
        const long width = first_byte >= 0xF0 ? TOOLKIT_WIDTH_BEYOND_U_FFFF : 1;
        if (stop_before(walked, width)) {
            break;
        }
        ++walked.characters;
        walked.index += width;
    }
    return walked;
}

}  // namespace

long toolkit_index(std::string_view text, long offset) {
    const auto at_offset = [offset](const Walked& walked, long) {
        return walked.characters >= offset;
    };
    return walk_characters(text, at_offset).index;
}

long reader_offset(std::string_view text, long index) {
    const auto past_index = [index](const Walked& walked, long width) {
        return walked.index + width > index;
    };
    return walk_characters(text, past_index).characters;
}

}  // namespace accessible
