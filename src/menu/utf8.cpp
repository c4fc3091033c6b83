/*
 * Decodes UTF-8 one character at a time; char_count counts by running next_char to the end, so the
 * two agree on invalid bytes. The index passed to next_char must lie inside the text.
 */
#include "menu/utf8.h"

#include <cstdint>

namespace vesk::menu {

char32_t next_char(std::string_view text, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    size_t len = 0;
    char32_t c = 0;
    char32_t lowest = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, c = b0 & 0x1F, lowest = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, c = b0 & 0x0F, lowest = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, c = b0 & 0x07, lowest = 0x10000;
    }
    // The bytes C0, C1, F5 and above and stray continuation bytes leave len at 0.
    if (len == 0 || text.size() - i < len) {
        ++i;
        return INVALID_CHAR;
    }
    for (size_t k = 1; k < len; ++k) {
        const uint8_t b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            // Skipping one byte keeps what follows readable: E2 82 41 gives two invalid
            // characters, then A.
            ++i;
            return INVALID_CHAR;
        }
        c = (c << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if (c < lowest || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        ++i;
        return INVALID_CHAR;
    }
    i += len;
    return c;
}

size_t char_count(std::string_view text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++n) next_char(text, i);
    return n;
}

}  // namespace vesk::menu
