// The import browser's roots and folder listing.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/env.h"
#include "savegame/browse.h"
#include "savegame/support.h"

using namespace vesk;
using namespace vesk::savegame;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> names(const std::vector<BrowseEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.name + (e.is_folder ? "/" : ""));
    return out;
}

}  // namespace

TEST(SaveBrowse, FoldersFirstThenSavesByLowerCasedName) {
    test::TempDataRoot root;
    const fs::path dir = root.path() / "pick";
    fs::create_directories(dir / "zeta");
    fs::create_directories(dir / "Alpha");
    fs::create_directories(dir / ".git");
    for (const char* f : {"b.sav", "A.SAV", "a.sav.bak", ".hidden.sav", "notes.txt", "ab.sav", "c.Sav"})
        test::write_file(dir / f, {1});
    fs::create_symlink(dir / "b.sav", dir / "x.sav");
    fs::create_directory_symlink(dir / "zeta", dir / "linked_folder");
    ASSERT_EQ(::mkfifo((dir / "pipe.sav").c_str(), 0600), 0);

    const auto entries = list_dir(dir);
    // The link to a save is a save; the link to a folder and the FIFO are not listed.
    const std::vector<std::string> expected = {"Alpha/", "zeta/", "A.SAV", "ab.sav", "b.sav", "c.Sav", "x.sav"};
    EXPECT_EQ(names(entries), expected);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].path, dir / "Alpha");
    EXPECT_TRUE(list_dir(root.path() / "no_such_folder").empty());
}

TEST(SaveBrowse, NamesSortByUnicodeLowerCase) {
    test::TempDataRoot root;
    const fs::path dir = root.path() / "pick";
    fs::create_directories(dir / "Рабочий стол");
    fs::create_directories(dir / "загрузки");
    for (const char* f : {"база.sav", "Яблоко.sav", "Ärger.sav", "äbc.sav"}) test::write_file(dir / f, {1});

    // ä (C3 A4) lies below the Cyrillic small letters, and з (D0 B7) below р (D1 80).
    const std::vector<std::string> expected = {"загрузки/", "Рабочий стол/", "äbc.sav", "Ärger.sav", "база.sav",
                                               "Яблоко.sav"};
    EXPECT_EQ(names(list_dir(dir)), expected);
}

TEST(SaveBrowse, NamesEqualAfterLowerCasingKeepTheFolderOrder) {
    test::TempDataRoot root;
    const fs::path dir = root.path() / "pick";
    fs::create_directories(dir);
    // Every upper/lower spelling of "abcde.sav": 32 names with one key.
    for (unsigned mask = 0; mask < 32; ++mask) {
        std::string name = "abcde.sav";
        for (unsigned i = 0; i < 5; ++i)
            if (mask & (1u << i)) name[i] = static_cast<char>(name[i] - 'a' + 'A');
        test::write_file(dir / name, {1});
    }
    std::vector<std::string> folder_order;
    for (const auto& e : fs::directory_iterator(dir)) folder_order.push_back(e.path().filename().string());
    EXPECT_EQ(names(list_dir(dir)), folder_order);
}

TEST(SaveBrowse, LinksCountOnlyWhenTheyLeadToARegularFile) {
    test::TempDataRoot root;
    const fs::path dir = root.path() / "pick";
    fs::create_directories(dir / "folder.sav.d");
    test::write_file(dir / "b.sav", {1});
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink(dir / "b.sav", dir / "x.sav");
    fs::create_symlink(dir / "pipe", dir / "p.sav");
    fs::create_symlink("/dev/null", dir / "null.sav");
    fs::create_directory_symlink(dir / "folder.sav.d", dir / "folder.sav");
    fs::create_symlink(dir / "gone", dir / "dangling.sav");

    // Listing looks at the kinds only: it returns even with a FIFO behind a link.
    const std::vector<std::string> expected = {"folder.sav.d/", "b.sav", "x.sav"};
    EXPECT_EQ(names(list_dir(dir)), expected);
}

TEST(SaveBrowse, RootsAreGameFolderHomeAndDownloads) {
    test::TempDataRoot root;
    const fs::path home = root.path() / "home";
    fs::create_directories(home);
    env::Override no_profile("USERPROFILE", std::nullopt);
    env::Override home_var("HOME", home.string());

    auto roots = browse_roots();
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0].label, "ПАПКА ИГРЫ");
    EXPECT_EQ(roots[0].path, root.path());
    EXPECT_EQ(roots[1].label, "ДОМАШНЯЯ ПАПКА");
    EXPECT_EQ(roots[1].path, home);

    fs::create_directories(home / "Downloads");
    roots = browse_roots();
    ASSERT_EQ(roots.size(), 3u);
    EXPECT_EQ(roots[2].label, "ЗАГРУЗКИ");
    EXPECT_EQ(roots[2].path, home / "Downloads");

    // A profile variable naming a missing folder falls back to HOME; the game folder
    // as home is listed once.
    env::Override profile("USERPROFILE", (root.path() / "missing").string());
    env::Override home_is_root("HOME", root.path().string());
    roots = browse_roots();
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0].label, "ПАПКА ИГРЫ");
}
