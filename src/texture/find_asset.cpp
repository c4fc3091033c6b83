/*
 * Tries a file name in a fixed list of folders and hands back the bytes of the first copy that
 * exists. Only a missing file moves the search on; another read failure ends it, so a damaged copy
 * is not passed over for a later one. The required lookup wraps the optional one and turns
 * "nothing found" into an error.
 */
#include "texture/find_asset.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "files/file_read.h"

namespace vesk::texture {

namespace fs = std::filesystem;

std::vector<fs::path> asset_candidates(const std::string& name) {
    std::vector<fs::path> out = {fs::path("assets") / name, fs::path("../../assets") / name};
    std::error_code ec;
    // This overload reports failure through ec instead of throwing; the two places beside the
    // executable are then simply left out.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.has_parent_path()) {
        out.push_back(exe.parent_path() / "assets" / name);
        out.push_back(exe.parent_path() / "../../assets" / name);
    }
    return out;
}

Result<std::optional<std::vector<uint8_t>>> find_optional_asset(const std::string& name, size_t cap) {
    for (const fs::path& p : asset_candidates(name)) {
        auto bytes = files::read_file(p, cap);
        if (bytes) return std::optional(std::move(*bytes));
        if (bytes.error().fault != files::FileFault::Missing)
            return std::unexpected(Error(bytes.error()).context(fmt::format("asset '{}'", name)));
    }
    return std::nullopt;
}

Result<std::vector<uint8_t>> find_asset(const std::string& name, size_t cap) {
    auto found = find_optional_asset(name, cap);
    if (!found) return std::unexpected(found.error());
    if (*found) return std::move(**found);
    std::vector<std::string> tried;
    for (const fs::path& p : asset_candidates(name)) tried.push_back(p.string());
    return failf("asset '{}' not found (looked in {}). Run scripts/gen_assets (or rebuild) to create it.", name,
                 fmt::join(tried, ", "));
}

}  // namespace vesk::texture
