/*
 * Wraps standard-library file calls so that a failure comes back as a Result whose text begins
 * with the path, not as a filesystem exception.
 */
#include "demo_gates/gate_files.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace vesk::demo_gates {

Result<void> remove_file(std::filesystem::path path) {
    std::error_code ec;
    // With nothing to delete, remove returns false and leaves ec clear, so that case needs its own
    // message.
    if (!std::filesystem::remove(path, ec) && !ec) return failf("{}: файла нет", path.string());
    if (ec) return failf("{}: {}", path.string(), ec.message());
    return {};
}

Result<void> make_folder(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) return failf("{}: {}", path.string(), ec.message());
    return {};
}

Result<void> write_file(std::filesystem::path path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return failf("{}: {}", path.string(), std::strerror(errno));
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffer, so the check below also catches a write that fails only now, as
    // on a full disk.
    out.close();
    if (!out) return failf("{}: запись не удалась", path.string());
    return {};
}

Result<void> write_owned_file(std::filesystem::path path, std::string bytes) {
    return write_file(std::move(path), bytes);
}

}  // namespace vesk::demo_gates
