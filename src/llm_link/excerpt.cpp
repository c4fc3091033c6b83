/*
 * Shortens UTF-8 text by characters, counting lead bytes so that none is split.
 */
#include "llm_link/excerpt.h"

namespace vesk::llm_link {

std::string utf8_prefix(std::string_view text, size_t n) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // continuation byte
        // For "éa" and n = 1 the cut falls at byte 2, after both bytes of "é".
        if (count == n) return std::string(text.substr(0, i));
        ++count;
    }
    return std::string(text);
}

std::string log_excerpt(std::string_view text) {
    std::string out = utf8_prefix(text, LOG_EXCERPT_CHARS);
    if (out.size() < text.size()) out += "…";
    return out;
}

}  // namespace vesk::llm_link
