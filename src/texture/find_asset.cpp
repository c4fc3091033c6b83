#include "texture/find_asset.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "files/file_read.h"

namespace vesk::texture {

namespace fs = std::filesystem;

namespace {
constexpr size_t MAX_ASSET_BYTES = size_t{1} << 30;
}

std::vector<fs::path> asset_candidates(const std::string& name) {
    std::vector<fs::path> out = {fs::path("assets") / name, fs::path("../../assets") / name};
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.has_parent_path()) {
        out.push_back(exe.parent_path() / "assets" / name);
        out.push_back(exe.parent_path() / "../../assets" / name);
    }
    return out;
}

Result<std::vector<uint8_t>> find_asset(const std::string& name) {
    const std::vector<fs::path> candidates = asset_candidates(name);
    std::vector<std::string> tried;
    for (const fs::path& p : candidates) {
        std::error_code ec;
        if (!fs::exists(p, ec)) {
            tried.push_back(p.string());
            continue;
        }
        auto bytes = savegame::read_file_capped(p, MAX_ASSET_BYTES);
        if (!bytes) return std::unexpected(bytes.error().context(fmt::format("asset '{}'", p.string())));
        if (bytes->size() > MAX_ASSET_BYTES) return failf("asset '{}' is larger than {} bytes", p.string(), MAX_ASSET_BYTES);
        return bytes;
    }
    return failf("asset '{}' not found (looked in {}). Run scripts/gen_assets (or rebuild) to create it.", name,
                 fmt::join(tried, ", "));
}

}  // namespace vesk::texture
