// What the accessibility module makes of a text: the pieces a reader asks for by boundary,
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

// Each piece is the one a GTK 3 label gives for the same text, offset and boundary (at, before
// and after), so that a reader moves through the program's text as through a GTK program's:
// words are runs of letters and digits, sentences fall where Unicode's rules put them (an
// abbreviation, a decimal number, a bracket and a web address included), lines keep their break.
// Offsets beyond the text are taken to its nearest end.
TEST(TextPieces, AsGtkGivesThemBeforeAtAndAfter) {
    const long max = 2147483647L;
    const long min = -2147483648L;
    const std::vector<PieceCase> cases = {
        {"ab\u00e9d", 2, Boundary::Character, 0, {2, 3}},
        {"ab\u00e9d", 2, Boundary::Character, -1, {1, 2}},
        {"ab\u00e9d", 2, Boundary::Character, 1, {3, 4}},
        {"one two  three", 5, Boundary::WordStart, 0, {4, 9}},
        {"one two  three", 5, Boundary::WordStart, -1, {0, 4}},
        {"one two  three", 5, Boundary::WordStart, 1, {9, 14}},
        {"one two  three", 5, Boundary::WordEnd, 0, {3, 7}},
        {"one two  three", 5, Boundary::WordEnd, -1, {0, 3}},
        {"one two  three", 5, Boundary::WordEnd, 1, {7, 14}},
        {"one two  three", 8, Boundary::WordStart, 0, {4, 9}},
        {"one two  three", 8, Boundary::WordStart, -1, {0, 4}},
        {"one two  three", 8, Boundary::WordStart, 1, {9, 14}},
        {"one two  three", 8, Boundary::WordEnd, 0, {7, 14}},
        {"one two  three", 8, Boundary::WordEnd, -1, {3, 7}},
        {"one two  three", 8, Boundary::WordEnd, 1, {14, 14}},
        {"one two  three", 0, Boundary::WordEnd, 0, {0, 3}},
        {"one two  three", 0, Boundary::WordEnd, -1, {0, 0}},
        {"one two  three", 0, Boundary::WordEnd, 1, {3, 7}},
        {"1.Use Slider", 0, Boundary::WordStart, 0, {0, 2}},
        {"1.Use Slider", 0, Boundary::WordStart, -1, {0, 0}},
        {"1.Use Slider", 0, Boundary::WordStart, 1, {2, 6}},
        {"1.Use Slider", 3, Boundary::WordStart, 0, {2, 6}},
        {"1.Use Slider", 3, Boundary::WordStart, -1, {0, 2}},
        {"1.Use Slider", 3, Boundary::WordStart, 1, {6, 12}},
        {"1.Use Slider", 1, Boundary::WordEnd, 0, {1, 5}},
        {"1.Use Slider", 1, Boundary::WordEnd, -1, {0, 1}},
        {"1.Use Slider", 1, Boundary::WordEnd, 1, {5, 12}},
        {"1.Use Slider", 0, Boundary::SentenceStart, 0, {0, 2}},
        {"1.Use Slider", 0, Boundary::SentenceStart, -1, {0, 0}},
        {"1.Use Slider", 0, Boundary::SentenceStart, 1, {2, 12}},
        {"1.Use Slider", 4, Boundary::SentenceEnd, 0, {2, 12}},
        {"1.Use Slider", 4, Boundary::SentenceEnd, -1, {0, 2}},
        {"1.Use Slider", 4, Boundary::SentenceEnd, 1, {12, 12}},
        {"a[b]{c}$d", 4, Boundary::WordStart, 0, {2, 5}},
        {"a[b]{c}$d", 4, Boundary::WordStart, -1, {0, 2}},
        {"a[b]{c}$d", 4, Boundary::WordStart, 1, {5, 8}},
        {"a[b]{c}$d", 4, Boundary::WordEnd, 0, {3, 6}},
        {"a[b]{c}$d", 4, Boundary::WordEnd, -1, {1, 3}},
        {"a[b]{c}$d", 4, Boundary::WordEnd, 1, {6, 9}},
        {"a[b]{c}$d", 4, Boundary::SentenceStart, 0, {0, 9}},
        {"a[b]{c}$d", 4, Boundary::SentenceStart, -1, {0, 0}},
        {"a[b]{c}$d", 4, Boundary::SentenceStart, 1, {9, 9}},
        {"a[b]{c}$d", 4, Boundary::LineStart, 0, {0, 9}},
        {"a[b]{c}$d", 4, Boundary::LineStart, -1, {0, 0}},
        {"a[b]{c}$d", 4, Boundary::LineStart, 1, {9, 9}},
        {"2. Click\nHiglight it\n", 3, Boundary::LineStart, 0, {0, 9}},
        {"2. Click\nHiglight it\n", 3, Boundary::LineStart, -1, {0, 0}},
        {"2. Click\nHiglight it\n", 3, Boundary::LineStart, 1, {9, 21}},
        {"2. Click\nHiglight it\n", 8, Boundary::LineEnd, 0, {0, 8}},
        {"2. Click\nHiglight it\n", 8, Boundary::LineEnd, -1, {0, 0}},
        {"2. Click\nHiglight it\n", 8, Boundary::LineEnd, 1, {8, 20}},
        {"2. Click\nHiglight it\n", 9, Boundary::LineStart, 0, {9, 21}},
        {"2. Click\nHiglight it\n", 9, Boundary::LineStart, -1, {0, 9}},
        {"2. Click\nHiglight it\n", 9, Boundary::LineStart, 1, {21, 21}},
        {"2. Click\nHiglight it\n", 9, Boundary::LineEnd, 0, {8, 20}},
        {"2. Click\nHiglight it\n", 9, Boundary::LineEnd, -1, {0, 8}},
        {"2. Click\nHiglight it\n", 9, Boundary::LineEnd, 1, {20, 21}},
        {"2. Click\nHiglight it\n", 21, Boundary::LineStart, 0, {21, 21}},
        {"2. Click\nHiglight it\n", 21, Boundary::LineStart, -1, {9, 21}},
        {"2. Click\nHiglight it\n", 21, Boundary::LineStart, 1, {21, 21}},
        {"2. Click\nHiglight it\n", 3, Boundary::SentenceStart, 0, {3, 9}},
        {"2. Click\nHiglight it\n", 3, Boundary::SentenceStart, -1, {0, 3}},
        {"2. Click\nHiglight it\n", 3, Boundary::SentenceStart, 1, {9, 21}},
        {"2. Click\nHiglight it\n", 3, Boundary::SentenceEnd, 0, {2, 8}},
        {"2. Click\nHiglight it\n", 3, Boundary::SentenceEnd, -1, {0, 2}},
        {"2. Click\nHiglight it\n", 3, Boundary::SentenceEnd, 1, {8, 20}},
        {"2. Click\nHiglight it\n", 12, Boundary::SentenceEnd, 0, {8, 20}},
        {"2. Click\nHiglight it\n", 12, Boundary::SentenceEnd, -1, {2, 8}},
        {"2. Click\nHiglight it\n", 12, Boundary::SentenceEnd, 1, {20, 21}},
        {"Brisvane 3.0.1", 9, Boundary::WordStart, 0, {9, 11}},
        {"Brisvane 3.0.1", 9, Boundary::WordStart, -1, {0, 9}},
        {"Brisvane 3.0.1", 9, Boundary::WordStart, 1, {11, 13}},
        {"Brisvane 3.0.1", 10, Boundary::WordEnd, 0, {10, 12}},
        {"Brisvane 3.0.1", 10, Boundary::WordEnd, -1, {8, 10}},
        {"Brisvane 3.0.1", 10, Boundary::WordEnd, 1, {12, 14}},
        {"Brisvane 3.0.1", 5, Boundary::SentenceStart, 0, {0, 14}},
        {"Brisvane 3.0.1", 5, Boundary::SentenceStart, -1, {0, 0}},
        {"Brisvane 3.0.1", 5, Boundary::SentenceStart, 1, {14, 14}},
        {"x.org/", 0, Boundary::SentenceEnd, 0, {0, 5}},
        {"x.org/", 0, Boundary::SentenceEnd, -1, {0, 0}},
        {"x.org/", 0, Boundary::SentenceEnd, 1, {5, 6}},
        {"x.org/", 5, Boundary::SentenceEnd, 0, {5, 6}},
        {"x.org/", 5, Boundary::SentenceEnd, -1, {0, 5}},
        {"x.org/", 5, Boundary::SentenceEnd, 1, {6, 6}},
        {"See U.S. Army. Go! (Yes.) no", 6, Boundary::SentenceStart, 0, {0, 9}},
        {"See U.S. Army. Go! (Yes.) no", 6, Boundary::SentenceStart, -1, {0, 0}},
        {"See U.S. Army. Go! (Yes.) no", 6, Boundary::SentenceStart, 1, {9, 15}},
        {"See U.S. Army. Go! (Yes.) no", 16, Boundary::SentenceStart, 0, {15, 19}},
        {"See U.S. Army. Go! (Yes.) no", 16, Boundary::SentenceStart, -1, {9, 15}},
        {"See U.S. Army. Go! (Yes.) no", 16, Boundary::SentenceStart, 1, {19, 28}},
        {"See U.S. Army. Go! (Yes.) no", 20, Boundary::SentenceStart, 0, {19, 28}},
        {"See U.S. Army. Go! (Yes.) no", 20, Boundary::SentenceStart, -1, {15, 19}},
        {"See U.S. Army. Go! (Yes.) no", 20, Boundary::SentenceStart, 1, {28, 28}},
        {"See U.S. Army. Go! (Yes.) no", 26, Boundary::SentenceStart, 0, {19, 28}},
        {"See U.S. Army. Go! (Yes.) no", 26, Boundary::SentenceStart, -1, {15, 19}},
        {"See U.S. Army. Go! (Yes.) no", 26, Boundary::SentenceStart, 1, {28, 28}},
        {"Pi is 3.14. Next", 8, Boundary::SentenceStart, 0, {0, 12}},
        {"Pi is 3.14. Next", 8, Boundary::SentenceStart, -1, {0, 0}},
        {"Pi is 3.14. Next", 8, Boundary::SentenceStart, 1, {12, 16}},
        {"Pi is 3.14. Next", 13, Boundary::SentenceEnd, 0, {11, 16}},
        {"Pi is 3.14. Next", 13, Boundary::SentenceEnd, -1, {0, 11}},
        {"Pi is 3.14. Next", 13, Boundary::SentenceEnd, 1, {16, 16}},
        {"abc", max, Boundary::Character, 0, {3, 3}},
        {"abc", min, Boundary::Character, 0, {0, 1}},
        {"abc", max, Boundary::WordEnd, 1, {3, 3}},
        {"abc", min, Boundary::SentenceStart, -1, {0, 0}},
        {"a[b]{c}$d", 4, Boundary::Nothing, 0, {4, 4}},
        {"", 5, Boundary::WordStart, 0, {0, 0}},
        {"", -5, Boundary::LineStart, -1, {0, 0}},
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

// Reading and diffing a long row walks it a few times, not once for every character: a word or
// sentence read and an edit of a 100,000-character row, each of which takes about 2 ms here, take
// well under a second (a bound 100 times above, against a hang or a quadratic walk: one was 20 s).
TEST(TextPieces, LongRowIsLinear) {
    const std::string row(100000, 'x');
    std::string edited = row;
    edited.insert(50000, "y");
    const auto started = std::chrono::steady_clock::now();
    const CodePoints before(row);
    const CodePoints now(edited);
    EXPECT_EQ(accessible::piece_near(before, 50000, Boundary::WordStart, 0), (Span{0, 100000}));
    EXPECT_EQ(accessible::piece_near(before, 50000, Boundary::SentenceEnd, 0), (Span{0, 100000}));
    // A full stop, then brackets: each place looks back over them and ahead past them once.
    const CodePoints brackets("a." + std::string(100000, '('));
    EXPECT_EQ(accessible::piece_near(brackets, 50000, Boundary::SentenceStart, 0),
              (Span{0, 100002}));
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
