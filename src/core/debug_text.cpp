/*
 * Appends a quoted, escaped copy of a string to the caller's buffer, one byte at a time.
 */
#include "core/debug_text.h"

#include <cstdio>

namespace vesk {

void put_debug_quoted(std::string& out, std::string_view s) {
    out += '"';
    for (char ch : s) {
        // Plain char may be signed; a UTF-8 byte would then be negative and pass the c < 0x20 test
        // below.
        const auto c = static_cast<unsigned char>(ch);
        switch (ch) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char buf[12];
                    std::snprintf(buf, sizeof buf, "\\u{%x}", c);
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

}  // namespace vesk
