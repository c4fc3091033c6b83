// Files of older versions, written here byte by byte from the format's layout.

#include <gtest/gtest.h>

#include <algorithm>

#include "savegame/codec.h"
#include "savegame/support.h"

using namespace vesk;
using namespace vesk::savegame;
using vesk::test::Bytes;

namespace {

// Writes everything ahead of the unit records: 98 bytes plus the 3 of the name. The version is a
// single character, so only 1 to 9 work. The last field is the unit count, and the caller must
// append exactly that many records.
void start(Bytes& b, int version, uint32_t units) {
    b.text("TSAVE00").u8(static_cast<uint8_t>('0' + version));
    b.u32(3).text("old");
    b.u64(1700000000).u64(5400).u64(99).u8(1);
    b.vec3(0, 1, 0).vec3(0, 0, 1).f64(750.0).u8(0);
    b.u32(units);
}

// A record only grows at its end as versions rise: 61 bytes in versions 1 and 2, 66 in 3, 84 in 4,
// 88 in 5 and 6, 97 from 7 on. The values added are all different, so a reader that swaps two
// fields fails the checks.
void unit(Bytes& b, int v) {
    b.vec3(0, 0, 1).vec3(1, 0, 0).u8(1).f32(80.0f).f32(0.5f).u32(3);
    if (v >= 3) b.f32(6.5f).u8(2);
    if (v >= 4) b.i32(11).u8(4).i32(12).i32(13).i32(14).u8(1);
    if (v >= 5) b.i32(15);
    if (v >= 7) b.i32(16).i32(17).u8(5);
}

// 72 bytes up to version 5, 76 in 6, 84 in 7 and 8, 88 in 9. Unlike the unit record, this one
// grows in the middle: the floats of versions 6 and 7 come before the colony id, and only the
// production queue of version 9 follows it.
void building(Bytes& b, int v) {
    b.u8(static_cast<uint8_t>(BuildingKind::Warehouse)).vec3(1, 0, 0).vec3(0, 1, 0).u8(0);
    b.f32(0.999f).f32(300.0f).u8(1).u32(2).u8(0).f32(40.0f);
    if (v >= 6) b.f32(41.0f);
    if (v >= 7) b.f32(42.0f).f32(43.0f);
    b.u32(8);
    if (v == 9) b.u32(3);
}

// 28 bytes of fixed fields, a 4-byte count and 8 bytes for the one pair make 40; version 3 adds a
// 50-byte tail. Each file needs two of these records in a row.
void faction(Bytes& b, int v) {
    b.f32(100).f32(200).f32(7).f32(1).u32(2).f32(0.25f).u32(4);
    b.u32(1).f32(5.0f).f32(6.0f);  // one workshop pair, stored as the floats' bits
    if (v >= 3) b.u8(1).vec3(0, 1, 0).vec3(0, 0, 1).u8(1);
}

void mined_cells(Bytes& b) { b.u32(1).i32(4).i32(-5).f32(2.0f).u64(900); }

// The leading 1 says that a commander follows; an absent one is that single byte as 0. The 1
// before 55 is the same kind of flag for the optional head, whose 8 bytes are left out when it is
// 0. The second line is a list of one colony, 57 bytes long after its count.
void ai_part(Bytes& b) {
    b.u8(1).u64(777).vec3(0, 1, 0).vec3(0, 0, 1).vec3(1, 0, 0).f32(1.3f).u8(1).u8(1).u64(55).u32(0);
    b.u32(1).vec3(0, 1, 0).vec3(1, 0, 0).u64(66).u8(2);
}

// Holds one passenger, unit 0, so a file using it needs at least one unit. The last double exists
// from version 3 on and is read back as wreck_time_s.
void hopper(Bytes& b, int v) {
    b.u8(0).vec3(0, 1, 0).f64(10.0).u8(1).f32(5000.0f).f32(0.0f);
    b.u32(1).u32(0);
    b.vec3(0, 1, 0).vec3(0, 0, 1).f64(3.0).f64(60.0).vec3(1, 0, 0).f64(0.1).f32(0.5f).vec3(0, 0, 0).u8(0);
    if (v >= 3) b.f64(2.5);
}

// Expects the values written by unit() for the old fields and defaults for those that versions 1
// and 2 lack. References default to -1 because 0 is a valid index; kinds and amounts default to 0.
void expect_old_unit_defaults(const SavedUnit& u) {
    EXPECT_EQ(u.normal, DVec3(0, 0, 1));
    EXPECT_EQ(u.faction, 1);
    EXPECT_EQ(u.health, 80.0f);
    EXPECT_EQ(u.home_colony, 3u);
    EXPECT_EQ(u.load, 0.0f);
    EXPECT_EQ(u.load_kind, 0);
    for (int32_t word : {u.workshop_shift, u.job_target, u.gather_deposit, u.build_site, u.fuel_slot, u.isru_from,
                         u.isru_to})
        EXPECT_EQ(word, -1);
    EXPECT_EQ(u.job_kind, 0);
    EXPECT_EQ(u.isru_substance, 0);
    EXPECT_EQ(u.load_full, 0);
}

void expect_faction_without_tail(const SavedFaction& f) {
    EXPECT_EQ(f.metal, 100.0f);
    EXPECT_EQ(f.factory_metal, 1.0f);
    EXPECT_EQ(f.spawn_count, 4u);
    // Guards the [0] below. A failed ASSERT leaves only this helper, so the calling test still
    // runs on.
    ASSERT_EQ(f.workshop_stocks.size(), 1u);
    EXPECT_EQ(f.workshop_stocks[0], std::make_pair(5.0f, 6.0f));
    EXPECT_EQ(f.regolith_supply, 0);
    EXPECT_EQ(f.order_gate, DVec3(0.0));
    EXPECT_EQ(f.order_rally, DVec3(0.0));
    EXPECT_EQ(f.order_spread, 0);
}

}  // namespace

TEST(SaveOldVersions, Version1HasNoHoppersNoPerUnitListsNoOwnAi) {
    Bytes b;
    start(b, 1, 1);
    unit(b, 1);
    b.u32(1);
    building(b, 1);
    faction(b, 1);
    faction(b, 1);
    mined_cells(b);
    ai_part(b);
    // 502 bytes in all, summed part by part in file order. Checking it first shows a mistake in
    // the builders above before decode can be blamed for it.
    ASSERT_EQ(b.size(), 98u + 3 + 61 + 4 + 72 + 2 * (32 + 8) + 4 + 20 + (1 + 8 + 72 + 4 + 1 + 1 + 8 + 4 + 4 + 57));

    auto f = decode(b.data);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->name, "old");
    EXPECT_EQ(f->tick, 5400u);
    EXPECT_EQ(f->request_data.world_seed, 99u);
    EXPECT_EQ(f->request_data.camera_distance, 750.0);
    // Lists the version does not have must come back as absent, not as present but empty; the
    // restoring side can then tell the two apart.
    EXPECT_FALSE(f->hoppers);
    EXPECT_FALSE(f->aboard);
    EXPECT_FALSE(f->tow_hopper);
    // The single commander of a version 1 file belongs to faction 1, so slot 0 stays empty.
    EXPECT_FALSE(f->ai_commanders[0]);
    ASSERT_TRUE(f->ai_commanders[1]);
    EXPECT_EQ(f->ai_commanders[1]->rng_state, 777u);
    EXPECT_EQ(f->ai_commanders[1]->head, std::optional<uint64_t>(55));
    ASSERT_EQ(f->ai_commanders[1]->colonies.size(), 1u);
    EXPECT_EQ(f->ai_commanders[1]->colonies[0].data, 66u);
    EXPECT_EQ(f->ai_commanders[1]->colonies[0].marker, 2);
    ASSERT_EQ(f->units.size(), 1u);
    expect_old_unit_defaults(f->units[0]);
    ASSERT_EQ(f->buildings.size(), 1u);
    const SavedBuilding& bd = f->buildings[0];
    EXPECT_EQ(bd.kind, static_cast<uint8_t>(BuildingKind::Warehouse));
    EXPECT_EQ(bd.progress, 0.999f);
    EXPECT_EQ(bd.store, 40.0f);
    EXPECT_EQ(bd.store2, 0.0f);
    EXPECT_EQ(bd.feed_a, 0.0f);
    EXPECT_EQ(bd.feed_b, 0.0f);
    EXPECT_EQ(bd.colony_id, 8u);
    EXPECT_EQ(bd.queue, 0u);
    EXPECT_FALSE(bd.rally);
    expect_faction_without_tail(f->factions[0]);
    expect_faction_without_tail(f->factions[1]);
    const std::vector<MinedCell> cells = {{{4, -5}, 2.0f, 900}};
    EXPECT_EQ(f->depleted_cells, cells);
}

TEST(SaveOldVersions, Version2AddsHoppersAndPerUnitLists) {
    Bytes b;
    start(b, 2, 2);
    unit(b, 2);
    unit(b, 2);
    // No buildings: the count alone stands in for the list.
    b.u32(0);
    faction(b, 2);
    faction(b, 2);
    mined_cells(b);
    b.u8(0);  // no AI of faction 1
    b.u32(1);
    hopper(b, 2);
    b.u32(1).u8(1);          // aboard flags: shorter than the unit list is allowed
    b.u32(2).i32(0).i32(-1);  // hopper indices

    auto f = decode(b.data);
    ASSERT_TRUE(f);
    ASSERT_EQ(f->units.size(), 2u);
    expect_old_unit_defaults(f->units[1]);
    expect_faction_without_tail(f->factions[1]);
    EXPECT_FALSE(f->ai_commanders[0]);
    EXPECT_FALSE(f->ai_commanders[1]);
    ASSERT_TRUE(f->hoppers);
    ASSERT_EQ(f->hoppers->size(), 1u);
    const SavedHopper& h = (*f->hoppers)[0];
    EXPECT_EQ(h.alt_m, 10.0);
    EXPECT_EQ(h.state, 1);
    EXPECT_EQ(h.fuel_kg, 5000.0f);
    EXPECT_EQ(h.passengers, std::vector<uint32_t>{0});
    EXPECT_EQ(h.flight_duration_s, 60.0);
    EXPECT_EQ(h.pitch, 0.1);
    EXPECT_EQ(h.throttle, 0.5f);
    EXPECT_EQ(h.wreck_time_s, 0.0);  // flight value C arrived in version 3
    // The list keeps its saved length of 1 although there are two units; decode does not pad it.
    EXPECT_EQ(f->aboard, std::optional<std::vector<uint8_t>>(std::vector<uint8_t>{1}));
    EXPECT_EQ(f->tow_hopper, std::optional<std::vector<int32_t>>(std::vector<int32_t>{0, -1}));
}

TEST(SaveOldVersions, Version8IsVersion9WithoutProductionQueues) {
    Bytes b;
    start(b, 8, 1);
    unit(b, 8);
    b.u32(1);
    building(b, 8);
    faction(b, 8);
    faction(b, 8);
    mined_cells(b);
    // The commander of faction 1 is stored ahead of that of faction 0, so the state 777 must end
    // up in slot 1 and the 888 of the next record in slot 0.
    ai_part(b);
    b.u8(1).u64(888).vec3(0, 1, 0).vec3(0, 1, 0).vec3(0, 1, 0).f32(1.2f).u8(0).u8(0).u32(0).u32(0);  // faction 0 AI
    b.u32(1);
    hopper(b, 8);
    b.u32(1).u8(0);
    b.u32(1).i32(-1);

    auto f = decode(b.data);
    ASSERT_TRUE(f);
    const SavedUnit& u = f->units.at(0);
    EXPECT_EQ(u.load, 6.5f);
    EXPECT_EQ(u.load_kind, 2);
    EXPECT_EQ(u.workshop_shift, 11);
    EXPECT_EQ(u.job_kind, 4);
    EXPECT_EQ(u.job_target, 12);
    EXPECT_EQ(u.gather_deposit, 13);
    EXPECT_EQ(u.build_site, 14);
    EXPECT_EQ(u.load_full, 1);
    EXPECT_EQ(u.fuel_slot, 15);
    EXPECT_EQ(u.isru_from, 16);
    EXPECT_EQ(u.isru_to, 17);
    EXPECT_EQ(u.isru_substance, 5);
    // The second store and both feeds are stored before the colony id, so a wrong field order
    // would also spoil the 8 expected there.
    const SavedBuilding& bd = f->buildings.at(0);
    EXPECT_EQ(bd.store2, 41.0f);
    EXPECT_EQ(bd.feed_a, 42.0f);
    EXPECT_EQ(bd.feed_b, 43.0f);
    EXPECT_EQ(bd.colony_id, 8u);
    EXPECT_EQ(bd.queue, 0u);
    const SavedFaction& fa = f->factions[0];
    EXPECT_EQ(fa.regolith_supply, 1);
    EXPECT_EQ(fa.order_gate, DVec3(0, 1, 0));
    EXPECT_EQ(fa.order_rally, DVec3(0, 0, 1));
    EXPECT_EQ(fa.order_spread, 1);
    ASSERT_TRUE(f->ai_commanders[0]);
    EXPECT_EQ(f->ai_commanders[0]->rng_state, 888u);
    EXPECT_FALSE(f->ai_commanders[0]->head);
    EXPECT_EQ(f->ai_commanders[1]->rng_state, 777u);
    EXPECT_EQ(f->hoppers->at(0).wreck_time_s, 2.5);

    // A version 8 building record is the version 9 one less the 4-byte production queue.
    Bytes v9;
    // Stops after the first building, as nothing decodes it; only its bytes are compared.
    start(v9, 9, 1);
    unit(v9, 9);
    v9.u32(1);
    building(v9, 9);
    EXPECT_EQ(v9.size(), 98u + 3 + 97 + 4 + 88);
    // Skips the 8 magic bytes, which differ in the version digit, and the 4 bytes of the queue at
    // the end. The remaining 278 of 290 bytes must match the start of the version 8 file.
    EXPECT_TRUE(std::equal(v9.data.begin() + 8, v9.data.end() - 4, b.data.begin() + 8));
}
