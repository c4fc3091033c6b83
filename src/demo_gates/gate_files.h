#pragma once
// The few file operations the gates need for their folders, pictures and result files.

#include <filesystem>
#include <string>

#include "core/result.h"

namespace vesk::demo_gates {

// Deletes that one file. Callers ignore the outcome: a missing file is no error to them.
Result<void> remove_file(std::filesystem::path path);
// Creates the folder and every missing parent; an existing folder is success.
Result<void> make_folder(const std::filesystem::path& path);
// Creates or truncates the file and writes the whole text; the file is closed on return.
Result<void> write_file(std::filesystem::path path, std::string_view text);
Result<void> write_owned_file(std::filesystem::path path, std::string bytes);

}  // namespace vesk::demo_gates
