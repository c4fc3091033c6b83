#pragma once
// Text helpers for names and paths that come from outside (save files, links, folders).

#include <string>
#include <string_view>

namespace vesk::savegame {

// The text with control characters (C0, DEL and C1) removed, safe to put into a log line.
// Invalid UTF-8 sequences are replaced by U+FFFD first.
std::string printable(std::string_view text);

// Valid UTF-8: every invalid byte sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view text);

// The text without leading and trailing Unicode white space.
std::string_view trim_unicode_space(std::string_view text);

// ASCII lower case; other bytes unchanged.
std::string ascii_lower(std::string_view text);

}  // namespace vesk::savegame
