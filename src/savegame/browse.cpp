/*
 * Collects the folders an import can start from and lists one folder's subfolders and save files.
 * File system queries take an error code, so an unreadable or vanished path is left out or ends
 * the listing instead of throwing.
 */
#include "savegame/browse.h"

#include <algorithm>
#include <system_error>

#include "core/env.h"
#include "files/text.h"
#include "files/data_root.h"
#include "simulation/sort_orders.h"

namespace vesk::savegame {
namespace fs = std::filesystem;
namespace {

// Follows symbolic links; a missing path or a failed query counts as no folder.
bool is_folder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// The first variable that names an existing folder wins, so a stale USERPROFILE still lets HOME be
// tried.
std::optional<fs::path> home_folder() {
    for (const char* variable : {"USERPROFILE", "HOME"}) {
        if (auto value = env::get(variable); value && is_folder(*value)) return fs::path(*value);
    }
    return std::nullopt;
}

// A regular file, or a symbolic link to one. A link to a FIFO or a device would block the
// import's read, and a link to a folder is not a folder of the listing.
bool is_save_candidate(const fs::path& p, const fs::file_status& own) {
    if (fs::is_regular_file(own)) return true;
    if (!fs::is_symlink(own)) return false;
    std::error_code ec;
    return fs::is_regular_file(fs::status(p, ec));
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
    // Only neighbours are compared, and the earlier label stays: when the first two roots share a
    // path, the first one is kept.
    auto repeated = std::unique(roots.begin(), roots.end(),
                                [](const BrowseRoot& a, const BrowseRoot& b) { return a.path == b.path; });
    roots.erase(repeated, roots.end());
    return roots;
}

std::vector<BrowseEntry> list_dir(const fs::path& folder) {
    std::vector<BrowseEntry> entries;
    std::error_code ec;
    // A folder that cannot be opened gives an empty list; an error while advancing ends the loop
    // and keeps the entries found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string raw = it->path().filename().string();
        if (raw.starts_with(".")) continue;
        std::error_code kind_ec;
        // The link itself is examined, not its target, which is why a link to a folder fails the
        // directory test below.
        const auto status = it->symlink_status(kind_ec);
        if (kind_ec) continue;
        if (fs::is_directory(status)) {
            entries.push_back({valid_utf8(raw), it->path(), true});
        } else if (ascii_lower(raw).ends_with(".sav") && is_save_candidate(it->path(), status)) {
            // Only the shown name is made valid UTF-8; the path keeps the original bytes so that
            // the file can still be opened.
            entries.push_back({valid_utf8(raw), it->path(), false});
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const BrowseEntry& a, const BrowseEntry& b) {
        return cmp_dirs_first_by_name(a.name, a.is_folder, b.name, b.is_folder);
    });
    return entries;
}

}  // namespace vesk::savegame
