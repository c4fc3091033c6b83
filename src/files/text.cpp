/*
 * Repairs, filters and trims text by UTF-8 code point rather than by byte. All but the ASCII
 * lowering rest on one strict decoder, which yields a code point with its byte length or none.
 * Control removal repairs the text first, because its loop uses the decoder's result untested.
 */
#include "files/text.h"

#include <cstdint>
#include <optional>

namespace vesk::savegame {
namespace {

struct Decoded {
    uint32_t cp;
    size_t len;
};

// One code point at i, or none when the bytes there are not a valid UTF-8 sequence.
std::optional<Decoded> decode_at(std::string_view s, size_t i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return Decoded{c, 1};
    size_t len;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    else return std::nullopt;
    if (i + len > s.size()) return std::nullopt;
    for (size_t k = 1; k < len; k++) {
        auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms are refused: C1 BF would give 0x7F, which fits in one byte.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return std::nullopt;
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return std::nullopt;
    return Decoded{cp, len};
}

// Decodes the code point that ends just before `end`, or none.
std::optional<Decoded> decode_before(std::string_view s, size_t end) {
    for (size_t len = 1; len <= 4 && len <= end; len++) {
        // The decoder also sees bytes past `end`, so the length must match exactly. With E2 80 83
        // before `end`, lengths 1 and 2 start on continuation bytes and fail; length 3 gives
        // U+2003.
        auto d = decode_at(s, end - len);
        if (d && d->len == len) return d;
    }
    return std::nullopt;
}

bool is_unicode_space(uint32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

bool is_control(uint32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

}  // namespace

std::string valid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (auto d = decode_at(text, i)) {
            out.append(text.substr(i, d->len));
            i += d->len;
        } else {
            out.append(REPLACEMENT);
            // Skipping a single byte turns a cut-off E2 82 into two replacement characters, so the
            // output can be three times as long as the input.
            i++;
        }
    }
    return out;
}

std::string printable(std::string_view text) {
    std::string valid = valid_utf8(text);
    std::string out;
    out.reserve(valid.size());
    size_t i = 0;
    while (i < valid.size()) {
        // Never none: the text was repaired above, and U+FFFD itself decodes.
        auto d = decode_at(valid, i);
        if (!is_control(d->cp)) out.append(valid, i, d->len);
        i += d->len;
    }
    return out;
}

// The result is a view into the caller's bytes and must not outlive them. An invalid byte stops
// the trim on its side.
std::string_view trim_unicode_space(std::string_view text) {
    size_t start = 0;
    while (start < text.size()) {
        auto d = decode_at(text, start);
        if (!d || !is_unicode_space(d->cp)) break;
        start += d->len;
    }
    size_t end = text.size();
    while (end > start) {
        auto d = decode_before(text, end);
        if (!d || !is_unicode_space(d->cp)) break;
        end -= d->len;
    }
    return text.substr(start, end - start);
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Bytes of multi-byte characters are 0x80 or above and never match.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace vesk::savegame
