#include "savegame/browse.h"

#include <algorithm>
#include <system_error>

#include "core/env.h"
#include "files/text.h"
#include "files/data_root.h"

namespace vesk::savegame {
namespace fs = std::filesystem;
namespace {

bool is_folder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

std::optional<fs::path> home_folder() {
    for (const char* variable : {"USERPROFILE", "HOME"}) {
        if (auto value = env::get(variable); value && is_folder(*value)) return fs::path(*value);
    }
    return std::nullopt;
}

}  // namespace

std::vector<BrowseRoot> browse_roots() {
    std::vector<BrowseRoot> roots;
    if (auto pub = settings::public_dir()) roots.push_back({"ПАМЯТЬ ПРИЛОЖЕНИЯ", *pub});
    if (auto root = settings::root_dir()) roots.push_back({"ПАПКА ИГРЫ", *root});
    if (auto home = home_folder()) {
        roots.push_back({"ДОМАШНЯЯ ПАПКА", *home});
        if (fs::path downloads = *home / "Downloads"; is_folder(downloads)) roots.push_back({"ЗАГРУЗКИ", downloads});
    }
    auto repeated = std::unique(roots.begin(), roots.end(),
                                [](const BrowseRoot& a, const BrowseRoot& b) { return a.path == b.path; });
    roots.erase(repeated, roots.end());
    return roots;
}

std::vector<BrowseEntry> list_dir(const fs::path& folder) {
    struct Keyed {
        std::string key;
        BrowseEntry entry;
    };
    std::vector<Keyed> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string raw = it->path().filename().string();
        if (raw.starts_with(".")) continue;
        std::error_code kind_ec;
        const auto status = it->symlink_status(kind_ec);
        if (kind_ec) continue;
        std::string lower = ascii_lower(raw);
        if (fs::is_directory(status)) {
            found.push_back({std::move(lower), {valid_utf8(raw), it->path(), true}});
        } else if (fs::is_regular_file(status) && lower.ends_with(".sav")) {
            found.push_back({std::move(lower), {valid_utf8(raw), it->path(), false}});
        }
    }
    std::sort(found.begin(), found.end(), [](const Keyed& a, const Keyed& b) {
        if (a.entry.is_folder != b.entry.is_folder) return a.entry.is_folder;
        return a.key < b.key;
    });
    std::vector<BrowseEntry> entries;
    entries.reserve(found.size());
    for (auto& k : found) entries.push_back(std::move(k.entry));
    return entries;
}

}  // namespace vesk::savegame
