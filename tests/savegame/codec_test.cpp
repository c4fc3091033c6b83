// Round trips of hand-built records and the byte layout of the newest version.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "savegame/codec.h"
#include "savegame/support.h"

using namespace vesk;
using namespace vesk::savegame;
using vesk::test::Bytes;

namespace {

// Copies the bytes instead of casting a pointer, because the records are packed and a float may
// start at an odd offset. A read past the end marks the test as failed and returns zero without
// touching memory outside the buffer.
template <class T>
T read_at(const std::vector<uint8_t>& b, size_t offset) {
    T v{};
    EXPECT_LE(offset + sizeof v, b.size());
    if (offset + sizeof v <= b.size()) std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
}

// Where the unit records start: 98 bytes of fixed start plus the name.
size_t units_offset(const SaveFile& f) { return 98 + f.name.size(); }

// The default name is one byte long, so in most layout tests below the unit records start at 98 +
// 1 = 99.
SaveFile empty_save(std::string name = "x") {
    SaveFile f;
    f.name = std::move(name);
    return f;
}

}  // namespace

TEST(SaveCodec, RoundTripKeepsEveryField) {
    const SaveFile original = test::sample_save();
    auto decoded = decode(encode(original));
    ASSERT_TRUE(decoded);
    // Equality treats -0.0 and 0.0 as the same number, so the sign needs a check of its own.
    EXPECT_EQ(*decoded, original);
    // The -0.0 workshop value keeps its bits.
    EXPECT_TRUE(std::signbit(decoded->factions[0].workshop_stocks[1].first));
}

TEST(SaveCodec, AbsentListsComeBackPresentAndEmpty) {
    SaveFile f = empty_save();
    // The file holds only a count for each of these lists, so an absent one is written like an
    // empty one and reads back as empty. The AI commanders have a presence byte each and therefore
    // stay absent.
    f.hoppers.reset();
    f.aboard.reset();
    f.tow_hopper.reset();
    auto decoded = decode(encode(f));
    ASSERT_TRUE(decoded);
    ASSERT_TRUE(decoded->hoppers && decoded->aboard && decoded->tow_hopper);
    EXPECT_TRUE(decoded->hoppers->empty());
    EXPECT_TRUE(decoded->aboard->empty());
    EXPECT_TRUE(decoded->tow_hopper->empty());
    EXPECT_FALSE(decoded->ai_commanders[0]);
    EXPECT_FALSE(decoded->ai_commanders[1]);
}

TEST(SaveCodec, BoolBytesReadAsZeroOrOne) {
    SaveFile f = empty_save();
    f.war = 7;
    f.request_data.pack_terrain = 9;
    // One unit is needed for the aboard entry below, since that list may not be longer than the
    // units.
    f.units.resize(1);
    f.units[0].load_full = 5;
    f.aboard = std::vector<uint8_t>{3};
    auto decoded = decode(encode(f));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->war, 1);
    EXPECT_EQ(decoded->request_data.pack_terrain, 1);
    EXPECT_EQ(decoded->units[0].load_full, 1);
    EXPECT_EQ((*decoded->aboard)[0], 1);
}

TEST(SaveCodec, FixedStartLayout) {
    // The name has three bytes and moves everything behind it, hence the + L in the offsets.
    SaveFile f = empty_save("abc");
    f.request_data.saved_at = 1111;
    f.tick = 2222;
    f.request_data.world_seed = 3333;
    f.request_data.pack_terrain = 1;
    // The site and the focus are unit vectors, as 0.36 + 0.64 = 1, with their components in
    // different order so that a mix-up of the two would show.
    f.request_data.site = {0.0, 0.6, 0.8};
    f.request_data.camera_focus = {0.8, 0.6, 0.0};
    f.request_data.camera_distance = 5000.0;
    f.war = 1;
    auto b = encode(f);
    ASSERT_GE(b.size(), 8u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "TSAVE009");
    EXPECT_EQ(read_at<uint32_t>(b, 8), 3u);
    EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 15), "abc");
    const size_t L = 3;
    EXPECT_EQ(read_at<uint64_t>(b, 12 + L), 1111u);
    EXPECT_EQ(read_at<uint64_t>(b, 20 + L), 2222u);
    EXPECT_EQ(read_at<uint64_t>(b, 28 + L), 3333u);
    EXPECT_EQ(read_at<uint8_t>(b, 36 + L), 1);
    // The site starts at 37 + L with x, so its y is 8 bytes further on. The focus follows after
    // three doubles, at 37 + 24 = 61, and the distance at 61 + 24 = 85.
    EXPECT_EQ(read_at<double>(b, 37 + L + 8), 0.6);
    EXPECT_EQ(read_at<double>(b, 61 + L), 0.8);
    EXPECT_EQ(read_at<double>(b, 85 + L), 5000.0);
    EXPECT_EQ(read_at<uint8_t>(b, 93 + L), 1);
    // The unit count ends the fixed start: 94 + 4 = 98, the number units_offset adds the name to.
    EXPECT_EQ(read_at<uint32_t>(b, 94 + L), 0u);
}

TEST(SaveCodec, UnitRecordIs97BytesWithTheAgreedFieldMapping) {
    SaveFile f = empty_save();
    SavedUnit u;
    u.normal = {0.0, 1.0, 0.0};
    u.heading = {0.0, 0.0, 1.0};
    u.faction = 1;
    u.health = 50.0f;
    u.anim_phase = 0.5f;
    u.home_colony = 77;
    u.load = 2.5f;
    u.load_kind = 3;
    // The words of equal width get different values, 101 to 106 and -2, so two swapped fields
    // cannot pass unnoticed. The negative one also shows that the word is signed.
    u.workshop_shift = 101;
    u.job_kind = 7;
    u.job_target = 102;
    u.gather_deposit = 103;
    u.build_site = 104;
    u.load_full = 1;
    u.fuel_slot = 105;
    u.isru_from = 106;
    u.isru_to = -2;
    u.isru_substance = 9;
    f.units = {u};
    auto b = encode(f);
    const size_t at = units_offset(f);
    // The count takes the four bytes before the first record. In the record, normal and heading
    // come first with 2 × 24 = 48 bytes, which puts the faction at 48.
    EXPECT_EQ(read_at<uint32_t>(b, at - 4), 1u);
    EXPECT_EQ(read_at<uint8_t>(b, at + 48), 1);        // faction
    EXPECT_EQ(read_at<float>(b, at + 49), 50.0f);      // hp
    EXPECT_EQ(read_at<float>(b, at + 53), 0.5f);       // random phase
    EXPECT_EQ(read_at<uint32_t>(b, at + 57), 77u);     // home colony
    EXPECT_EQ(read_at<float>(b, at + 61), 2.5f);       // carried amount
    EXPECT_EQ(read_at<uint8_t>(b, at + 65), 3);        // carried kind
    EXPECT_EQ(read_at<int32_t>(b, at + 66), 101);      // task word 1 = workshop_shift
    EXPECT_EQ(read_at<uint8_t>(b, at + 70), 7);        // task byte = job_kind
    EXPECT_EQ(read_at<int32_t>(b, at + 71), 102);      // task word 2 = job_target
    EXPECT_EQ(read_at<int32_t>(b, at + 75), 103);      // task word 3 = gather_deposit
    EXPECT_EQ(read_at<int32_t>(b, at + 79), 104);      // colony index = build_site
    EXPECT_EQ(read_at<uint8_t>(b, at + 83), 1);        // unit flag = load_full
    EXPECT_EQ(read_at<int32_t>(b, at + 84), 105);      // task word 4 = fuel_slot
    EXPECT_EQ(read_at<int32_t>(b, at + 88), 106);      // route word 1 = isru_from
    EXPECT_EQ(read_at<int32_t>(b, at + 92), -2);       // route word 2 = isru_to
    EXPECT_EQ(read_at<uint8_t>(b, at + 96), 9);        // route byte = isru_substance
    EXPECT_EQ(read_at<uint32_t>(b, at + 97), 0u);      // building count follows at once
}

TEST(SaveCodec, BuildingRecordIs88Or112Bytes) {
    for (bool with_rally : {false, true}) {
        SCOPED_TRACE(with_rally ? "rally" : "no rally");
        SaveFile f = empty_save();
        SavedBuilding b;
        b.kind = 4;
        b.colony_id = 31;
        b.queue = 6;
        if (with_rally) b.rally = DVec3{0.0, 0.0, 1.0};
        f.buildings = {b};
        f.factions[0].metal = 123.5f;
        auto bytes = encode(f);
        // There are no units, so the building count stands where the unit records would begin, and
        // the first building comes four bytes later.
        const size_t at = units_offset(f) + 4;  // after B
        // The rally point adds three doubles: 88 + 24 = 112. It follows its presence byte at 63
        // and shifts the later fields, so the colony id and the queue are located from the
        // record's end.
        const size_t size = with_rally ? 112 : 88;
        EXPECT_EQ(read_at<uint32_t>(bytes, at - 4), 1u);
        EXPECT_EQ(read_at<uint8_t>(bytes, at), 4);
        EXPECT_EQ(read_at<uint8_t>(bytes, at + 63), with_rally ? 1 : 0);  // rally present
        EXPECT_EQ(read_at<uint32_t>(bytes, at + size - 8), 31u);          // colony id
        EXPECT_EQ(read_at<uint32_t>(bytes, at + size - 4), 6u);           // production queue
        // The next section must start right behind the building; finding the metal there confirms
        // the record's size.
        EXPECT_EQ(read_at<float>(bytes, at + size), 123.5f);              // faction 0 metal
    }
}

TEST(SaveCodec, MinedCellRecordsAre20Bytes) {
    SaveFile f = empty_save();
    // A record is two cell coordinates, an amount and a tick: 4 + 4 + 4 + 8 = 20 bytes.
    f.depleted_cells = {{{1, -2}, 0.5f, 900}, {{3, 4}, 1.5f, 1800}};
    auto b = encode(f);
    // Fixed start, U, B, two factions of 82 bytes (no pairs), then M.
    const size_t m_at = units_offset(f) + 4 + 82 * 2;
    EXPECT_EQ(read_at<uint32_t>(b, m_at), 2u);
    EXPECT_EQ(read_at<int32_t>(b, m_at + 4), 1);
    EXPECT_EQ(read_at<int32_t>(b, m_at + 8), -2);
    EXPECT_EQ(read_at<float>(b, m_at + 12), 0.5f);
    EXPECT_EQ(read_at<uint64_t>(b, m_at + 16), 900u);
    // The second record starts at 4 + 20 = 24, and its tick lies 12 bytes into it, at 36.
    EXPECT_EQ(read_at<int32_t>(b, m_at + 24), 3);
    EXPECT_EQ(read_at<uint64_t>(b, m_at + 36), 1800u);
    // Then the two absent AI parts and three zero counts end the file.
    EXPECT_EQ(b.size(), m_at + 4 + 40 + 2 + 12);
}

TEST(SaveCodec, HandBuiltFileWithTwoMinedCellsDecodes) {
    // Built without encode, so a layout mistake made alike in writer and reader, which a round
    // trip cannot reveal, shows up here.
    Bytes b;
    // The name's length comes before its text. The numbers after it are the save time, the tick
    // and the world seed, then the terrain flag.
    b.text("TSAVE009").u32(4).text("cell").u64(10).u64(20).u64(30).u8(0);
    b.vec3(0, 1, 0).vec3(0, 1, 0).f64(100.0).u8(0);
    b.u32(0);  // units
    b.u32(0);  // buildings
    for (int side = 0; side < 2; side++) {
        // These eight values take 32 bytes, the last being a count of zero workshop pairs. The
        // next line adds 1 + 24 + 24 + 1 = 50, which makes the 82 bytes per faction used in the
        // test above.
        b.f32(1).f32(2).f32(3).f32(4).u32(5).f32(0.5f).u32(6).u32(0);
        b.u8(0).vec3(0, 1, 0).vec3(0, 0, 1).u8(0);
    }
    b.u32(2);
    // The negative coordinates, one in each record, check that cells are read as signed numbers.
    b.i32(-7).i32(8).f32(0.25f).u64(1000);
    b.i32(9).i32(-10).f32(3.0f).u64(2000);
    b.u8(0).u8(0);             // no AI parts
    b.u32(0).u32(0).u32(0);   // hoppers, aboard, hopper indices
    auto decoded = decode(b.data);
    ASSERT_TRUE(decoded);
    const std::vector<MinedCell> expected = {{{-7, 8}, 0.25f, 1000}, {{9, -10}, 3.0f, 2000}};
    EXPECT_EQ(decoded->depleted_cells, expected);
    EXPECT_EQ(decoded->name, "cell");
    EXPECT_EQ(decoded->tick, 20u);
    EXPECT_EQ(decoded->factions[1].spawn_count, 6u);
    EXPECT_EQ(decoded->factions[1].factory_metal, 4.0f);
}

TEST(SaveCodec, WriterRefusesWhatTheReaderWouldRefuse) {
    // The lambdas in the table capture nothing, so they convert to this plain function pointer.
    struct Case {
        const char* what;
        void (*spoil)(SaveFile&);
    };
    const Case cases[] = {
        {"too many units", [](SaveFile& f) { f.units.resize(MAX_UNITS + 1); }},
        {"too many buildings", [](SaveFile& f) { f.buildings.resize(MAX_BUILDINGS + 1); }},
        {"too many workshop pairs", [](SaveFile& f) { f.factions[1].workshop_stocks.resize(MAX_WORKSHOP_PAIRS + 1); }},
        {"too many mined cells", [](SaveFile& f) { f.depleted_cells.resize(MAX_MINED_CELLS + 1); }},
        {"too many AI colonies", [](SaveFile& f) { f.ai_commanders[1]->colonies.resize(MAX_AI_COLONIES + 1); }},
        {"too many hoppers", [](SaveFile& f) { f.hoppers->resize(MAX_HOPPERS + 1); }},
        {"too many passengers", [](SaveFile& f) { (*f.hoppers)[0].passengers.resize(MAX_PASSENGERS + 1); }},
        {"aboard list longer than units", [](SaveFile& f) { f.aboard->push_back(0); }},
        {"hopper list longer than units", [](SaveFile& f) { f.tow_hopper->push_back(-1); }},
        {"name too long", [](SaveFile& f) { f.name.assign(MAX_NAME_BYTES + 1, 'a'); }},
        // A character, not the literal "\xff": GCC 12's link-time optimiser falsely reports that
        // literal's copy as exceeding the largest object size (-Wstringop-overflow).
        {"name not UTF-8", [](SaveFile& f) { f.name = '\xff'; }},
        {"NaN unit position", [](SaveFile& f) { f.units[1].normal.y = std::nan(""); }},
        {"infinite rally", [](SaveFile& f) { f.buildings[1].rally->x = INFINITY; }},
        {"NaN hopper target", [](SaveFile& f) { (*f.hoppers)[0].flight_target.z = std::nan(""); }},
        {"NaN camera focus", [](SaveFile& f) { f.request_data.camera_focus.x = std::nan(""); }},
    };
    // The untouched sample must pass first; otherwise a refusal below would say nothing about the
    // spoiled field.
    ASSERT_TRUE(check_writable(test::sample_save()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh sample, so exactly one thing is wrong. The cases rely on
        // what the sample contains: at least two units, a second building with a rally point, a
        // hopper, a second AI commander, and aboard and hopper lists as long as the unit list.
        SaveFile f = test::sample_save();
        c.spoil(f);
        // encode returns bytes even for a spoiled save and reports no error, so check_writable is
        // what tells the caller beforehand that the result could not be loaded.
        EXPECT_FALSE(check_writable(f));
        EXPECT_FALSE(decode(encode(f)));  // and the reader indeed refuses it
    }
    SaveFile at_limit = test::sample_save();
    // Exactly the longest name allowed, where the table above goes one byte over.
    at_limit.name.assign(MAX_NAME_BYTES, 'a');
    at_limit.aboard->pop_back();  // shorter per-unit lists are fine
    EXPECT_TRUE(check_writable(at_limit));
    EXPECT_TRUE(decode(encode(at_limit)));
}

TEST(SaveCodec, HeaderReadsNameTimeAndTickOnly) {
    SaveFile f = test::sample_save();
    auto b = encode(f);
    // The header needs 8 bytes of signature, 4 of name length, the name, and 8 each for save time
    // and tick. The rest of the save may be missing.
    auto h = read_header(std::span(b).first(12 + f.name.size() + 16));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->name, f.name);
    EXPECT_EQ(h->saved_at, f.request_data.saved_at);
    EXPECT_EQ(h->tick, f.tick);
    // One byte less cuts into the tick and must fail, and 7 bytes do not even hold the signature.
    EXPECT_FALSE(read_header(std::span(b).first(12 + f.name.size() + 15)));
    EXPECT_FALSE(read_header(std::span(b).first(7)));
}
