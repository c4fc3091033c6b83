#pragma once
// Run-time image and model files: an "assets" folder beside the working folder, two levels
// above it, or the same two places beside the executable, in this order.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace vesk::texture {

// The places looked at for a file name, in the order they are tried.
std::vector<std::filesystem::path> asset_candidates(const std::string& name);

// Images up to this size are read whole.
inline constexpr size_t MAX_ASSET_BYTES = size_t{1} << 30;

// The bytes of the first existing candidate, read whole up to `cap` bytes; a file that is there
// but cannot be read (a folder, device, FIFO, too large) is that error, naming its path.
Result<std::vector<uint8_t>> find_asset(const std::string& name, size_t cap = MAX_ASSET_BYTES);

// As find_asset, but nothing at any of the places is no bytes rather than an error, so a
// caller can tell a missing file from one it cannot read.
Result<std::optional<std::vector<uint8_t>>> find_optional_asset(const std::string& name,
                                                                size_t cap = MAX_ASSET_BYTES);

}  // namespace vesk::texture
