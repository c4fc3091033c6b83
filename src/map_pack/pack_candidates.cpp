/*
 * Lists the folders that may hold a map pack by gathering the possible places in order of
 * preference and keeping each one that contains a manifest.
 */
#include "map_pack/pack_candidates.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/env.h"

namespace vesk::settings {

namespace fs = std::filesystem;

namespace {

constexpr size_t MAX_CANDIDATES = 5;

// Resolves the kernel's link to the running program. If it cannot be read, this place is left out.
std::optional<std::string> executable_folder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return std::nullopt;
    return exe.parent_path().string();
}

}  // namespace

bool looks_like_pack(const std::string& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // A missing or unreadable folder is simply not a pack, so callers need not check first.
    if (ec) return false;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() >= 14 && name.ends_with(".manifest.json")) return true;
    }
    return false;
}

std::vector<std::string> pack_candidates(const std::optional<std::string>& path) {
    std::vector<std::string> tries;
    if (path) tries.push_back(*path);
    if (auto env_path = env::get("VESK_PACK_PATH")) tries.push_back(*env_path);
    if (auto exe = executable_folder()) tries.push_back((fs::path(*exe) / "veskpack").string());

    std::vector<std::string> kept;
    for (const auto& folder : tries) {
        if (kept.size() >= MAX_CANDIDATES) break;
        // Paths are compared as text: "/a" and "/a/" count as two folders.
        if (std::find(kept.begin(), kept.end(), folder) != kept.end()) continue;
        if (looks_like_pack(folder)) kept.push_back(folder);
    }
    return kept;
}

}  // namespace vesk::settings
