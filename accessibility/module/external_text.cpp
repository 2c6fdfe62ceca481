// Text on its way out to D-Bus, converted once from Tcl's own form into valid UTF-8.

#include "accessibility/module/external_text.hpp"
#include "accessibility/module/text_pieces.hpp"

#include <glib.h>
#include <string.h>

#include <string>
#include <string_view>

namespace accessible {
namespace {

// A std::string whose bytes are wiped before it is freed.
struct WipedString {
    std::string text;
    ~WipedString() { explicit_bzero(text.data(), text.capacity()); }
};

// Tcl's utf-8 encoding, the same for the whole process.
Tcl_Encoding utf8_encoding() {
    static const Tcl_Encoding encoding = Tcl_GetEncoding(nullptr, "utf-8");
    return encoding;
}

}  // namespace

// Tcl's own form is walked one character at a time, as Tk counts them.
generator::Secret external_text(Tcl_Obj* text) {
    Tcl_Size length = 0;
    const char* internal = Tcl_GetStringFromObj(text, &length);
    const char* const end = internal + length;
    // No character of Tcl's form grows to more than three bytes of UTF-8 for each of its bytes;
    // the room is made once, so that no copy is left behind by growing.
    WipedString shown;
    shown.text.reserve(3 * static_cast<std::size_t>(length) + 8);
    while (internal < end) {
        Tcl_UniChar unit = 0;
        internal += Tcl_UtfToUniChar(internal, &unit);
        auto character = static_cast<gunichar>(unit);
        // Tcl 8.6 keeps a character beyond U+FFFF as a pair of surrogates; in Tcl 9's form a
        // surrogate is always alone.
        if (TOOLKIT_WIDTH_BEYOND_U_FFFF == 2 && unit >= 0xD800 && unit <= 0xDBFF &&
            internal < end) {
            Tcl_UniChar low = 0;
            const int size = Tcl_UtfToUniChar(internal, &low);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                internal += size;
                character = 0x10000 + ((character - 0xD800) << 10) + (low - 0xDC00);
            }
        }
        if (character == 0) {
            shown.text += "\xe2\x90\x80";  // U+2400, the symbol for null
            continue;
        }
        if ((character >= 0xD800 && character <= 0xDFFF) || character > 0x10FFFF) {
            character = 0xFFFD;
        }
        char bytes[6];
        shown.text.append(bytes, static_cast<std::size_t>(g_unichar_to_utf8(character, bytes)));
        explicit_bzero(bytes, sizeof bytes);
    }
    return generator::Secret(shown.text);
}

tcl::Obj internal_text(std::string_view text) {
    Tcl_DString converted;
    // What is not text in a reader's UTF-8: Tcl 9 stops there under its default, strict profile,
    // and is told to put the replacement character in its place instead, so this code is TCL_OK
    // (were it not, nothing would be inserted rather than part of the text); Tcl 8.6, which has no
    // profiles, takes it as it is.
#ifdef TCL_ENCODING_PROFILE_REPLACE
    const int code = Tcl_ExternalToUtfDStringEx(nullptr, utf8_encoding(), text.data(),
                                                static_cast<Tcl_Size>(text.size()),
                                                TCL_ENCODING_PROFILE_REPLACE, &converted, nullptr);
#else
    Tcl_ExternalToUtfDString(utf8_encoding(), text.data(), static_cast<Tcl_Size>(text.size()),
                             &converted);
    const int code = TCL_OK;
#endif
    tcl::Obj word(code == TCL_OK
                      ? std::string_view(Tcl_DStringValue(&converted),
                                         static_cast<std::size_t>(Tcl_DStringLength(&converted)))
                      : std::string_view());
    explicit_bzero(Tcl_DStringValue(&converted),
                   static_cast<std::size_t>(Tcl_DStringLength(&converted)));
    Tcl_DStringFree(&converted);
    return word;
}

}  // namespace accessible
