#pragma once
// Run-time image and model files: an "assets" folder beside the working folder, two levels
// above it, or the same two places beside the executable, in this order.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"

namespace vesk::texture {

// The places looked at for a file name, in the order they are tried.
std::vector<std::filesystem::path> asset_candidates(const std::string& name);

// The bytes of the first existing candidate; a read error of that file is returned as it is.
Result<std::vector<uint8_t>> find_asset(const std::string& name);

}  // namespace vesk::texture
