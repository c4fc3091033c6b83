/*
 * Maps one code point to upper case, by arithmetic for ASCII and, in upper_first, for basic
 * Cyrillic too, and through ICU for the rest from U+00B5 up. full_upper yields UTF-16 units, which
 * both public functions decode again: upper keeps them all as UTF-8, upper_first takes the first
 * code point.
 */
#include "menu/upper_case.h"

#include <cstdint>

#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace vesk::menu {

namespace {

void upper_case_append_char(std::string& out, UChar32 c) {
    char buf[U8_MAX_LENGTH];
    int32_t len = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(buf), len, U8_MAX_LENGTH, c, error);
    if (!error) out.append(buf, static_cast<size_t>(len));
}

// The full mapping as UTF-16 into dst; 0 when there is none.
int32_t full_upper(char32_t c, UChar (&dst)[8]) {
    // U16_APPEND_UNSAFE checks nothing, so surrogates and values out of range must leave before
    // it.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    UChar src[2];
    int32_t src_len = 0;
    U16_APPEND_UNSAFE(src, src_len, static_cast<UChar32>(c));
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = u_strToUpper(dst, 8, src, src_len, "", &err);
    return U_FAILURE(err) ? 0 : n;
}

}  // namespace

std::string upper(char32_t c) {
    std::string out;
    if (c >= 'a' && c <= 'z') {
        out.push_back(static_cast<char>(c - 'a' + 'A'));
        return out;
    }
    UChar dst[8];
    const int32_t n = c < 0xB5 ? 0 : full_upper(c, dst);
    // Without a mapping the character passes through, but the append refuses a surrogate, so that
    // gives an empty string.
    if (n == 0) {
        upper_case_append_char(out, static_cast<UChar32>(c));
        return out;
    }
    int32_t i = 0;
    while (i < n) {
        UChar32 u;
        U16_NEXT(dst, i, n, u);
        upper_case_append_char(out, u);
    }
    return out;
}

char32_t upper_first(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c < 0xB5) return c;
    // The Cyrillic lower case the font draws, without asking the library per glyph.
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    UChar dst[8];
    const int32_t n = full_upper(c, dst);
    if (n == 0) return c;
    int32_t i = 0;
    UChar32 u;
    U16_NEXT(dst, i, n, u);
    return static_cast<char32_t>(u);
}

}  // namespace vesk::menu
