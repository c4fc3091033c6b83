// Export of slots and import from bytes, files and links (against a local HTTP server).

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

#include "core/log.h"
#include "savegame/codec.h"
#include "savegame/http_fixture.h"
#include "savegame/slots.h"
#include "savegame/support.h"
#include "savegame/transfer.h"

using namespace vesk;
using namespace vesk::savegame;
namespace fs = std::filesystem;

namespace {

// The tick also decides the minutes in an exported file name, at 1800 ticks to the minute.
SaveFile transfer_named(std::string name, uint64_t tick) {
    SaveFile f = test::sample_save();
    f.name = std::move(name);
    f.tick = tick;
    return f;
}

// Returns the raw file instead of a decoded save, so comparing before and after a refused import
// proves that not one byte of the slot changed.
std::vector<uint8_t> slot_bytes(const test::TempDataRoot& root, int slot) {
    return test::read_file(root.saves() / fmt::format("slot_{}.sav", slot));
}

}  // namespace

TEST(SaveExport, TenSlotsBecomeTenNamedFiles) {
    test::TempDataRoot root;
    // Each tick lies one short of the next minute to show rounding down. Slot 9 gets 1800 * 63 +
    // 1799 = 115199, which is still 63 minutes.
    for (int slot = 0; slot < SLOT_COUNT; slot++) ASSERT_TRUE(save_to_slot(slot, transfer_named("s", 1800u * 7 * slot + 1799)));
    log::Capture capture;
    auto result = export_slots();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->count, 10u);
    EXPECT_EQ(result->folder, root.path() / "export");
    for (int slot = 0; slot < SLOT_COUNT; slot++) {
        // File names count slots from 1 while the code counts from 0, so slot 9 becomes slot10
        // with 63 minutes.
        const fs::path file = root.path() / "export" / fmt::format("tessarin_slot{}_{}мин.sav", slot + 1, 7 * slot);
        EXPECT_TRUE(fs::exists(file)) << file;
    }
    EXPECT_TRUE(capture.contains(fmt::format("ЭКСПОРТ слота 10: {}", (root.path() / "export" / "tessarin_slot10_63мин.sav").string())));
}

TEST(SaveExport, OldSlotFilesExportInTheNewestVersionAndDamagedOnesAreSkipped) {
    test::TempDataRoot root;
    fs::create_directories(root.saves());
    // A version 1 file: no units, buildings, cells or AI.
    test::Bytes v1;
    // The u32 of 2 is the length of the name that follows. The 3600 is the tick and returns below
    // as 2 minutes in the exported name.
    v1.text("TSAVE001").u32(2).text("v1").u64(0).u64(3600).u64(0).u8(0).vec3(0, 1, 0).vec3(0, 1, 0).f64(1).u8(0);
    v1.u32(0).u32(0);
    // Eight four-byte values for each of the two sides, 32 bytes a side.
    for (int side = 0; side < 2; side++) v1.f32(0).f32(0).f32(0).f32(0).u32(0).f32(0).u32(0).u32(0);
    v1.u32(0).u8(0);
    test::write_file(root.saves() / "slot_4.sav", v1.data);
    // A damaged neighbour must not stop the export of the good slot, so one file is counted rather
    // than an error returned.
    test::write_file(root.saves() / "slot_5.sav", {1, 2, 3});

    auto result = export_slots();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->count, 1u);
    // Slot index 4 is written as slot5, and 3600 / 1800 gives the 2 minutes.
    auto bytes = test::read_file(root.path() / "export" / "tessarin_slot5_2мин.sav");
    // A missing file would read as empty, and taking the first 8 bytes of it would run past the
    // end.
    ASSERT_GE(bytes.size(), 8u);
    // The file went in as TSAVE001, so export decodes and encodes again instead of copying the
    // bytes.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "TSAVE009");
    EXPECT_EQ(decode(bytes)->name, "v1");
}

TEST(SaveExport, NothingToExport) {
    test::TempDataRoot root;
    // Having nothing to export is an error of its own, not a success with a count of 0.
    auto result = export_slots();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "нет сохранений для экспорта");
}

TEST(SaveImport, FromFile) {
    test::TempDataRoot root;
    // Fills the slot first, so that every refusal below has something it could destroy.
    ASSERT_TRUE(save_to_slot(2, transfer_named("прежний", 1)));
    const auto before = slot_bytes(root, 2);

    const fs::path garbage = root.path() / "garbage.sav";
    // Ten bytes are more than the version mark needs, so the content is what gets refused and not
    // a short length.
    test::write_file(garbage, {'n', 'o', 't', ' ', 'a', ' ', 's', 'a', 'v', 'e'});
    auto refused = import_from_file(2, garbage);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "файл повреждён или от другой версии игры");
    EXPECT_EQ(slot_bytes(root, 2), before);

    EXPECT_FALSE(import_from_file(2, root.path() / "missing.sav"));

    // A FIFO is refused at once instead of blocking the thread.
    const fs::path fifo = root.path() / "pipe.sav";
    // Nothing ever opens the other end, so an ordinary blocking open for reading would hang the
    // test here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(import_from_file(2, fifo));
    EXPECT_EQ(slot_bytes(root, 2), before);

    const fs::path good = root.path() / "good.sav";
    const SaveFile incoming = transfer_named("Привезённый", 9000);
    test::write_file(good, encode(incoming));
    log::Capture capture;
    auto imported = import_from_file(2, good);
    ASSERT_TRUE(imported);
    EXPECT_EQ(*imported, "Привезённый");
    // Compares the entire save, so a field lost on the way in is noticed even when the name is
    // right.
    EXPECT_EQ(*load_slot(2), incoming);
    // The log counts slots from 1 as well: slot 2 is reported as 3. The size is in whole
    // kilobytes.
    EXPECT_TRUE(capture.contains(fmt::format("ИМПОРТ в слот 3: «Привезённый» ({} КБ)", fs::file_size(good) / 1024)));
}

TEST(SaveImport, FileOver64MiBIsRefused) {
    test::TempDataRoot root;
    auto bytes = encode(transfer_named("big", 0));
    // A good save padded to one byte over the limit. The reader ignores trailing bytes, so size
    // alone can be the reason for the refusal.
    bytes.resize(MAX_IMPORT_BYTES + 1, 0);
    test::write_file(root.path() / "big.sav", bytes);
    auto r = import_from_file(0, root.path() / "big.sav");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "файл слишком большой (> 64 МБ)");
}

TEST(SaveImport, LinkSchemeIsChecked) {
    test::TempDataRoot root;
    for (const char* link : {"HTTP://x", "Https://x", "ftp://127.0.0.1/a.sav", "file:///etc/passwd", "", "htp://x"}) {
        auto r = import_from_url(0, link);
        ASSERT_FALSE(r) << link;
        EXPECT_EQ(r.error().message, "ссылка должна начинаться с http:// или https://") << link;
    }
    // "http://" alone passes the scheme test and fails in the request.
    auto bare = import_from_url(0, "http://");
    ASSERT_FALSE(bare);
    EXPECT_TRUE(bare.error().message.starts_with("сеть: ")) << bare.error().message;
}

TEST(SaveImport, FromLink) {
    test::TempDataRoot root;
    test::LocalHttpServer server;
    ASSERT_TRUE(save_to_slot(1, transfer_named("прежний", 1)));
    const auto before = slot_bytes(root, 1);

    std::vector<uint8_t> exact = encode(transfer_named("по ссылке", 3600));
    // Exactly the limit must still be taken, and the copy below with one more byte must not.
    exact.resize(MAX_IMPORT_BYTES, 0xAB);  // trailing bytes are ignored by the reader
    std::vector<uint8_t> over = exact;
    over.push_back(0);
    server.route("/exact.sav", {200, "", exact});
    server.route("/over.sav", {200, "", over});
    server.route("/garbage.sav", {200, "", {'<', 'h', 't', 'm', 'l', '>'}});
    // The scheme check on the link sees only the first address. These two routes show that a
    // redirect cannot lead on to another scheme.
    server.route("/to-file", {302, "Location: file:///etc/passwd\r\n", {}});
    server.route("/to-ftp", {302, "Location: ftp://127.0.0.1/x.sav\r\n", {}});
    server.route("/loop", {302, "Location: /loop\r\n", {}});
    server.route("/small.sav", {200, "", encode(transfer_named("по ссылке", 3600))});
    // Its target is a path without a host, so the client has to resolve it against the address it
    // came from.
    server.route("/to-small", {301, "Location: /small.sav\r\n", {}});

    struct Case {
        const char* what;
        std::string link;
        std::string error_prefix;  // empty: imported
    };
    const Case refusals[] = {
        {"over 64 MiB", server.url("/over.sav"), "файл слишком большой (> 64 МБ)"},
        {"404", server.url("/missing.sav"), "сеть: "},
        {"not a save", server.url("/garbage.sav"), "файл повреждён или от другой версии игры"},
        {"redirect to file://", server.url("/to-file"), "сеть: "},
        {"redirect to ftp://", server.url("/to-ftp"), "сеть: "},
        {"endless redirects", server.url("/loop"), "сеть: "},
    };
    // All cases aim at the same filled slot. Comparing its bytes after each one shows which case
    // changed it.
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.what);
        auto r = import_from_url(1, c.link);
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().message.starts_with(c.error_prefix)) << r.error().message;
        EXPECT_EQ(slot_bytes(root, 1), before);
    }

    // Blanks around a pasted link are cut off. The no-break space takes two bytes in UTF-8, so a
    // check of single bytes for white space would leave it there.
    for (const std::string& link : {"  \t" + server.url("/exact.sav") + "\n\u00A0", server.url("/to-small")}) {
        auto r = import_from_url(1, link);
        ASSERT_TRUE(r) << r.error().message;
        EXPECT_EQ(*r, "по ссылке");
        EXPECT_EQ(load_slot(1)->tick, 3600u);
    }
}

// A damaged or hand-made save whose camera holds no number is refused on import like any
// damaged file: the slot keeps what it had and the other slots stay listed. A finite camera,
// a negative distance included, imports unchanged (the world start raises the distance to 10 m).
TEST(SaveImport, ACameraThatIsNoNumberIsRefusedAndTheSlotsStay) {
    const double nan = std::nan("");
    const double inf = INFINITY;
    struct Case {
        const char* what;
        DVec3 focus;
        double distance;
        // The outcome expected from decode and from the import alike.
        bool taken;
    };
    // Each refused case has a single bad number, and the focus cases put it in x, y and z in turn.
    // The last two are negative but finite, so the sign alone is no reason to refuse.
    const Case cases[] = {
        {"distance NaN", DVec3(0, 1, 0), nan, false},
        {"distance +inf", DVec3(0, 1, 0), inf, false},
        {"distance -inf", DVec3(0, 1, 0), -inf, false},
        {"focus NaN", DVec3(nan, 1, 0), 300.0, false},
        {"focus +inf", DVec3(0, inf, 0), 300.0, false},
        {"focus -inf", DVec3(0, 0, -inf), 300.0, false},
        {"negative distance", DVec3(0, 1, 0), -5.0, true},
        {"negative focus", DVec3(-0.6, 0, -0.8), 300.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new root for each case, because an accepted import leaves its save in slot 2.
        test::TempDataRoot root;
        ASSERT_TRUE(save_to_slot(2, transfer_named("прежний", 1)));
        ASSERT_TRUE(save_to_slot(5, transfer_named("другой", 2)));
        const auto before = slot_bytes(root, 2);
        SaveFile damaged = transfer_named("камера", 3);
        damaged.request_data.camera_focus = c.focus;
        damaged.request_data.camera_distance = c.distance;
        // encode writes the bad camera without complaint; it is decode that refuses it. That makes
        // it possible to build the damaged bytes here.
        const auto bytes = encode(damaged);
        EXPECT_EQ(decode(bytes).has_value(), c.taken);
        const auto r = import_bytes(2, bytes);
        EXPECT_EQ(r.has_value(), c.taken);
        // Taken after the import, so one list serves both outcomes: slot 2 shows the old name or
        // the new one, and slot 5 stays listed either way.
        const auto list = slot_list();
        EXPECT_EQ(list[5]->name, "другой");
        if (!c.taken) {
            EXPECT_EQ(r.error().message, "файл повреждён или от другой версии игры");
            EXPECT_EQ(slot_bytes(root, 2), before);
            EXPECT_EQ(list[2]->name, "прежний");
            // Nor is such a world written.
            EXPECT_FALSE(save_to_slot(7, damaged));
            EXPECT_FALSE(slot_list()[7].has_value());
            continue;
        }
        // A distance of -5 comes back as -5: loading does not clamp it.
        EXPECT_EQ(load_slot(2)->request_data.camera_distance, c.distance);
        EXPECT_EQ(list[2]->name, "камера");
    }
}
