// What changed between Tcl/Tk 8.6 and 9.0 where the program depends on it, in the real toolkit
// the program is built with: each case is Tk's answer under each version, checked against the
// toolkit, and how the program takes that answer, checked against the program's own code.

#include <glib.h>
#include <gtest/gtest.h>
#include <tk.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "accessibility/module/external_text.hpp"
#include "accessibility/module/text_pieces.hpp"
#include "tests/window/main_window_fixture.hpp"
#include "ui/guards/pinned_options.hpp"

namespace {

constexpr bool TK_9 = TK_MAJOR_VERSION >= 9;

// Tk's answer to a command: its result, or "error: " and its -errorcode, the part of an error
// that stays the same when the wording of its message changes.
std::string answer(tcl::Interp& interp, const std::vector<tcl::Obj>& words) {
    try {
        return interp.call(words).str();
    } catch (const tcl::Error& error) {
        return "error: " + error.error_code();
    }
}

// The value the program pins for `option` of `kind`, if it pins it.
std::optional<std::string> pinned(const char* kind, const char* option) {
    const auto words = ui::pinned_options(kind);
    for (std::size_t i = 0; i + 1 < words.size(); i += 2) {
        if (words[i] == option) {
            return std::string(words[i + 1]);
        }
    }
    return std::nullopt;
}

bool is_appearance(const char* option) {
    const auto appearance = ui::appearance_options();
    return std::find(appearance.begin(), appearance.end(), option) != appearance.end();
}

// A menu index answer that names no entry ("none" in 8.6, "" in 9.0) is read as no number.
void no_entry(const std::string& given) {
    EXPECT_EQ(tcl::int_if_any(tcl::Obj(given)), std::nullopt) << given;
}

// The program pins `option` of `kind` at Tk's default.
std::function<void(const std::string&)> pinned_at(const char* kind, const char* option) {
    return [kind, option](const std::string& given) {
        EXPECT_EQ(pinned(kind, option), given) << kind << ' ' << option;
    };
}

struct Change {
    const char* what;
    std::vector<tcl::Obj> words;
    std::string tk_8_6;
    std::string tk_9_0;
    std::function<void(const std::string& given)> handled;
};

using ToolkitVersions = MainWindowTest;

TEST_F(ToolkitVersions, WhatChangedFrom86To90IsTakenAsTheToolkitBuiltWithAnswers) {
    interp.call({"menu", ".menu"});
    interp.call({"menu", ".empty_menu", "-tearoff", 0});
    interp.call({"button", ".button"});
    interp.call({"ttk::label", ".themed_label"});
    interp.call({"entry", ".entry"});
    interp.call({"entry", ".wide", "-exportselection", 0});
    interp.call({".wide", "insert", 0, tcl::Obj(std::string_view("\xf0\x9f\x98\x80"))});
    interp.call({"frame", ".frame"});
    interp.call({"scale", ".scale"});
    interp.call({"scrollbar", ".scrollbar"});
    // Tcl's own form of "a", a lone surrogate (U+D800) and "z", as a reader's text may hold it.
    const std::string lone_surrogate = "a\xed\xa0\x80z";

    const std::vector<Change> changes = {
        {"no active entry", {".menu", "index", "active"}, "none", "", no_entry},
        {"an empty menu's last entry", {".empty_menu", "index", "end"}, "none", "", no_entry},
        {"a menu's tear-off",
         {".menu", "cget", "-tearoff"},
         "1",
         "0",
         pinned_at("menu", "-tearoff")},
        {"no underlined character",
         {".button", "cget", "-underline"},
         "-1",
         "",
         pinned_at("button", "-underline")},
        {"no underlined character, themed",
         {".themed_label", "cget", "-underline"},
         "-1",
         "",
         pinned_at("ttk::label", "-underline")},
        {"an entry's placeholder text, new in 9",
         {".entry", "cget", "-placeholder"},
         "error: TK LOOKUP OPTION -placeholder",
         "",
         [](const std::string& given) {
             EXPECT_EQ(pinned("entry", "-placeholder"),
                       given.starts_with("error") ? std::nullopt : std::optional(given));
         }},
        {"a frame's background image, new in 9",
         {".frame", "cget", "-backgroundimage"},
         "error: TK LOOKUP OPTION -backgroundimage",
         "",
         [](const std::string&) { EXPECT_TRUE(is_appearance("-backgroundimage")); }},
        {"a scale's length, in points in 9",
         {".scale", "cget", "-length"},
         "100",
         "75p",
         pinned_at("scale", "-length")},
        {"a scale's slider, in points in 9",
         {".scale", "cget", "-sliderlength"},
         "30",
         "22.5p",
         pinned_at("scale", "-sliderlength")},
        {"a scale's width, in points in 9",
         {".scale", "cget", "-width"},
         "15",
         "11.25p",
         pinned_at("scale", "-width")},
        {"a scrollbar's width, in points in 9",
         {".scrollbar", "cget", "-width"},
         "11",
         "8.25p",
         pinned_at("scrollbar", "-width")},
        {"a bad distance: the message changed, the error code did not",
         {".entry", "configure", "-insertwidth", "2x"},
         "error: TK VALUE PIXELS",
         "error: TK VALUE PIXELS",
         [](const std::string&) {}},
        {"a bad padding",
         {"ttk::frame", ".padded", "-padding", "1 2 3 4 5"},
         "error: TTK VALUE PADDING",
         "error: TTK VALUE PADDING",
         [](const std::string&) {}},
        {"an entry's count of a character beyond U+FFFF",
         {".wide", "index", "end"},
         "2",
         "1",
         [](const std::string& given) {
             EXPECT_EQ(std::to_string(accessible::TOOLKIT_WIDTH_BEYOND_U_FFFF), given);
         }},
        {"a lone surrogate through the utf-8 encoding, strict in 9",
         {"encoding", "convertto", "utf-8", tcl::Obj(lone_surrogate)},
         // 8.6 passes the surrogate's three bytes through (a byte array, each byte read back as
         // the character of its value); 9.0 refuses it.
         "a\xc3\xad\xc2\xa0\xc2\x80z",
         "error: TCL ENCODING ILLEGALSEQUENCE 1",
         [&](const std::string&) {
             const tcl::Obj text(lone_surrogate);
             const generator::Secret shown = accessible::external_text(text.get());
             EXPECT_TRUE(g_utf8_validate(shown.view().data(),
                                         static_cast<gssize>(shown.view().size()), nullptr));
             EXPECT_TRUE(shown.view().starts_with("a\xef\xbf\xbd")) << "U+FFFD after a";
             EXPECT_TRUE(shown.view().ends_with("\xef\xbf\xbdz")) << "U+FFFD before z";
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const std::string given = answer(interp, change.words);
        EXPECT_EQ(given, TK_9 ? change.tk_9_0 : change.tk_8_6);
        change.handled(given);
    }
    interp.call({"destroy", ".menu", ".empty_menu", ".button", ".themed_label", ".entry", ".wide",
                 ".frame", ".scale", ".scrollbar"});
}

}  // namespace
