#pragma once
// Upper case of one character, shared by the font (which draws the first character of it)
// and the save-name editor (which keeps all of it: ß gives SS).

#include <string>

namespace vesk::menu {

// The full upper-case mapping as UTF-8: a–z shift, other characters up to U+00B4 stay.
std::string upper(char32_t c);
// The first character of that mapping.
char32_t upper_first(char32_t c);

}  // namespace vesk::menu
