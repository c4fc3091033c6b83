#pragma once
// The one way to read a file that comes from outside (models, settings, map-pack manifests
// and indexes, imported saves). Only regular files are opened: a folder, device, FIFO or
// socket is refused at once instead of blocking or feeding bytes forever. A file over its
// cap is refused from its size before anything is read, and the read itself stops at the
// cap, so a file that grows meanwhile cannot exhaust memory. No exception escapes, and
// every error names the file.

#include <cstdint>
#include <filesystem>
#include <expected>
#include <vector>

#include "core/result.h"

namespace vesk::files {

enum class FileFault : uint8_t {
    Missing,     // nothing at the path (a dangling link included)
    NotRegular,  // a folder, device, FIFO or socket
    TooLarge,    // over the caller's cap
    Unreadable,  // open or read failed for another reason
};

// An Error that also says what kind of failure it was, for callers that answer each kind
// differently; it converts to a plain Error wherever one is expected.
struct FileError : Error {
    FileFault fault = FileFault::Unreadable;
};

using FileBytes = std::expected<std::vector<uint8_t>, FileError>;

// The whole file; a file larger than cap bytes is refused (TooLarge).
FileBytes read_file(const std::filesystem::path& path, size_t cap);

// At most the first limit bytes; a longer file is not an error (headers, fixed-size prefixes).
FileBytes read_file_head(const std::filesystem::path& path, size_t limit);

// Opens a regular file read-only (same refusals as read_file) and gives its descriptor,
// which the caller then owns, for files that are read piecewise while they stay open.
std::expected<int, FileError> open_regular_file(const std::filesystem::path& path);

}  // namespace vesk::files
