#pragma once
// Where saves and settings live. The data root is the folder named by VESK_DATA_DIR when
// that variable is set to a non-empty value (tests, and players who keep their files
// elsewhere), else the folder of the running executable. Read afresh on every call.

#include <filesystem>
#include <optional>

namespace vesk::settings {

inline constexpr const char* DATA_DIR_VARIABLE = "VESK_DATA_DIR";

// The data root, or none when neither the variable nor the executable's folder is known.
std::optional<std::filesystem::path> root_dir();

// The public storage folder shared with the user, on platforms that have one; none unless
// registered (the desktop program registers none).
std::optional<std::filesystem::path> public_dir();

// Registers (or with none, forgets) the public storage folder.
void register_public_dir(std::optional<std::filesystem::path> dir);

}  // namespace vesk::settings
