#pragma once
// The platform clipboard's text.

#include <optional>
#include <string>

namespace vesk::app {

// The clipboard's text; none when it is empty or cannot be read.
std::optional<std::string> clipboard_text();

}  // namespace vesk::app
