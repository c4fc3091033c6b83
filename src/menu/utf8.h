#pragma once
// The one UTF-8 reader of the interface: texts come from outside (save names, server lines),
// so a byte that does not start a well-formed sequence is one character of its own (drawn
// blank) and nothing is read past the text.

#include <cstddef>
#include <string_view>

namespace vesk::menu {

// Stands for an invalid byte; the font has no glyph for it.
inline constexpr char32_t INVALID_CHAR = 0xFFFD;

// The character at byte `i`, advancing `i` past it (by one byte for an invalid byte).
char32_t next_char(std::string_view text, size_t& i);
// The number of characters next_char reads from the text.
size_t char_count(std::string_view text);

}  // namespace vesk::menu
