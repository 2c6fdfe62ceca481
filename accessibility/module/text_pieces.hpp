#pragma once
// The pieces a reader asks of a text, a row's or a label's (a character, a word, a line) and the
// change an edit made, each found in time linear in the text's length. Knows nothing of ATK or Tk.

#include <tcl.h>

#include <cstddef>
#include <string_view>
#include <vector>

namespace accessible {

// The characters (code points) of valid UTF-8 text, read once so that the character at any offset
// is at hand; wiped before they are freed, since a row's text is a password.
class CodePoints {
public:
    explicit CodePoints(std::string_view utf8);
    CodePoints(const CodePoints&) = delete;
    CodePoints& operator=(const CodePoints&) = delete;
    ~CodePoints();

    long size() const noexcept { return static_cast<long>(m_chars.size()); }
    char32_t operator[](long i) const noexcept { return m_chars[static_cast<std::size_t>(i)]; }

private:
    std::vector<char32_t> m_chars;
};

// What a reader asks for, as ATK names it: a character; from one word's start to the next's
// (WordStart) or from one word's end to the next's (WordEnd); the same for sentences; a line
// with the line break after it (LineStart) or before it (LineEnd); nothing (Nothing, for a kind a
// reader may name but none of these is). Words and sentences are where GTK's text layout puts
// them (text_breaks.hpp), and each piece is the one GTK gives for the same text and offset.
enum class Boundary {
    Character,
    WordStart,
    WordEnd,
    SentenceStart,
    SentenceEnd,
    LineStart,
    LineEnd,
    Nothing
};

// A piece's bounds in characters, from `start` up to `end`.
struct Span {
    long start;
    long end;
    bool operator==(const Span&) const = default;
};

// The piece before (`step` -1), at (0) or after (1) the one at `offset`, which may be anything:
// it is taken to the nearest end of the text first.
Span piece_near(const CodePoints& text, long offset, Boundary boundary, int step);

// An edit's change: from character `start`, `removed` characters of the text before gave way to
// `inserted` characters of the text now, around what the two share at their start and end.
struct Change {
    long start;
    long removed;
    long inserted;
    bool operator==(const Change&) const = default;
};
Change change_between(const CodePoints& before, const CodePoints& now);

// A line of a text: where it starts, and how long it is without its line break.
struct Line {
    long start;
    long length;
    long end() const { return start + length; }
};
std::vector<Line> lines_of(const CodePoints& text);

// The bytes of characters `start` up to `end` of valid UTF-8 `text` (both within its length).
std::string_view characters_of(std::string_view text, long start, long end);

// How many characters Tk counts for one beyond U+FFFF: two where Tcl keeps it as a UTF-16
// surrogate pair (Tcl 8.6 as Debian builds it, TCL_UTF_MAX 3), one where Tcl keeps whole code
// points (Tcl 9, TCL_UTF_MAX 4).
inline constexpr long TOOLKIT_WIDTH_BEYOND_U_FFFF = TCL_UTF_MAX > 3 ? 1 : 2;

// Tk's index of character `offset` of valid UTF-8 `text`, and the character at Tk's `index` (the
// one it falls inside, for an index between a pair's halves); each is taken to the nearest end of
// the text first.
long toolkit_index(std::string_view text, long offset);
long reader_offset(std::string_view text, long index);

}  // namespace accessible
