#pragma once

#include <string_view>

namespace vesk::audio {

// Writes one line to standard error. A failed write (a closed pipe, a full disk) is
// ignored: a debug line must never stop the game.
void write_stderr_line(std::string_view line);

}  // namespace vesk::audio
