#pragma once
// Replacing a file so that a reader sees the old or the new content, never a mix, and a
// crash leaves at most a stray temporary file: the bytes go to a unique temporary file in
// the same folder, are flushed to disk, renamed over the target, and the folder is synced.
// Writers of one target inside the process take turns. Temporary files that an interrupted
// write left beside the target ("<stem>.*.tmp" and "<stem>.tmp") are removed by the next write.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace vesk::savegame {

// Replaces dir/file_name with the bytes. The folder must exist. An error names the target,
// with the file system's message as its cause.
Result<void> write_file_safely(const std::filesystem::path& dir, std::string_view file_name,
                               std::span<const uint8_t> bytes);

// Temporary files of this target name lying in the folder (for tests and cleanup).
std::vector<std::filesystem::path> leftover_temp_files(const std::filesystem::path& dir, std::string_view file_name);

}  // namespace vesk::savegame
