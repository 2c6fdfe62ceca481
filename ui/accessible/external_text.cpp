// Text on its way out to D-Bus, converted once from Tcl's own form into valid UTF-8.

#include "ui/accessible/external_text.hpp"

#include <glib.h>
#include <string.h>

#include <algorithm>

#include <string>
#include <string_view>

namespace accessible {
namespace {

constexpr std::string_view symbol_for_null = "\xe2\x90\x80";  // U+2400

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

// How a conversion meets what is not text, such as a lone surrogate: Tcl 9 stops there under its
// default, strict profile, and is told to put the replacement character in its place instead;
// Tcl 8.6, which has no profiles, passes it through, and the result is made valid below.
#ifdef TCL_ENCODING_PROFILE_REPLACE
constexpr int CONVERSION_PROFILE = TCL_ENCODING_PROFILE_REPLACE;
#else
constexpr int CONVERSION_PROFILE = 0;
#endif

}  // namespace

generator::Secret external_text(Tcl_Obj* text) {
    Tcl_Size length = 0;
    const char* internal = Tcl_GetStringFromObj(text, &length);
    // Converting only shortens Tcl's form (c0 80 to one byte, two surrogates of three bytes each
    // to four bytes), so one buffer of its length is enough and nothing is copied twice.
    WipedString converted;
    converted.text.resize(static_cast<std::size_t>(length) + TCL_UTF_MAX + 1);
    int written = 0;
    if (Tcl_UtfToExternal(nullptr, utf8_encoding(), internal, length,
                          TCL_ENCODING_START | TCL_ENCODING_END | CONVERSION_PROFILE, nullptr,
                          converted.text.data(), static_cast<Tcl_Size>(converted.text.size()),
                          nullptr, &written, nullptr) != TCL_OK) {
        written = 0;
    }
    const std::string_view bytes(converted.text.data(), static_cast<std::size_t>(written));
    WipedString shown;
    shown.text.reserve(bytes.size() +
                       static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\0')) *
                           symbol_for_null.size());
    for (const char byte : bytes) {
        if (byte == '\0') {
            shown.text += symbol_for_null;
        } else {
            shown.text += byte;
        }
    }
    if (g_utf8_validate(shown.text.data(), static_cast<gssize>(shown.text.size()), nullptr)) {
        return generator::Secret(shown.text);
    }
    gchar* valid = g_utf8_make_valid(shown.text.data(), static_cast<gssize>(shown.text.size()));
    generator::Secret result(valid);
    explicit_bzero(valid, strlen(valid));
    g_free(valid);
    return result;
}

tcl::Obj internal_text(std::string_view text) {
    Tcl_DString converted;
    // The replacement profile converts whatever it is given, so this code is TCL_OK; were it not,
    // nothing would be inserted rather than part of the text.
#ifdef TCL_ENCODING_PROFILE_REPLACE
    const int code = Tcl_ExternalToUtfDStringEx(nullptr, utf8_encoding(), text.data(),
                                                static_cast<Tcl_Size>(text.size()),
                                                CONVERSION_PROFILE, &converted, nullptr);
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
