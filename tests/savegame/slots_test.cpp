// Slot files: safe replacement, logs, loading, the slot list, the first free slot and the
// default name. Every test uses its own data root.

#include <algorithm>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <thread>

#include "core/log.h"
#include "savegame/codec.h"
#include "files/safe_write.h"
#include "savegame/slots.h"
#include "savegame/support.h"
#include "files/data_root.h"

using namespace vesk;
using namespace vesk::savegame;
namespace fs = std::filesystem;

namespace {

// Sorts the names because directory_iterator gives them in no fixed order. Comparing the whole
// list then also shows that nothing else lies in the folder. It throws when dir does not exist.
std::vector<std::string> folder_names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Starts from the full sample and changes only name and tick, so two saves made here differ yet
// carry equally filled bodies.
SaveFile named(std::string name, uint64_t tick) {
    SaveFile f = test::sample_save();
    f.name = std::move(name);
    f.tick = tick;
    return f;
}

}  // namespace

TEST(SaveSlots, SavingTwiceLeavesOneSlotFileAndNoTemporaryFile) {
    test::TempDataRoot root;
    ASSERT_TRUE(save_to_slot(3, named("first", 1)));
    ASSERT_TRUE(save_to_slot(3, named("second", 2)));
    EXPECT_EQ(folder_names(root.saves()), std::vector<std::string>{"slot_3.sav"});
    auto loaded = load_slot(3);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, named("second", 2));
}

TEST(SaveSlots, LeftoverTemporaryFilesGoAtTheNextSaveOfThatSlot) {
    test::TempDataRoot root;
    fs::create_directories(root.saves());
    // Two temporary names belong to slot 3, one to slot 4, and slot_30.sav merely shares the
    // prefix "slot_3". Saving slot 3 may remove the first two only.
    for (const char* name : {"slot_3.tmp", "slot_3.a1B2c3.tmp", "slot_4.tmp", "slot_30.sav"})
        test::write_file(root.saves() / name, {1, 2, 3});
    ASSERT_TRUE(save_to_slot(3, named("x", 0)));
    // In byte order '.' comes before '0', so slot_3.sav sorts ahead of slot_30.sav.
    const std::vector<std::string> expected = {"slot_3.sav", "slot_30.sav", "slot_4.tmp"};
    EXPECT_EQ(folder_names(root.saves()), expected);
}

TEST(SaveSlots, TwoWritersOfOneSlotLeaveAReadableFile) {
    test::TempDataRoot root;
    const SaveFile a = named("писатель A", 100);
    SaveFile b = named("писатель B", 200);
    b.units.resize(500);  // a different length, so a mix of the two would not decode
    // aboard and tow_hopper hold one entry per unit, so they grow from 3 to 500 together with
    // units.
    b.aboard->resize(500);
    b.tow_hopper->resize(500, -1);
    // ASSERT_TRUE returns from the enclosing function, here the lambda, so a failed save ends that
    // writer's loop but not the test.
    auto writer = [](const SaveFile& f) {
        for (int i = 0; i < 15; i++) ASSERT_TRUE(save_to_slot(5, f));
    };
    // std::thread copies its arguments unless they are wrapped. std::cref passes the saves by
    // reference, which holds because both outlive the joins below.
    std::thread ta(writer, std::cref(a));
    std::thread tb(writer, std::cref(b));
    ta.join();
    tb.join();
    auto loaded = load_slot(5);
    ASSERT_TRUE(loaded);
    // Either writer may finish last, so both saves are right answers. Full equality rules out a
    // blend of the two.
    EXPECT_TRUE(*loaded == a || *loaded == b);
    EXPECT_EQ(folder_names(root.saves()), std::vector<std::string>{"slot_5.sav"});
}

TEST(SaveSlots, SaveLogsPathAndSummaryWithControlCharactersStripped) {
    test::TempDataRoot root;
    log::Capture capture;
    // Holds an escape byte and a newline. Only those two bytes go: the printable "[31m" after the
    // escape stays, which gives "Ба[31mза1" in the summary.
    SaveFile f = named("Ба\x1b[31mза\n1", 5400);
    ASSERT_TRUE(save_to_slot(2, f));
    const auto size = fs::file_size(root.saves() / "slot_2.sav");
    EXPECT_TRUE(capture.contains(fmt::format("СОХРАНЕНО: {}", (root.saves() / "slot_2.sav").string())));
    // The size is in whole kilobytes, rounded down by the integer division.
    EXPECT_TRUE(capture.contains(fmt::format("СОХРАНЕНИЕ: слот 2 «Ба[31mза1» ({} КБ, тик 5400)", size / 1024)));
    for (const auto& line : capture.lines()) EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
}

TEST(SaveSlots, WriterRefusesAnUnloadableWorldAndKeepsTheOldSlot) {
    test::TempDataRoot root;
    ASSERT_TRUE(save_to_slot(1, named("good", 1)));
    SaveFile bad = named("bad", 2);
    bad.units[0].normal.x = std::nan("");
    // Capturing starts after the good save, whose own summary line would otherwise match the text
    // that must be absent.
    log::Capture capture;
    auto r = save_to_slot(1, bad);
    ASSERT_FALSE(r);
    EXPECT_FALSE(capture.contains("СОХРАНЕНИЕ: слот"));
    EXPECT_EQ(load_slot(1)->name, "good");
}

TEST(SaveSlots, LoadErrors) {
    test::TempDataRoot root;
    // Nothing has been saved yet, so the folder itself is absent, which has its own message apart
    // from that of a damaged file.
    auto missing = load_slot(4);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "нет каталога сохранений");

    fs::create_directories(root.saves());
    // Seven bytes, one short of the eight that a version mark such as TSAVE009 takes.
    test::write_file(root.saves() / "slot_4.sav", {'T', 'S', 'A', 'V', 'E', '0', '0'});
    auto damaged = load_slot(4);
    ASSERT_FALSE(damaged);
    EXPECT_EQ(damaged.error().message, "файл повреждён или чужой версии");

    // Valid slots run from 0 to 9, so these are the nearest numbers outside on both sides.
    EXPECT_FALSE(save_to_slot(10, named("x", 0)));
    EXPECT_FALSE(save_to_slot(-1, named("x", 0)));
}

TEST(SaveSlots, SlotListShowsHeadersOfReadableStarts) {
    test::TempDataRoot root;
    ASSERT_TRUE(save_to_slot(0, named("целый", 1800)));
    auto body_damaged = encode(named("без хвоста", 3600));
    // Keeps the first half: the header at the start stays readable while the end of the body is
    // gone. The list needs the header alone.
    body_damaged.resize(body_damaged.size() / 2);
    test::write_file(root.saves() / "slot_1.sav", body_damaged);
    test::write_file(root.saves() / "slot_2.sav", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});

    auto list = slot_list();
    ASSERT_TRUE(list[0]);
    EXPECT_EQ(list[0]->name, "целый");
    EXPECT_EQ(list[0]->tick, 1800u);
    EXPECT_EQ(list[0]->saved_at, test::sample_save().request_data.saved_at);
    ASSERT_TRUE(list[1]);
    EXPECT_EQ(list[1]->name, "без хвоста");
    // Slot 2 has a file that is no save and the later slots have no file. Both show as an empty
    // entry.
    for (size_t slot = 2; slot < list.size(); slot++) EXPECT_FALSE(list[slot]) << slot;
}

TEST(SaveSlots, FirstFreeSlotNeverOffersADamagedSlot) {
    test::TempDataRoot root;
    ASSERT_TRUE(save_to_slot(0, named("a", 0)));
    // Three bytes are no save, yet the file occupies the slot. Slot 0 is saved and slot 1 damaged,
    // so the first free one is 2.
    test::write_file(root.saves() / "slot_1.sav", {1, 2, 3});
    EXPECT_EQ(first_free_slot(), std::optional<int>(2));
    // Fills 2 to 9. The damaged slot 1 still counts as taken, so no slot is left.
    for (int slot = 2; slot < SLOT_COUNT; slot++) ASSERT_TRUE(save_to_slot(slot, named("n", 0)));
    EXPECT_EQ(first_free_slot(), std::nullopt);
}

TEST(SaveSlots, PublicFolderCopyWrittenLastIsLoaded) {
    test::TempDataRoot root;
    const fs::path pub = root.path() / "public";
    fs::create_directories(pub);
    settings::register_public_dir(pub);
    ASSERT_TRUE(save_to_slot(6, named("зеркало", 1)));
    EXPECT_TRUE(fs::exists(pub / "saves" / "slot_6.sav"));  // mirrored

    SaveFile newer = named("новее в общей папке", 2);
    test::write_file(pub / "saves" / "slot_6.sav", encode(newer));
    // Sets the time explicitly, because two writes in quick succession could get the same
    // timestamp. Five seconds later makes the public copy clearly the newer one.
    fs::last_write_time(pub / "saves" / "slot_6.sav", fs::last_write_time(root.saves() / "slot_6.sav") + std::chrono::seconds(5));
    auto loaded = load_slot(6);
    // Unregisters before the first assertion that can leave the test, so a failed load does not
    // pass this folder on to later tests.
    settings::register_public_dir(std::nullopt);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->name, "новее в общей папке");
}

TEST(SaveSlots, SavesFolderFollowsTheDataRoot) {
    test::TempDataRoot root;
    // Asking for the folder also creates it: the next line finds a directory although nothing was
    // saved. This call must therefore stay first.
    EXPECT_EQ(saves_dir(), std::optional<fs::path>(root.saves()));
    EXPECT_TRUE(fs::is_directory(root.saves()));
    EXPECT_EQ(saves_dir_display(), root.saves().string());
    EXPECT_EQ(slot_path(0), std::nullopt);
}

TEST(SaveSlots, DefaultNameShowsUtcDateAndWholeMinutes) {
    // 1765000000 is 2025-12-06 05:46:40 UTC.
    const struct {
        // A minute is 1800 ticks and a started minute does not count: 1799 gives 0 and 1800 gives
        // 1. Minutes do not roll over into hours, so 1800 * 125 + 5 = 225005 gives 125.
        uint64_t tick;
        const char* expected;
    } cases[] = {
        {0, "06.12.2025 05:46 · 0 МИН"},
        {1799, "06.12.2025 05:46 · 0 МИН"},
        {1800, "06.12.2025 05:46 · 1 МИН"},
        {1800 * 125 + 5, "06.12.2025 05:46 · 125 МИН"},
    };
    for (const auto& c : cases) EXPECT_EQ(default_name_at(c.tick, 1765000000), c.expected) << c.tick;
    EXPECT_EQ(default_name_at(0, 0), "01.01.1970 00:00 · 0 МИН");
    // No time is passed in, so only the part that depends on the tick can be compared.
    EXPECT_TRUE(default_name(1800).ends_with(" · 1 МИН"));
}

TEST(SafeWrite, ReplacesWholeFileAndReportsFileSystemErrors) {
    test::TempDataRoot root;
    // The long file comes first: had the second write left any old content in place, more than 2
    // bytes would be read back.
    const std::vector<uint8_t> big(100000, 7), small = {1, 2};
    ASSERT_TRUE(write_file_safely(root.path(), "f.bin", big));
    ASSERT_TRUE(write_file_safely(root.path(), "f.bin", small));
    EXPECT_EQ(test::read_file(root.path() / "f.bin"), small);
    EXPECT_TRUE(leftover_temp_files(root.path(), "f.bin").empty());
    // The target folder is not created on demand. The write fails and has to say why.
    auto missing = write_file_safely(root.path() / "no_such_folder", "f.bin", small);
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().message.empty());
}
