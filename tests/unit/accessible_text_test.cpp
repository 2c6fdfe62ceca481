// What the accessibility module makes of a row's text: the pieces a reader asks for by boundary,
// the change an edit made, and the UTF-8 that leaves for D-Bus; and that each is linear in the
// text's length.

#include <glib.h>
#include <gtest/gtest.h>
#include <tcl.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "accessibility/module/external_text.hpp"
#include "accessibility/module/text_pieces.hpp"
#include "tcl/tcl.hpp"

namespace {

using accessible::Boundary;
using accessible::Change;
using accessible::CodePoints;
using accessible::Span;

struct PieceCase {
    std::string text;
    long offset;
    Boundary boundary;
    int step;
    Span expected;
};

TEST(TextPieces, ByBoundaryBeforeAtAndAfter) {
    const long max = 2147483647L;
    const long min = -2147483648L;
    const std::vector<PieceCase> cases = {
        // Characters, é taking one offset as any other.
        {"ab\u00e9d", 2, Boundary::Character, 0, {2, 3}},
        {"ab\u00e9d", 2, Boundary::Character, -1, {1, 2}},
        {"ab\u00e9d", 2, Boundary::Character, 1, {3, 4}},
        {"ab\u00e9d", 0, Boundary::Character, -1, {0, 0}},
        {"ab\u00e9d", 3, Boundary::Character, 1, {4, 4}},
        {"ab\u00e9d", 4, Boundary::Character, 0, {4, 4}},
        // Words with the spaces after them, and with the spaces before them.
        {"one two  three", 5, Boundary::WordStart, 0, {4, 9}},
        {"one two  three", 5, Boundary::WordStart, -1, {0, 4}},
        {"one two  three", 5, Boundary::WordStart, 1, {9, 14}},
        {"one two  three", 5, Boundary::WordEnd, 0, {3, 7}},
        {"one two  three", 5, Boundary::WordEnd, 1, {7, 14}},
        {"one two  three", 1, Boundary::WordEnd, -1, {0, 0}},
        {"one two  three", 8, Boundary::WordStart, 0, {4, 9}},
        {"one two  three", 8, Boundary::WordEnd, 0, {7, 14}},
        {"one two  three", 7, Boundary::WordEnd, -1, {3, 7}},
        {"  one", 1, Boundary::WordStart, 0, {0, 2}},
        {"one  ", 5, Boundary::WordEnd, 0, {3, 5}},
        // A word alone, or outside a word the one before it (the first, at the start).
        {"one two  three", 5, Boundary::Word, 0, {4, 7}},
        {"one two  three", 8, Boundary::Word, 0, {4, 7}},
        {"one two  three", 14, Boundary::Word, 0, {9, 14}},
        {"  one", 0, Boundary::Word, 0, {2, 5}},
        {"   ", 1, Boundary::Word, 0, {3, 3}},
        // A password is one word; the line is all of it.
        {"a[b]{c}$d", 4, Boundary::WordStart, 0, {0, 9}},
        {"a[b]{c}$d", 4, Boundary::Line, 0, {0, 9}},
        {"a[b]{c}$d", 4, Boundary::Line, 1, {9, 9}},
        {"a[b]{c}$d", 4, Boundary::Nothing, 0, {4, 4}},
        // A label's lines, each with its newline; words end at a newline as at a space.
        {"2. Click\nHiglight it\n", 3, Boundary::Line, 0, {0, 9}},
        {"2. Click\nHiglight it\n", 8, Boundary::Line, 0, {0, 9}},
        {"2. Click\nHiglight it\n", 9, Boundary::Line, 0, {9, 21}},
        {"2. Click\nHiglight it\n", 9, Boundary::Line, -1, {0, 9}},
        {"2. Click\nHiglight it\n", 3, Boundary::Line, 1, {9, 21}},
        {"2. Click\nHiglight it\n", 21, Boundary::Line, 0, {21, 21}},
        {"2. Click\nHiglight it\n", 3, Boundary::WordStart, 0, {3, 9}},
        {"2. Click\nHiglight it\n", 3, Boundary::Word, 0, {3, 8}},
        {"2. Click\nHiglight it\n", 8, Boundary::Word, 0, {3, 8}},
        {"2. Click\nHiglight it\n", 12, Boundary::WordEnd, 0, {8, 17}},
        // Offsets anywhere are taken into the text.
        {"abc", max, Boundary::Character, 0, {3, 3}},
        {"abc", min, Boundary::Character, 0, {0, 1}},
        {"abc", max, Boundary::WordEnd, 1, {3, 3}},
        {"abc", min, Boundary::Word, -1, {0, 0}},
        {"", 5, Boundary::WordStart, 0, {0, 0}},
        {"", -5, Boundary::Line, -1, {0, 0}},
    };
    for (const PieceCase& c : cases) {
        const Span piece = accessible::piece_near(CodePoints(c.text), c.offset, c.boundary, c.step);
        EXPECT_EQ(piece, c.expected) << "\"" << c.text << "\" at " << c.offset << " boundary "
                                     << static_cast<int>(c.boundary) << " step " << c.step << ": "
                                     << piece.start << " " << piece.end;
    }
}

TEST(TextPieces, EditAsOneRemovalAndOneInsertion) {
    struct Case {
        std::string before;
        std::string now;
        Change expected;
    };
    const std::vector<Case> cases = {
        {"", "", {0, 0, 0}},
        {"abc", "abc", {3, 0, 0}},
        {"", "abc", {0, 0, 3}},
        {"abc", "", {0, 3, 0}},
        {"abc", "abxc", {2, 0, 1}},
        {"abc", "ac", {1, 1, 0}},
        {"abc", "aXc", {1, 1, 1}},
        {"aaa", "aaaa", {3, 0, 1}},
        {"ab\u00e9d", "ab\U0001F600d", {2, 1, 1}},
        {"[x]$y", "{x}$y", {0, 3, 3}},
        {"[x]$y", "[x}$y", {2, 1, 1}},
        {"abcabc", "abc", {3, 3, 0}},
    };
    for (const Case& c : cases) {
        const Change change = accessible::change_between(CodePoints(c.before), CodePoints(c.now));
        EXPECT_EQ(change, c.expected)
            << "\"" << c.before << "\" to \"" << c.now << "\": " << change.start << " "
            << change.removed << " " << change.inserted;
    }
}

TEST(TextPieces, CharactersOfValidUtf8) {
    const std::string text = "a\u00e9\U0001F600b";
    EXPECT_EQ(accessible::characters_of(text, 1, 3), "\u00e9\U0001F600");
    EXPECT_EQ(accessible::characters_of(text, 0, 0), "");
    EXPECT_EQ(accessible::characters_of(text, 3, 4), "b");
}

// Tk counts U+1F600 as two characters where Tcl keeps it as a surrogate pair (8.6), as one where
// it keeps whole code points (9); a reader counts one. é (two bytes) and U+2400, which stands for a
// NUL, are one character to all.
TEST(TextPieces, ToolkitIndexesAndReaderOffsets) {
    const std::string text = "a\U0001F600\u00e9\u2400\U0001F600b";
    struct Case {
        long offset;
        long index;
    };
    const bool pairs = accessible::TOOLKIT_WIDTH_BEYOND_U_FFFF == 2;
    EXPECT_EQ(pairs, TCL_MAJOR_VERSION < 9) << "Tcl keeps characters beyond U+FFFF as pairs in 8.6";
    // Every character's offset and Tk's index, and the ends beyond the text.
    const std::vector<Case> to_index =
        pairs ? std::vector<Case>{{-5, 0}, {0, 0}, {1, 1}, {2, 3}, {3, 4},
                                  {4, 5},  {5, 7}, {6, 8}, {9, 8}}
              : std::vector<Case>{{-5, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 3},
                                  {4, 4},  {5, 5}, {6, 6}, {9, 6}};
    for (const Case c : to_index) {
        EXPECT_EQ(accessible::toolkit_index(text, c.offset), c.index) << "offset " << c.offset;
    }
    const std::vector<Case> to_offset =
        pairs ? std::vector<Case>{{0, -5}, {0, 0}, {1, 1}, {1, 2}, {2, 3}, {3, 4},
                                  {4, 5},  {4, 6}, {5, 7}, {6, 8}, {6, 9}}
              : std::vector<Case>{{0, -5}, {0, 0}, {1, 1}, {2, 2}, {3, 3},
                                  {4, 4},  {5, 5}, {6, 6}, {6, 9}};
    for (const Case c : to_offset) {
        EXPECT_EQ(accessible::reader_offset(text, c.index), c.offset) << "index " << c.index;
    }
    EXPECT_EQ(accessible::toolkit_index("", 3), 0);
    EXPECT_EQ(accessible::reader_offset("", 3), 0);
}

// Reading and diffing a long row walks it a few times, not once for every character: a word
// read and an edit of a 100,000-character row, each of which takes about 2 ms here, take well
// under a second (a bound 100 times above, against a hang or a quadratic walk: one was 20 s).
TEST(TextPieces, LongRowIsLinear) {
    const std::string row(100000, 'x');
    std::string edited = row;
    edited.insert(50000, "y");
    const auto started = std::chrono::steady_clock::now();
    const CodePoints before(row);
    const CodePoints now(edited);
    EXPECT_EQ(accessible::piece_near(before, 50000, Boundary::WordStart, 0), (Span{0, 100000}));
    EXPECT_EQ(accessible::piece_near(before, 50000, Boundary::Word, 0), (Span{0, 100000}));
    EXPECT_EQ(accessible::change_between(before, now), (Change{50000, 0, 1}));
    EXPECT_EQ(accessible::characters_of(edited, 50000, 50001), "y");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

// Text as Tcl holds it when it comes from outside in UTF-8, as a pasted selection does.
tcl::Obj tcl_text(tcl::Interp& interp, std::string_view utf8) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    return interp.call({"encoding", "convertfrom", "utf-8", tcl::Obj::bytes({bytes, utf8.size()})});
}

TEST(ExternalText, ValidUtf8ForDBus) {
    tcl::Interp interp;
    struct Case {
        std::string given;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"aéb", "aéb"},
        {std::string("a\0b", 3), "a␀b"},
        {std::string("\0", 1), "␀"},
        {"😀", "😀"},
        {"x😀y😁", "x😀y😁"},
        {"[a]{b}$c", "[a]{b}$c"},
        {"", ""},
    };
    for (const Case& c : cases) {
        const tcl::Obj text = tcl_text(interp, c.given);
        const generator::Secret shown = accessible::external_text(text.get());
        EXPECT_EQ(shown.view(), c.expected) << "from Tcl's " << text.str().size() << " bytes";
        EXPECT_TRUE(g_utf8_validate(shown.view().data(), static_cast<gssize>(shown.view().size()),
                                    nullptr));
    }
}

// What Tcl holds that is not UTF-8 still reaches a reader, valid and one character for each that
// Tk counts: bytes outside UTF-8 as some character each (Tcl 8.6 and 9 read them differently, and
// such bytes may grow), a lone surrogate as one U+FFFD.
TEST(ExternalText, WhatIsNotUtf8ReachesAReaderCharacterForCharacter) {
    struct Case {
        std::string given;     // as Tcl is handed it, unchecked
        std::string expected;  // or empty where only the count and the ends are known
    };
    const std::vector<Case> cases = {
        {"a\x80z", ""},
        {"a" + std::string(1000, '\x80') + "z", ""},
        {"a\xed\xa0\x80z", "a\ufffdz"},
        {"a\xed\xb0\x80z", "a\ufffdz"},
        // A pair of surrogates: one character beyond U+FFFF where Tcl keeps such pairs (8.6),
        // two lone surrogates where it does not (9).
        {"a\xed\xa0\x80\xed\xb0\x80z",
         accessible::TOOLKIT_WIDTH_BEYOND_U_FFFF == 2 ? "a\U00010000z" : "a\ufffd\ufffdz"},
    };
    for (const Case& c : cases) {
        const tcl::Obj text(
            Tcl_NewStringObj(c.given.data(), static_cast<Tcl_Size>(c.given.size())));
        const generator::Secret shown = accessible::external_text(text.get());
        const std::string_view view = shown.view();
        EXPECT_TRUE(g_utf8_validate(view.data(), static_cast<gssize>(view.size()), nullptr));
        EXPECT_TRUE(view.starts_with('a') && view.ends_with('z'))
            << c.given.size() << " bytes given, " << view.size() << " shown";
        if (!c.expected.empty()) {
            EXPECT_TRUE(view == c.expected)
                << c.given.size() << " bytes given, " << view.size() << " shown";
        }
        const bool beyond = c.expected.find("\U00010000") != std::string::npos;
        EXPECT_EQ(g_utf8_strlen(view.data(), static_cast<gssize>(view.size())) +
                      (beyond ? accessible::TOOLKIT_WIDTH_BEYOND_U_FFFF - 1 : 0),
                  Tcl_GetCharLength(text.get()))
            << "a reader's characters and Tk's agree, " << c.given.size() << " bytes given";
    }
}

}  // namespace
