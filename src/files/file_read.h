#pragma once
// Reading a whole file that comes from outside, up to a size cap.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/result.h"

namespace vesk::savegame {

// The file's bytes, at most cap + 1 of them (so a caller can tell a file over the cap).
// Only regular files are read: a FIFO, device or folder gives an error instead of blocking.
Result<std::vector<uint8_t>> read_file_capped(const std::filesystem::path& path, size_t cap);

}  // namespace vesk::savegame
