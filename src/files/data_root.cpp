/*
 * Finds the data folder from the environment or the executable's location, and keeps the
 * registered public folder in one mutex-guarded slot for the whole process.
 */
#include "files/data_root.h"

#include <mutex>
#include <system_error>

#include "core/env.h"

namespace vesk::settings {
namespace {

struct PublicDir {
    std::mutex mutex;
    std::optional<std::filesystem::path> dir;
};

// A function-local static is built on first use, thread-safely, so callers during static
// initialisation find it ready.
PublicDir& public_state() {
    static PublicDir s;
    return s;
}

std::optional<std::filesystem::path> executable_dir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.has_parent_path()) return std::nullopt;
    return exe.parent_path();
}

}  // namespace

std::optional<std::filesystem::path> root_dir() {
    if (auto dir = env::get(DATA_DIR_VARIABLE); dir && !dir->empty()) return std::filesystem::path(*dir);
    return executable_dir();
}

std::optional<std::filesystem::path> public_dir() {
    auto& s = public_state();
    std::lock_guard lock(s.mutex);
    // Returns a copy made under the lock, so a later registration cannot change it.
    return s.dir;
}

void register_public_dir(std::optional<std::filesystem::path> dir) {
    auto& s = public_state();
    std::lock_guard lock(s.mutex);
    s.dir = std::move(dir);
}

}  // namespace vesk::settings
