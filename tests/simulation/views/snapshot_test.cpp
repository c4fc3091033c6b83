/*
 * Each test builds a small deterministic world, pokes values straight into its unit, building and
 * faction columns, takes a snapshot and compares the view with what was set. The two helpers
 * supply positions measured in metres along the ground and ready-made running buildings. Because
 * columns are written directly, the tests depend on the creation layout: units of side 0 come
 * first, then those of side 1, so with two per side units 0 and 1 face units 2 and 3. A snapshot
 * reflects the world at the moment of the call, so later edits need a new one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include <glm/geometric.hpp>

#include "simulation/simulation.h"
#include "simulation/snapshot.h"
#include "simulation/state_hash.h"

using namespace vesk;

namespace {

// Not of unit length (the squares sum to 0.98), so tests that need a point on the sphere normalise
// it first.
const glm::vec3 SNAPSHOT_SITE{0.3f, 0.5f, 0.8f};

// The point `m` metres from p toward the east of p's tangent basis, along the great circle.
DVec3 snapshot_east_of(const DVec3& p, double m) {
    // m / R turns metres into an angle in radians. A negative m goes west, and m = 0 gives p back,
    // only renormalised.
    const DVec3 e = tangent_basis(p).east;
    return normalize(p * std::cos(m / R) + e * std::sin(m / R));
}

Building snapshot_building(BuildingKind kind, const DVec3& at) {
    Building b = Building::create(kind, at, tangent_basis(at).north, BuildingState::operational());
    // Both flags are set so that a test can switch off exactly one thing and see its effect, as
    // the disabled fuel plant does below.
    b.powered = 1;
    b.enabled = 1;
    return b;
}

}  // namespace

TEST(Snapshot, AboardUnitsShowDeadButCountAlive) {
    // Two per side makes four units. Unit 1 rides and unit 3 is dead, so side 0 still counts 2
    // alive and side 1 counts 1.
    Simulation w = Simulation::create(2, 7, SNAPSHOT_SITE);
    w.units.aboard[1] = 1;
    w.units.state[3] = UNIT_DEAD;
    const uint64_t before = state_hash(w);
    const WorldSnapshot s = w.snapshot();
    EXPECT_EQ(state_hash(w), before);  // building a snapshot changes nothing
    // The view reports the rider as dead while the world's own column stays idle; code that counts
    // survivors must therefore use the alive figures, not the state list.
    EXPECT_EQ(s.state[1], UNIT_DEAD);
    EXPECT_EQ(w.units.state[1], UNIT_IDLE);
    EXPECT_EQ(s.alive, (std::array<uint64_t, 2>{2, 1}));
    EXPECT_EQ(s.enemy_alive, 1u);
    EXPECT_EQ(s.ground_height.size(), 4u);
    EXPECT_EQ(s.normal, w.units.normal);
    EXPECT_EQ(s.terrain, w.terrain);
}

TEST(Snapshot, AnEmptyWorldHasEmptyLists) {
    Simulation w = Simulation::create(0, 7, SNAPSHOT_SITE);
    // Creating with zero per side still places one unit, so the table has to be replaced to get a
    // world with none.
    w.units = UnitColumns{};
    const WorldSnapshot s = w.snapshot();
    EXPECT_TRUE(s.normal.empty());
    EXPECT_TRUE(s.ustatus.empty());
    EXPECT_TRUE(s.fire_pairs.empty());
    EXPECT_TRUE(s.order_lines.empty());
    EXPECT_FALSE(s.focus_unit.has_value());
    EXPECT_EQ(s.alive, (std::array<uint64_t, 2>{0, 0}));
}

TEST(Snapshot, FirePairsAreCappedAt1500) {
    Simulation w = Simulation::create(0, 7, SNAPSHOT_SITE);
    w.units = UnitColumns{};
    const DVec3 p = normalize(DVec3(SNAPSHOT_SITE));
    // 3200 fighters would give more than twice the 1500 pairs allowed, even after the few
    // exclusions below. Flipping the lowest bit pairs 0 with 1, 2 with 3 and so on, and the
    // factions alternate, so the two of a pair are enemies.
    for (int i = 0; i < 3200; i++) {
        UnitRecord r;
        r.normal = p;
        r.state = UNIT_FIGHTING;
        r.faction = static_cast<uint8_t>(i % 2);
        r.shot_target = i ^ 1;  // the neighbour of the other side
        w.units.push(r);
    }
    // Unit 0 now has two candidate targets, 3 by order and 1 by its shot, and the expected pair is
    // {0, 3}.
    w.units.attack_unit[0] = 3;  // the attack order comes before the shot target
    w.units.state[2] = UNIT_IDLE;          // not fighting: no pair
    w.units.shot_target[4] = 10'000;       // beyond the table
    // The limit works out at 14.4 m, so 14.5 m lies just outside it. Every other unit stays at p,
    // at distance zero.
    w.units.normal[6] = snapshot_east_of(p, 14.5);  // beyond 1.2 × 12 m
    const WorldSnapshot s = w.snapshot();
    ASSERT_EQ(s.fire_pairs.size(), 1500u);
    EXPECT_EQ(s.fire_pairs[0], (std::pair<uint32_t, uint32_t>{0, 3}));
    EXPECT_EQ(s.fire_pairs[1], (std::pair<uint32_t, uint32_t>{1, 0}));
    // Being idle only stops unit 2 from shooting; it can still be the target of unit 3. Likewise
    // unit 4, whose own target is out of range of the table, is still hit by 5.
    EXPECT_EQ(s.fire_pairs[2], (std::pair<uint32_t, uint32_t>{3, 2}));
    EXPECT_EQ(s.fire_pairs[3], (std::pair<uint32_t, uint32_t>{5, 4}));
    EXPECT_EQ(s.fire_pairs[4], (std::pair<uint32_t, uint32_t>{8, 9}));  // 6 too far; 7 targets 6, too far
}

TEST(Snapshot, EnemyWaveFigures) {
    struct Case {
        uint64_t tick;
        uint32_t cap;
        float next_wave_s;
    };
    // The countdowns fit 30 ticks a second with waves at tick 4500 and every 7200 ticks after it.
    // At 32400 the next wave is at 33300, so 900 ticks or 30 s remain. On the wave's own tick the
    // figure is 0, not the wait for the following one.
    const Case on[] = {{0, 6, 150.0f}, {4500, 10, 0.0f}, {7200, 14, 150.0f}, {28800, 38, 150.0f}, {32400, 40, 30.0f}};
    Simulation w = Simulation::create(1, 7, SNAPSHOT_SITE);
    w.enemy_ai_on = 1;
    for (const Case& c : on) {
        w.tick = c.tick;
        const WorldSnapshot s = w.snapshot();
        EXPECT_EQ(s.enemy_cap, c.cap) << c.tick;
        EXPECT_FLOAT_EQ(s.next_wave_s, c.next_wave_s) << c.tick;
    }
    w.enemy_ai_on = 0;
    w.tick = 0;
    // With the enemy AI off, -1 stands for "no wave coming", which keeps it distinct from 0, a
    // wave due now.
    const WorldSnapshot off = w.snapshot();
    EXPECT_EQ(off.enemy_cap, 0u);
    EXPECT_EQ(off.next_wave_s, -1.0f);
}

// Production is a fraction for a running producer. It is -1 for a building under construction, one
// that is disabled, and the main base, so a reader must test for the negative value before drawing
// a bar.
TEST(Snapshot, BuildingProductionFractions) {
    Simulation w = Simulation::create(1, 7, SNAPSHOT_SITE);
    const DVec3 p = normalize(DVec3(SNAPSHOT_SITE));
    Building el = snapshot_building(BuildingKind::Electrolyzer, snapshot_east_of(p, 100));
    el.store = 300.0f;
    el.store2 = 450.0f;
    Building pad = snapshot_building(BuildingKind::LandingPad, snapshot_east_of(p, 200));
    pad.store = 7600.0f;
    Building site = snapshot_building(BuildingKind::LandingPad, snapshot_east_of(p, 300));
    site.state = BuildingState::construction(0.5f);
    Building off = snapshot_building(BuildingKind::FuelPlant, snapshot_east_of(p, 400));
    off.store = 100.0f;
    off.enabled = 0;
    Building fab = snapshot_building(BuildingKind::Fabricator, snapshot_east_of(p, 500));
    fab.state = BuildingState::construction(0.2f);
    // This differs on purpose from the 12 in the faction's stock list: the snapshot is expected to
    // show the list's value, not the building's own field.
    fab.feed_a = 1.0f;
    w.buildings = {el, pad, site, off, fab, snapshot_building(BuildingKind::MainBase, snapshot_east_of(p, 600))};
    // The buildings are assigned directly, so the faction's workshop lists must be filled by hand.
    // The entry repeats the fabricator's position, and the stock lists run parallel to it by
    // index.
    w.factions[0].workshops = {fab.normal};
    w.factions[0].workshop_regolith = {12.0f};
    w.factions[0].workshop_metal = {};
    const WorldSnapshot s = w.snapshot();
    ASSERT_EQ(s.buildings.size(), 6u);
    EXPECT_FLOAT_EQ(s.buildings[0].production, 0.75f);
    EXPECT_EQ(s.buildings[1].production, 1.0f);
    EXPECT_EQ(s.buildings[2].production, -1.0f);
    EXPECT_EQ(s.buildings[3].production, -1.0f);
    EXPECT_EQ(s.buildings[4].production, -1.0f);
    // A workshop's stocks show even while it is being built; a missing metal entry reads 0.
    EXPECT_EQ(s.buildings[4].feed_a, 12.0f);
    EXPECT_EQ(s.buildings[4].feed_b, 0.0f);
    EXPECT_EQ(s.buildings[5].production, -1.0f);
}

TEST(Snapshot, GroupLinesAreDashedFrom1000Metres) {
    struct Case {
        double distance_m;
        std::optional<uint32_t> dashes;
    };
    // The two distances straddle the threshold. The expected count fits one dash per 5 m, rounded
    // up: 1001 / 5 = 200.2 gives 201.
    for (const Case c : {Case{999.0, std::nullopt}, Case{1001.0, 201u}}) {
        Simulation w = Simulation::create(3, 7, SNAPSHOT_SITE);
        const DVec3 at = w.units.normal[0];
        const DVec3 target = snapshot_east_of(at, c.distance_m);
        // All three units stand on one spot with the same group and target, so they share a single
        // line that starts where they stand.
        for (size_t i = 0; i < 3; i++) {
            w.units.normal[i] = at;
            w.units.has_move[i] = 1;
            w.units.group[i] = 4;
            w.units.group_target[i] = target;
        }
        const WorldSnapshot s = w.snapshot();
        ASSERT_EQ(s.order_lines.size(), 1u);
        const OrderLine& line = s.order_lines[0];
        ASSERT_EQ(line.points.size(), 2u);
        // The start is compared with a tolerance because it is worked out from the members,
        // whereas the target is passed through and must match exactly.
        EXPECT_NEAR(ground_distance_m(line.points[0], at), 0.0, 1e-6);
        EXPECT_EQ(line.points[1], target);
        EXPECT_EQ(line.anchor, target);
        EXPECT_EQ(line.faction, 0);
        EXPECT_EQ(line.dashes, c.dashes) << c.distance_m;
    }
}

TEST(Snapshot, GroupLineFollowsThePathPastTheProgress) {
    Simulation w = Simulation::create(1, 7, SNAPSHOT_SITE);
    const DVec3 a = w.units.normal[0];
    const std::vector<DVec3> path = {a, snapshot_east_of(a, 100), snapshot_east_of(a, 200), snapshot_east_of(a, 300)};
    w.units.has_move[0] = 1;
    w.units.group[0] = 9;
    w.units.group_target[0] = path.back();
    w.group_paths[9] = path;
    // Progress is kept as an angle, like other lengths on the unit sphere, hence the division by
    // R.
    w.group_progress[9] = 150.0 / R;
    WorldSnapshot s = w.snapshot();
    ASSERT_EQ(s.order_lines.size(), 1u);
    // At 150 m the points at 0 and 100 m are behind the group, so the line holds the current
    // point, then those at 200 and 300 m.
    ASSERT_EQ(s.order_lines[0].points.size(), 3u);
    EXPECT_NEAR(ground_distance_m(s.order_lines[0].points[0], a), 150.0, 1e-6);
    EXPECT_EQ(s.order_lines[0].points[1], path[2]);
    EXPECT_FALSE(s.order_lines[0].dashes.has_value());
    // Progress beyond the last point: the current point and the target.
    w.group_progress[9] = 400.0 / R;
    s = w.snapshot();
    // The line never shrinks below two points, so code that draws it can rely on a start and an
    // end even after the path is used up.
    ASSERT_EQ(s.order_lines[0].points.size(), 2u);
    EXPECT_EQ(s.order_lines[0].points[1], path.back());
}

// A walking group's line is under way with its remaining length at 5 m/s, rounded up.
TEST(Snapshot, GroupLinesCarryTheTimeLeftAtWalkingSpeed) {
    Simulation w = Simulation::create(1, 7, SNAPSHOT_SITE);
    const DVec3 a = w.units.normal[0];
    const std::vector<DVec3> path = {a, snapshot_east_of(a, 100), snapshot_east_of(a, 200), snapshot_east_of(a, 300)};
    w.units.has_move[0] = 1;
    w.units.group[0] = 9;
    w.units.group_target[0] = path.back();
    w.group_paths[9] = path;
    struct Case {
        double progress_m;
        uint32_t remaining_s;
    };
    // The path is 300 m long: 299 m left take 59.8 s and show as 60, 148 m take 29.6 s and show as
    // 30, and 2.5 m take half a second and show as 1.
    for (const Case c : {Case{1.0, 60}, Case{152.0, 30}, Case{297.5, 1}}) {
        w.group_progress[9] = c.progress_m / R;
        const WorldSnapshot s = w.snapshot();
        ASSERT_EQ(s.order_lines.size(), 1u);
        EXPECT_EQ(s.order_lines[0].status, 1u);
        EXPECT_EQ(s.order_lines[0].remaining_s, c.remaining_s) << c.progress_m;
    }
    // Without a path the group walks straight from its centre.
    w.group_paths.clear();
    // The stale progress entry for group 9 is still there but no longer counts: the full 52 m at 5
    // m/s take 10.4 s, shown as 11.
    w.units.group_target[0] = snapshot_east_of(a, 52.0);
    const WorldSnapshot s = w.snapshot();
    ASSERT_EQ(s.order_lines.size(), 1u);
    EXPECT_EQ(s.order_lines[0].status, 1u);
    EXPECT_EQ(s.order_lines[0].remaining_s, 11u);
}

TEST(Snapshot, GatherLinesEndOnTheDepositRim) {
    Simulation w = Simulation::create(2, 7, SNAPSHOT_SITE);
    const DVec3 centre = snapshot_east_of(w.units.normal[0], 0.0);
    Deposit d;
    d.normal = centre;
    d.radius_m = 20.0;
    w.deposits = {d};
    // Two gatherers sent by hand to the same deposit from the same spot produce one line, not two.
    for (size_t i = 0; i < 2; i++) {
        w.units.gather_deposit[i] = 0;
        w.units.gather_manual[i] = 1;
        w.units.normal[i] = snapshot_east_of(centre, 60.0);
    }
    w.units.gather_deposit[2] = 5;  // a deposit that does not exist
    w.units.gather_manual[2] = 1;
    WorldSnapshot s = w.snapshot();
    ASSERT_EQ(s.order_lines.size(), 1u);
    EXPECT_EQ(s.order_lines[0].anchor, centre);
    // The line stops at the 20 m rim while its anchor remains the deposit's centre.
    EXPECT_NEAR(ground_distance_m(s.order_lines[0].points[1], centre), 20.0, 1e-3);
    EXPECT_FALSE(s.order_lines[0].dashes.has_value());
    EXPECT_EQ(s.order_lines[0].status, 0u);  // gatherers are not a walking group
    // The third unit is counted although its deposit index is beyond the list; the bad index only
    // costs it its line.
    EXPECT_EQ(s.gatherer_count, 3u);
    // Inside the radius: no line.
    w.units.normal[0] = snapshot_east_of(centre, 10.0);
    w.units.normal[1] = snapshot_east_of(centre, 10.0);
    s = w.snapshot();
    EXPECT_TRUE(s.order_lines.empty());
}

TEST(Snapshot, FocusSitesAndMarks) {
    // Units 0 to 2 belong to side 0 and 3 to 5 to side 1. The focus skips dead unit 0 and takes
    // unit 2, but the selected count still includes the dead unit and unit 4 of the other side.
    Simulation w = Simulation::create(3, 7, SNAPSHOT_SITE);
    w.units.selected[0] = 1;
    w.units.state[0] = UNIT_DEAD;
    w.units.selected[2] = 1;
    w.units.move_target[2] = snapshot_east_of(w.units.normal[2], 50.0);
    w.units.selected[4] = 1;
    // The flag needs an existing site that is ready: unit 1 points at site 0 and gets 1, while
    // unit 2 points past the two entries and gets 0.
    w.factions[0].build_site_ready = {1, 0};
    w.units.build_site[1] = 0;
    w.units.build_site[2] = 2;  // beyond the list
    w.units.load[1] = 5.0f;
    w.units.load_kind[1] = 4;
    w.units.load[2] = 0.001f;
    w.units.load_kind[2] = 1;
    const WorldSnapshot s = w.snapshot();
    ASSERT_TRUE(s.focus_unit.has_value());
    EXPECT_EQ(s.focus_unit->index, 2u);
    EXPECT_NEAR(s.focus_unit->distance_m, 50.0f, 1e-3f);
    EXPECT_EQ(s.selected_count, 3u);
    EXPECT_EQ(s.unit_site_flags[1], 1);
    EXPECT_EQ(s.unit_site_flags[2], 0);
    EXPECT_EQ(s.load_marks[1], 3);
    EXPECT_EQ(s.load_marks[2], 0);
}

TEST(Snapshot, BuildingsCarryTheirPortActivity) {
    Simulation w = Simulation::create(2, 7, SNAPSHOT_SITE);
    const DVec3 p = w.home_sites[0];
    // Buildings must go through add_building here, because the test relies on the workshop entry
    // and the ports that come with it; filling the list directly would not be enough.
    w.add_building(snapshot_building(BuildingKind::MainBase, snapshot_east_of(p, 60.0)));
    w.add_building(snapshot_building(BuildingKind::Fabricator, snapshot_east_of(p, -60.0)));
    ASSERT_FALSE(w.factions[0].workshops.empty());
    const size_t q = w.port_ranges.faction[0].colony_end;  // the workshop's load port
    ASSERT_TRUE(w.valid_port(static_cast<int64_t>(q)));
    w.units.endpoint[0] = static_cast<int32_t>(q);
    w.units.service[0] = 16;
    // Taken from the same unchanged world as the snapshot, so the copied port fields can be
    // compared building by building with the source.
    const std::vector<PortActivity> want = w.port_activity();
    const WorldSnapshot s = w.snapshot();
    ASSERT_EQ(s.buildings.size(), 2u);
    EXPECT_EQ(s.buildings[1].port_load_active, 1);
    EXPECT_EQ(s.buildings[1].load_lanes, 1);
    for (size_t b = 0; b < 2; b++) {
        const SnapshotBuilding& got = s.buildings[b];
        EXPECT_EQ((PortActivity{got.port_load_active, got.port_unload_active, got.port_load_transfer_active,
                                got.port_unload_transfer_active, got.load_lanes, got.unload_lanes}),
                  want[b])
            << b;
    }
    // Unit 0 holds port q, yet its busy mark is expected only if that port has a positive inset.
    EXPECT_EQ(s.port_busy[0], w.ports[q].inset > 0.0 ? 1 : 0);
}

// The card's unit of a selection kept outside the world (a network match's) is chosen as the
// world's own: the first in unit order that is neither dead nor aboard a hopper.
TEST(Snapshot, CardUnitIsTheFirstSelectedUnitNeitherDeadNorAboard) {
    Simulation w = Simulation::create(3, 7, SNAPSHOT_SITE);
    ASSERT_GE(w.units.size(), 6u);
    w.units.state[1] = UNIT_DEAD;
    w.units.aboard[2] = 1;
    w.units.group[4] = 9;
    w.units.gather_deposit[4] = 3;
    w.units.workshop_shift[4] = -1;
    w.units.build_site[4] = 0;
    w.units.move_target[4] = snapshot_east_of(w.units.normal[4], 40.0);
    // The ids may be empty, out of order, repeated or past the table. {5, 4, 1, 2, 99} gives 4,
    // since 1 is dead, 2 is aboard, 99 does not exist and 4 precedes 5 in unit order.
    const struct {
        std::vector<uint32_t> ids;
        std::optional<uint32_t> card;
    } cases[] = {{{}, std::nullopt},        {{99}, std::nullopt},  {{1, 2}, std::nullopt},
                 {{5, 4, 1, 2, 99}, 4u},    {{2, 3, 5, 3}, 3u},    {{0}, 0u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.ids));
        const std::optional<FocusUnit> f = w.focus_unit_among(c.ids);
        EXPECT_EQ(f ? std::optional<uint32_t>(f->index) : std::nullopt, c.card);
    }
    const std::vector<uint32_t> four = {4};
    const std::optional<FocusUnit> f = w.focus_unit_among(four);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->state, w.units.state[4]);
    EXPECT_EQ(f->group, 9u);
    EXPECT_EQ(f->gather_deposit, 3);
    EXPECT_EQ(f->workshop_shift, -1);
    EXPECT_EQ(f->build_site, 0);
    EXPECT_NEAR(f->distance_m, 40.0f, 1e-3f);

    // The world's own selection the same way: a selected rider is passed over.
    w.units.selected[2] = 1;
    w.units.selected[4] = 1;
    const WorldSnapshot s = w.snapshot();
    // Both ways of choosing must yield the same record in every compared field, not just the same
    // index. The rider still adds to the selected count.
    EXPECT_EQ(s.focus_unit, f);
    EXPECT_EQ(s.selected_count, 2u);
}
