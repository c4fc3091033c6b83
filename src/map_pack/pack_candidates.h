#pragma once
// Folders on this machine that look like map packs, for the settings screen and the shot mode.

#include <optional>
#include <string>
#include <vector>

namespace vesk::settings {

// Up to five folders holding a *.manifest.json, in order: the given path, VESK_PACK_PATH,
// "<executable folder>/veskpack". The Windows drive-letter candidates do not exist here.
std::vector<std::string> pack_candidates(const std::optional<std::string>& path);

// True when the folder can be listed and holds an entry named "*.manifest.json".
bool looks_like_pack(const std::string& folder);

}  // namespace vesk::settings
