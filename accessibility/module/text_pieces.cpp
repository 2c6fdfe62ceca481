// The pieces of a text and the change an edit made, in time linear in the
// text's length: the text is read into characters once, then walked by index.

#include "accessibility/module/text_pieces.hpp"

#include <glib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "accessibility/module/text_breaks.hpp"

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

// Whether a word or sentence starts, or ends, at place `at`.
bool starts(const Breaks& marks, long at) {
    return marks.start[static_cast<std::size_t>(at)];
}
bool ends(const Breaks& marks, long at) {
    return marks.end[static_cast<std::size_t>(at)];
}

// From `at`, forward to the next end, or back to the last start before it.
long forward(const Breaks& marks, long at, long last) {
    if (at < last) {
        do {
            ++at;
        } while (at < last && !ends(marks, at));
    }
    return at;
}
long backward(const Breaks& marks, long at) {
    if (at > 0) {
        do {
            --at;
        } while (at > 0 && !starts(marks, at));
    }
    return at;
}

// Whether place `at` is inside one: the last mark at or before it is a start.
bool inside(const Breaks& marks, long at) {
    while (at >= 0 && !starts(marks, at) && !ends(marks, at)) {
        --at;
    }
    return at >= 0 && starts(marks, at);
}

// The start at or before `at`, then the start after it.
long start_at_or_before(const Breaks& marks, long at) {
    return starts(marks, at) ? at : backward(marks, at);
}
long next_start(const Breaks& marks, long at, long last) {
    if (inside(marks, at)) {
        at = forward(marks, at, last);
    }
    while (at < last && !starts(marks, at)) {
        ++at;
    }
    return at;
}
// The end at or before `at`, counting the one `at` is inside from its start.
long end_at_or_before(const Breaks& marks, long at) {
    if (inside(marks, at) && !starts(marks, at)) {
        at = backward(marks, at);
    }
    while (at > 0 && !ends(marks, at)) {
        --at;
    }
    return at;
}

// From one start to the next (`starting`) or from one end to the next, at, before or after the
// one that holds `offset`: the one before ends where it starts, the one after starts where it ends.
Span between_marks(const Breaks& marks, long offset, bool starting, int step, long last) {
    const auto next = starting ? next_start : forward;
    const Span at{starting ? start_at_or_before(marks, offset) : end_at_or_before(marks, offset),
                  next(marks, offset, last)};
    if (step < 0) {
        const long before = backward(marks, at.start);
        return {starting ? before : end_at_or_before(marks, before), at.start};
    }
    if (step > 0) {
        return {at.end, next(marks, at.end, last)};
    }
    return at;
}

// A line with the break after it (`starting`) or with the break before it, at, before or after
// the one that holds `offset`.
Span line_near(const CodePoints& text, long offset, bool starting, int step) {
    const std::vector<Line> lines = lines_of(text);
    const auto count = static_cast<long>(lines.size());
    const auto line = [&](long k) { return lines[static_cast<std::size_t>(k)]; };
    // The lines cover every place of the text, `offset` among them.
    long k = std::ranges::find_if(lines, [&](const Line& each) { return offset <= each.end(); }) -
             lines.begin();
    // Before the first line and after the last, nothing; otherwise the line before or after.
    if (step < 0 && k == 0) {
        return {0, 0};
    }
    if (step > 0 && k + 1 == count) {
        return {line(k).end(), line(k).end()};
    }
    k += step;
    if (starting) {
        return {line(k).start, k + 1 < count ? line(k + 1).start : line(k).end()};
    }
    return {k > 0 ? line(k - 1).end() : line(k).start, line(k).end()};
}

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

std::vector<Line> lines_of(const CodePoints& text) {
    std::vector<Line> lines;
    long start = 0;
    for (long i = 0; i < text.size(); ++i) {
        if (text[i] == U'\n') {
            lines.push_back({start, i - start});
            start = i + 1;
        }
    }
    lines.push_back({start, text.size() - start});
    return lines;
}

Span piece_near(const CodePoints& text, long offset, Boundary boundary, int step) {
    const long last = text.size();
    offset = std::clamp(offset, 0L, last);
    switch (boundary) {
        case Boundary::Character: {
            const long start = std::clamp(offset + step, 0L, last);
            return {start, step < 0 ? offset : std::min(start + 1, last)};
        }
        case Boundary::WordStart:
        case Boundary::WordEnd:
        case Boundary::SentenceStart:
        case Boundary::SentenceEnd: {
            const bool words = boundary == Boundary::WordStart || boundary == Boundary::WordEnd;
            const Breaks marks = words ? word_breaks(text) : sentence_breaks(text);
            const bool starting =
                boundary == Boundary::WordStart || boundary == Boundary::SentenceStart;
            return between_marks(marks, offset, starting, step, last);
        }
        case Boundary::LineStart:
        case Boundary::LineEnd:
            return line_near(text, offset, boundary == Boundary::LineStart, step);
        case Boundary::Nothing:
            break;
    }
    return {offset, offset};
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
