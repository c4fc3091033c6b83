#pragma once
// Pieces of the one debug form that log lines print values in.

#include <string>
#include <string_view>

namespace vesk {

// Appends s in double quotes with \" \\ \n \r \t escaped and other control bytes as \u{..};
// UTF-8 bytes pass through.
void put_debug_quoted(std::string& out, std::string_view s);

}  // namespace vesk
