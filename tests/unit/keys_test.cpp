// What a screen reader is told a key is: the character it types, in UTF-8 whatever the locale
// Xlib typed it in, or, for a key that types nothing visible, the key's name.

#include "accessibility/module/keys.hpp"

#include <glib.h>
#include <gtest/gtest.h>
// After gtest, whose names X's macros would take.
#include <X11/keysym.h>

#include <clocale>
#include <ostream>
#include <string>

namespace {

struct KeyCase {
    const char* locale;
    unsigned long keysym;
    const char* typed;  // what XLookupString gave, in the locale's encoding
    const char* told;
};

void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.locale << " keysym 0x" << std::hex << c.keysym;
}

class KeyText : public testing::TestWithParam<KeyCase> {
protected:
    void SetUp() override {
        if (std::setlocale(LC_ALL, GetParam().locale) == nullptr) {
            GTEST_SKIP() << "no locale " << GetParam().locale;
        }
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_P(KeyText, IsTheCharacterInUtf8OrTheKeysName) {
    const KeyCase& c = GetParam();
    const accessible::KeyText text = accessible::key_text(c.keysym, c.typed);
    const std::string told(text.bytes, static_cast<std::size_t>(text.length));
    EXPECT_EQ(told, c.told);
    EXPECT_TRUE(g_utf8_validate(text.bytes, -1, nullptr));
    EXPECT_EQ(text.bytes[text.length], '\0');
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyText,
    testing::Values(
        // In the C locale Xlib types é as the Latin-1 byte e9, which is not UTF-8.
        KeyCase{"C", XK_eacute, "\xe9", "\xc3\xa9"}, KeyCase{"C", XK_a, "a", "a"},
        KeyCase{"C", XK_A, "A", "A"}, KeyCase{"C", XK_bracketleft, "[", "["},
        KeyCase{"C", XK_dollar, "$", "$"},
        // With Control, Xlib types a control character; the reader is told the letter.
        KeyCase{"C", XK_c, "\x03", "c"}, KeyCase{"C", XK_a, "\x01", "a"},
        // Keys that type nothing visible go by name.
        KeyCase{"C", XK_Tab, "\t", "Tab"}, KeyCase{"C", XK_Return, "\r", "Return"},
        KeyCase{"C", XK_Escape, "\x1b", "Escape"}, KeyCase{"C", XK_BackSpace, "\b", "BackSpace"},
        KeyCase{"C", XK_space, " ", "space"}, KeyCase{"C", XK_nobreakspace, "\xa0", "nobreakspace"},
        KeyCase{"C", XK_F10, "", "F10"}, KeyCase{"C", XK_Menu, "", "Menu"},
        KeyCase{"C", XK_Shift_L, "", "Shift_L"}, KeyCase{"C", 0, "", ""},
        KeyCase{"C", XK_Home, "", "Home"}, KeyCase{"C", XK_End, "", "End"},
        KeyCase{"C", XK_Insert, "", "Insert"}, KeyCase{"C", XK_KP_Home, "", "KP_Home"},
        KeyCase{"C", XK_KP_Enter, "\r", "KP_Enter"}, KeyCase{"C", XK_KP_Next, "", "KP_Next"},
        // Where Xlib's first name for a keysym is not GTK's, GTK's, which readers echo.
        KeyCase{"C", XK_Prior, "", "Page_Up"}, KeyCase{"C", XK_Next, "", "Page_Down"},
        KeyCase{"C", XK_KP_Prior, "", "KP_Page_Up"},
        KeyCase{"C", XK_Mode_switch, "", "Arabic_switch"},
        KeyCase{"C", 0x1008ff12, "", "AudioMute"}, KeyCase{"C", 0x1008ff02, "", "MonBrightnessUp"},
        // A Unicode keysym carries its character, in any locale.
        KeyCase{"C", 0x1000000 + 0x263a, "", "\xe2\x98\xba"},
        KeyCase{"C", 0x1000000 + 0x1f600, "", "\xf0\x9f\x98\x80"},
        // A keysym of another legacy set: what Xlib typed, where the locale can say it, or its
        // name.
        KeyCase{"C.UTF-8", XK_Cyrillic_a, "\xd0\xb0", "\xd0\xb0"},
        KeyCase{"C", XK_Cyrillic_a, "", "Cyrillic_a"},
        KeyCase{"C", XK_Cyrillic_a, "\xd0\xb0", "Cyrillic_a"}));

}  // namespace
