/*
 * Compares the JSON that state_json writes for one side of a snapshot with complete expected
 * strings, so key order, decimals and spacing are all pinned. Both golden texts come from the same
 * snapshot; only the side and the number passed with it differ, which separates what is filtered
 * by side from what is shared. The last test probes the pad lookup on its own, at distances just
 * inside and just outside 100 m.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "bus/state_json.h"

using namespace vesk;

namespace {

// Three unit slots, buildings of both sides (a side-1 pad first), hoppers of both sides.
WorldSnapshot two_side_world() {
    WorldSnapshot s;
    s.tick = 1234;
    // The unit lists run in parallel by slot: slot 1 belongs to side 1, slots 0 and 2 to side 0.
    // The alive totals {2, 1} repeat that split by hand, so a change to faction has to be carried
    // over to them.
    s.normal = {{0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}, {1.0, 0.0, 0.0}};
    s.faction = {0, 1, 0};
    s.state = {0, 0, 3};
    s.selected = {1, 0, 1};
    s.alive = {2, 1};
    // 0.1f has no exact binary form. The expected text 0.1 shows that regolith is printed in its
    // shortest float form, not widened to 0.10000000149.
    s.sides[0].resources = {.metal = 59.5f, .regolith = 0.1f, .energy = 100.0f, .water = 7.5f};
    s.sides[0].power_balance = -2.5f;
    s.sides[0].tessarin_built = 4;
    s.sides[1].resources = {.metal = 2.0f, .regolith = 3.0f, .energy = 1.0f, .water = 4.0f};
    s.sides[1].power_balance = 5.0f;
    s.sides[1].tessarin_built = 6;

    SnapshotBuilding enemy_pad;
    enemy_pad.kind = BuildingKind::LandingPad;
    enemy_pad.faction = 1;
    // Both pads share this normal, so distance can't tell them apart: a hopper there must get pad
    // 2 for side 0 and pad 0 for side 1.
    enemy_pad.normal = {0.6, 0.8, 0.0};
    enemy_pad.state = BuildingState::operational();
    SnapshotBuilding base;
    base.kind = BuildingKind::MainBase;
    base.normal = {0.0, 1.0, 0.0};
    base.state = BuildingState::operational();
    base.powered = 1;
    base.enabled = 0;
    base.store = 1.5f;
    base.feed_a = 2.25f;
    SnapshotBuilding pad;
    pad.kind = BuildingKind::LandingPad;
    pad.normal = {0.6, 0.8, 0.0};
    // An unfinished pad prints operational false, yet the hopper above it still gets it as
    // pad_idx.
    pad.state = BuildingState::construction(0.5f);
    pad.powered = 0;
    pad.enabled = 1;
    s.buildings = {enemy_pad, base, pad};

    SnapshotHopper near_pad;
    near_pad.faction = 0;
    near_pad.state = HopperState::AutoFlight;
    near_pad.normal = {0.6, 0.8, 0.0};
    near_pad.heading = {0.0, 0.0, 1.0};
    near_pad.alt_m = 12.5;
    near_pad.fuel_kg = 300.0f;
    near_pad.refuel_kg_s = 1.5f;
    near_pad.passengers = 3;
    near_pad.eta_s = 0.0f;
    near_pad.pitch = 0.25f;
    near_pad.throttle = 1.0f;
    near_pad.speed = 10.0f;
    near_pad.climb = -1.5f;
    // Differs from near_pad in faction alone, so the output for one side must list one of the two
    // and leave the other out.
    SnapshotHopper enemy = near_pad;
    enemy.faction = 1;
    SnapshotHopper far_away;
    far_away.faction = 0;
    far_away.state = HopperState::Parked;
    // At right angles to both pads, so far beyond 100 m, which gives pad_idx null.
    far_away.normal = {0.0, 0.0, 1.0};
    far_away.heading = {1.0, 0.0, 0.0};
    s.hoppers = {near_pad, enemy, far_away};
    return s;
}

// Written by hand from the documented key order and number forms.
constexpr const char* GOLDEN_SIDE0 =
    R"({"tick":1234,"units":3,"alive_player":2,"alive_enemy":1,"alive_own":2,"alive_other":1,"selected":2,)"
    R"("buildings":3,"energy":100,"metal":59.5,"regolith":0.1,"water":7.50,"power_balance":-2.5,"tessarin_built":4,)"
    R"("own_buildings":[)"
    R"({"idx":1,"kind":"MainBase","normal":[0.000000000000,1.000000000000,0.000000000000],"operational":true,)"
    R"("powered":true,"enabled":false,"store":1.50,"store2":0.00,"feed_a":2.25,"feed_b":0.00},)"
    R"({"idx":2,"kind":"LandingPad","normal":[0.600000000000,0.800000000000,0.000000000000],"operational":false,)"
    R"("powered":false,"enabled":true,"store":0.00,"store2":0.00,"feed_a":0.00,"feed_b":0.00}],)"
    R"("hoppers":[)"
    R"({"faction":0,"state":1,"normal":[0.600000000000,0.800000000000,0.000000000000],)"
    R"("heading":[0.000000000000,0.000000000000,1.000000000000],"alt_m":12.50,"fuel_kg":300.00,"refuel_kg_s":1.50,)"
    R"("passengers":3,"eta_s":0.00,"pitch":0.25000,"throttle":1.00000,"speed_mps":10.00,"vspeed_mps":-1.50,"pad_idx":2},)"
    R"({"faction":0,"state":0,"normal":[0.000000000000,0.000000000000,1.000000000000],)"
    R"("heading":[1.000000000000,0.000000000000,0.000000000000],"alt_m":0.00,"fuel_kg":0.00,"refuel_kg_s":0.00,)"
    R"("passengers":0,"eta_s":0.00,"pitch":0.00000,"throttle":0.00000,"speed_mps":0.00,"vspeed_mps":0.00,"pad_idx":null}]})";

// idx and pad_idx are positions in the snapshot's full building list, not in own_buildings: side
// 0's two buildings are numbered 1 and 2, because the side-1 pad holds 0.
constexpr const char* GOLDEN_SIDE1 =
    R"({"tick":1234,"units":3,"alive_player":2,"alive_enemy":1,"alive_own":1,"alive_other":2,"selected":2,)"
    R"("buildings":5,"energy":1,"metal":2,"regolith":3,"water":4.00,"power_balance":5,"tessarin_built":6,)"
    R"("own_buildings":[)"
    R"({"idx":0,"kind":"LandingPad","normal":[0.600000000000,0.800000000000,0.000000000000],"operational":true,)"
    R"("powered":false,"enabled":false,"store":0.00,"store2":0.00,"feed_a":0.00,"feed_b":0.00}],)"
    R"("hoppers":[)"
    R"({"faction":1,"state":1,"normal":[0.600000000000,0.800000000000,0.000000000000],)"
    R"("heading":[0.000000000000,0.000000000000,1.000000000000],"alt_m":12.50,"fuel_kg":300.00,"refuel_kg_s":1.50,)"
    R"("passengers":3,"eta_s":0.00,"pitch":0.25000,"throttle":1.00000,"speed_mps":10.00,"vspeed_mps":-1.50,"pad_idx":0}]})";

}  // namespace

TEST(StateJson, MatchesTheTemplateByteForByte) {
    EXPECT_EQ(bus::state_json(two_side_world(), 3, 0), GOLDEN_SIDE0);
}

TEST(StateJson, SecondSideOfAMatchSwapsOwnAndOtherButNotPlayerAndEnemy) {
    // The buildings key prints the second argument: 5 appears in the text although the snapshot
    // holds three buildings and side 1 owns one.
    EXPECT_EQ(bus::state_json(two_side_world(), 5, 1), GOLDEN_SIDE1);
}

TEST(StateJson, NoOwnBuildingsOrHoppersGivesEmptyArrays) {
    WorldSnapshot s;
    // Water has two fixed decimals, so 0.004 becomes 0.00, while the other resources print a bare
    // 0.
    s.sides[0].resources.water = 0.004f;
    const std::string text = bus::state_json(s, 0, 0);
    EXPECT_EQ(text,
              R"({"tick":0,"units":0,"alive_player":0,"alive_enemy":0,"alive_own":0,"alive_other":0,"selected":0,)"
              R"("buildings":0,"energy":0,"metal":0,"regolith":0,"water":0.00,"power_balance":0,"tessarin_built":0,)"
              R"("own_buildings":[],"hoppers":[]})");
}

TEST(StateJson, PadWithin100MetresOfChordOnly) {
    WorldSnapshot s;
    SnapshotBuilding pad;
    pad.kind = BuildingKind::LandingPad;
    pad.normal = {0.0, 1.0, 0.0};
    s.buildings = {pad};
    const auto at = [](double metres) {
        // A chord on the unit sphere is 2·sin(a/2), hence a = 2·asin(chord/2), with the chord
        // given as metres / R.
        const double a = 2.0 * std::asin(metres / R / 2.0);  // the direction whose chord is `metres`
        return DVec3{std::sin(a), std::cos(a), 0.0};
    };
    EXPECT_EQ(bus::pad_within_100m(s, 0, at(99.9)), 0u);
    EXPECT_EQ(bus::pad_within_100m(s, 0, at(100.1)), std::nullopt);
    // Even at distance 0 side 1 finds nothing: the pad keeps its default faction, which the first
    // check shows to be 0.
    EXPECT_EQ(bus::pad_within_100m(s, 1, at(0.0)), std::nullopt);
}
