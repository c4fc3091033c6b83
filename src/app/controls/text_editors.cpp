/*
 * Filters typed text into the menu fields one character at a time, each field with its own
 * accepted set and length limit. Limits count code points, not bytes, so Cyrillic names get the
 * same length as Latin ones. Text beyond a limit is dropped and the part before it stays.
 */
#include "app/controls/text_editors.h"

#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include "menu/upper_case.h"

namespace vesk::app {
namespace {

// Calls f(code point) for each character of valid UTF-8 text; invalid bytes are skipped.
template <class F>
void each_char(std::string_view text, F f) {
    int32_t i = 0;
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto n = static_cast<int32_t>(text.size());
    while (i < n) {
        UChar32 c;
        // U8_NEXT moves i past invalid bytes as well and reports them as a negative c, so the loop
        // still ends.
        U8_NEXT(s, i, n, c);
        if (c >= 0) f(c);
    }
}

void append_char(std::string& out, UChar32 c) {
    char buf[U8_MAX_LENGTH];
    int32_t len = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(buf), len, U8_MAX_LENGTH, c, error);
    if (!error) out.append(buf, static_cast<size_t>(len));
}

bool is_numeric(UChar32 c) {
    auto t = u_charType(c);
    return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

}  // namespace

size_t char_count(std::string_view utf8) {
    size_t n = 0;
    // Bytes of the form 10xxxxxx continue a character: Я is stored as D0 AF and counts once.
    for (char ch : utf8)
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
    return n;
}

bool pop_char(std::string& utf8) {
    if (utf8.empty()) return false;
    // Walks back to the lead byte, so erasing removes a whole character and leaves valid text
    // valid.
    size_t i = utf8.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) --i;
    utf8.erase(i);
    return true;
}

void save_name_type(std::string& name, std::string_view text) {
    each_char(text, [&](UChar32 c) {
        bool taken = u_isUAlphabetic(c) || is_numeric(c) || c == '-' || c == '.' || c == '_';
        if (!taken || char_count(name) >= SAVE_NAME_MAX_CHARS) return;
        name += menu::upper(static_cast<char32_t>(c));
    });
}

void save_name_space(std::string& name) {
    if (char_count(name) < SAVE_NAME_MAX_CHARS) name.push_back(' ');
}

void import_url_type(std::string& url, std::string_view text) {
    each_char(text, [&](UChar32 c) {
        bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
        if (control || char_count(url) >= IMPORT_URL_MAX_CHARS) return;
        append_char(url, c);
    });
}

size_t llm_field_limit(uint8_t field) {
    switch (field) {
        case 1: return 120;
        case 2: return 24;
        default: return 200;
    }
}

void llm_field_type(std::string& copy, uint8_t field, std::string_view text) {
    const size_t limit = llm_field_limit(field);
    each_char(text, [&](UChar32 c) {
        // The accepted range is ASCII without the space, so each character fits the single byte
        // pushed below.
        if (c < 0x21 || c > 0x7E || char_count(copy) >= limit) return;
        if (field == 2 && c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
        copy.push_back(static_cast<char>(c));
    });
}

}  // namespace vesk::app
