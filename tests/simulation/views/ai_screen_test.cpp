/*
 * Checks the world view built for one side's AI camera: what is listed at which distance, what is
 * hidden, and how derived figures are worked out. Most tests start from an emptied world with
 * motionless cameras, place objects at metre offsets from one focus point, and call ai_screen
 * directly. That call also updates simulation state, since it fills the deposit and buildability
 * caches, so repeated looks can give different answers. The last two tests run real steps instead,
 * to show that side 1's commander thinks on such a view and that its commands reach the
 * simulation.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "simulation/ai_screen.h"
#include "simulation/simulation.h"
#include "simulation/snapshot.h"

using namespace vesk;

namespace {

const DVec3 FOCUS = normalize(DVec3(0.2, 0.5, 0.8));

DVec3 ai_screen_at(double east_m, double north_m, const DVec3& centre = FOCUS) {
    // The offsets are metres along the ground; dividing by R turns them into the angles
    // offset_on_sphere takes.
    const TangentBasis b = tangent_basis(centre);
    return offset_on_sphere(centre, b.east, b.north, east_m / R, north_m / R);
}

// A world with nothing in it but its terrain, the side-0 camera over FOCUS.
Simulation ai_screen_empty_world(double altitude_m) {
    Simulation sim = Simulation::create(0, 42, glm::vec3(FOCUS));
    // Asking for zero units per side is not relied on to leave the world bare: units, buildings,
    // hoppers and ports are emptied explicitly.
    sim.units = UnitColumns{};
    sim.buildings.clear();
    sim.building_damage.clear();
    sim.hoppers.clear();
    sim.ports.clear();
    // Both sides' cameras get the same place, and target equals focus, so neither has anywhere to
    // pan.
    for (AiLookCamera& c : sim.ai_cameras) {
        c.focus = FOCUS;
        c.target = FOCUS;
        c.altitude_m = altitude_m;
        c.target_altitude_m = altitude_m;
    }
    return sim;
}

void ai_screen_add_unit(Simulation& sim, const DVec3& p, uint8_t faction) {
    UnitRecord r;
    r.normal = p;
    r.faction = faction;
    sim.units.push(r);
}

Building ai_screen_building(BuildingKind kind, const DVec3& p, uint8_t faction) {
    // Buildings start finished; tests that need a construction site overwrite the state
    // afterwards.
    Building b = Building::create(kind, p, DVec3(0, 0, 1), BuildingState::operational());
    b.faction = faction;
    return b;
}

// The altitude whose camera radius is r (the radius grows with the altitude).
double altitude_for_radius(double r) {
    // Bisection that keeps the radius at lo below r and at hi not below it, so r must lie within
    // the radii of these two altitudes. 200 halvings are more than a double can resolve, so the
    // ends meet.
    double lo = 15.0, hi = 2.0e5;
    for (int i = 0; i < 200; i++) {
        const double mid = 0.5 * (lo + hi);
        (simulation::ai_camera_radius_m(mid) < r ? lo : hi) = mid;
    }
    // The upper end is returned because its radius is at least r, which keeps objects placed just
    // inside r in view.
    return hi;
}

}  // namespace

TEST(AiScreen, CameraRadiusFromAltitude) {
    EXPECT_DOUBLE_EQ(simulation::ai_camera_radius_m(10.0), 25.0);  // treated as 15 m, then the 25 m floor
    // The radius is the tangent of half the view angle times the altitude: 0.2309 * 600 m is about
    // 138.5 m, a figure many later tests build on.
    EXPECT_NEAR(simulation::ai_camera_radius_m(600.0), std::tan(13.0 * std::numbers::pi / 180.0) * 600.0, 1e-9);
    EXPECT_NEAR(simulation::ai_camera_radius_m(600.0), 138.5, 0.05);
    EXPECT_NEAR(simulation::ai_camera_radius_m(50000.0), 23315.0, 1.0);  // 50° from 50 km on
    EXPECT_NEAR(simulation::ai_camera_radius_m(80000.0), std::tan(25.0 * std::numbers::pi / 180.0) * 80000.0, 1e-6);
    // Ground distance to the horizon, as an arc. The same value is expected at 1e9 m, so the
    // altitude stops counting beyond 2.4e7 m.
    const double horizon = std::acos(R / (2.4e7 + R)) * R;
    EXPECT_DOUBLE_EQ(simulation::ai_camera_radius_m(2.4e7), horizon);
    EXPECT_DOUBLE_EQ(simulation::ai_camera_radius_m(1e9), horizon);

    Simulation sim = ai_screen_empty_world(600.0);
    sim.ai_cameras[0].settled_since_tick = 77;
    const AiWorldView v = sim.ai_screen(0);
    EXPECT_NEAR(v.camera.radius_m, 138.5, 0.05);
    EXPECT_EQ(v.camera.settled_since_tick, std::optional<uint64_t>(77));
    EXPECT_EQ(v.camera.altitude_m, 600.0);
}

TEST(AiScreen, CirclesOfUnitsBuildingsAndDeposits) {
    // A 20 km camera is wider than the 8 km circle for units and the 12 km circle for deposits, so
    // those limits decide here, while buildings are seen out to the camera radius itself.
    Simulation sim = ai_screen_empty_world(altitude_for_radius(20000.0));
    ai_screen_add_unit(sim, ai_screen_at(7900, 0), 0);   // 0: own, seen
    ai_screen_add_unit(sim, ai_screen_at(0, 8100), 0);   // 1: own, beyond 8 km
    ai_screen_add_unit(sim, ai_screen_at(7900, 0), 1);   // 2: enemy, seen
    ai_screen_add_unit(sim, ai_screen_at(-8100, 0), 1);  // 3: enemy, beyond 8 km: not listed
    sim.units.state[0] = UNIT_IDLE;
    sim.units.has_move[0] = 0;
    sim.buildings.push_back(ai_screen_building(BuildingKind::Reactor, ai_screen_at(19900, 0), 1));
    sim.buildings.push_back(ai_screen_building(BuildingKind::Reactor, ai_screen_at(0, -20100), 0));
    // Damage is held in a separate array with one entry per building, so it has to be resized
    // whenever the tests replace the buildings.
    sim.building_damage.assign(2, 0.0f);

    const AiWorldView v = sim.ai_screen(0);
    EXPECT_NEAR(v.camera.radius_m, 20000.0, 1e-3);
    ASSERT_EQ(v.units.size(), 2u);
    EXPECT_EQ(v.units[0].id, 0u);
    EXPECT_EQ(v.units[0].role, UnitActivity::Free);
    EXPECT_EQ(v.units[1].id, 2u);
    EXPECT_EQ(v.units[1].faction, 1);
    ASSERT_EQ(v.own_far.size(), 1u);
    EXPECT_EQ(v.own_far[0].id, 1u);
    EXPECT_EQ(v.own_far[0].role, UnitActivity::Moving);  // has_move
    ASSERT_EQ(v.buildings.size(), 1u);
    EXPECT_EQ(v.buildings[0].index, 0u);
    // Own units count whether near or far: units 0 and 1. The two enemies are left out.
    EXPECT_EQ(v.tessarin_alive, 2u);

    ASSERT_FALSE(v.deposits.empty());
    double farthest = 0.0;
    for (const AiVisibleDeposit& d : v.deposits) farthest = std::max(farthest, ground_distance_m(d.normal, FOCUS));
    EXPECT_LE(farthest, 12000.0);
    // Shows that deposits are found close to the 12 km limit, so the check above can't pass merely
    // because the list stops short.
    EXPECT_GT(farthest, 10000.0);
}

TEST(AiScreen, OwnFarHoldsAtMost512AndRidersAreHidden) {
    Simulation sim = ai_screen_empty_world(600.0);
    // From 1000 m outwards these 600 units are beyond the 138.5 m radius, so they compete for the
    // far list, which fills in index order and stops at id 511.
    for (int i = 0; i < 600; i++) ai_screen_add_unit(sim, ai_screen_at(1000.0 + i, 0), 1);
    ai_screen_add_unit(sim, ai_screen_at(5, 0), 1);      // 600: aboard a hopper, in view
    ai_screen_add_unit(sim, ai_screen_at(3000, 0), 1);   // 601: aboard, far
    ai_screen_add_unit(sim, ai_screen_at(10, 0), 1);     // 602: dead
    sim.units.aboard[600] = 1;
    sim.units.aboard[601] = 1;
    sim.units.state[602] = UNIT_DEAD;
    const AiWorldView v = sim.ai_screen(1);
    EXPECT_EQ(v.faction, 1);
    // The rider at 5 m and the dead unit at 10 m are both inside the radius, so only their
    // condition keeps them out.
    EXPECT_TRUE(v.units.empty());
    ASSERT_EQ(v.own_far.size(), 512u);
    EXPECT_EQ(v.own_far.front().id, 0u);
    EXPECT_EQ(v.own_far.back().id, 511u);
    EXPECT_EQ(v.tessarin_alive, 602u);  // riders still count as alive, the dead do not
}

TEST(AiScreen, BuildingRecordAndStoreFraction) {
    Simulation sim = ai_screen_empty_world(600.0);
    Building base = ai_screen_building(BuildingKind::MainBase, ai_screen_at(10, 0), 0);
    base.store = 115.0f;
    base.queue = 2;
    Building reactor = ai_screen_building(BuildingKind::Reactor, ai_screen_at(-10, 0), 1);
    reactor.powered = 0;
    reactor.queue = 5;
    Building warehouse = ai_screen_building(BuildingKind::Warehouse, ai_screen_at(0, 30), 0);
    warehouse.store = 2000.0f;
    warehouse.state = BuildingState::construction(0.25f);
    sim.buildings = {base, reactor, warehouse};
    sim.building_damage.assign(3, 0.0f);
    sim.factions[0].factory_queue = 3;
    sim.factions[0].spawn_count = 9;
    sim.factions[0].warehouse_capacity = 1000.0f;
    sim.factions[0].e_produce = 50.0f;
    sim.factions[0].e_consume = 20.0f;
    sim.war = 1;
    sim.placement_refusals[0] = PlacementRefusal{900, "НЕ ХВАТАЕТ РЕСУРСОВ"};

    const AiWorldView v = sim.ai_screen(0);
    ASSERT_EQ(v.buildings.size(), 3u);
    // A store of 115 reads as half full, which puts the main base's capacity at 230.
    EXPECT_FLOAT_EQ(v.buildings[0].store_frac, 0.5f);
    // A building without a store fraction reports -1, so it can't be mistaken for an empty store
    // at 0.
    EXPECT_FLOAT_EQ(v.buildings[1].store_frac, -1.0f);
    EXPECT_FLOAT_EQ(v.buildings[2].store_frac, 1.0f);  // clamped
    EXPECT_FALSE(v.buildings[1].powered);
    EXPECT_EQ(v.buildings[1].faction, 1);
    EXPECT_EQ(v.buildings[2].state, BuildingState::construction(0.25f));
    EXPECT_EQ(v.buildings[0].max_health, spec(BuildingKind::MainBase).max_hp);
    EXPECT_EQ(v.spawn_queue, 5u);  // side queue 3 + own building queues 2 + 0
    EXPECT_EQ(v.tessarin_built, 9u);
    // The warehouse capacity of 1000 is added to a base allowance of 230.
    EXPECT_FLOAT_EQ(v.regolith_capacity, 1230.0f);
    EXPECT_FLOAT_EQ(v.power_balance, 30.0f);
    EXPECT_TRUE(v.war_mode);
    ASSERT_TRUE(v.build_deny.has_value());
    EXPECT_EQ(v.build_deny->tick, 900u);
    EXPECT_EQ(v.build_deny->text, "НЕ ХВАТАЕТ РЕСУРСОВ");
    EXPECT_EQ(sim.ai_screen(1).spawn_queue, 5u);  // side 1: its building's queue of 5
}

TEST(AiScreen, DepositsRegrowAndAreScoredTwelveAtATimeNearestFirst) {
    Simulation sim = ai_screen_empty_world(altitude_for_radius(3000.0));
    const AiWorldView first = sim.ai_screen(0);
    ASSERT_GT(first.deposits.size(), 12u);
    // One look scores at most twelve new cells, which spreads the cost over several looks.
    EXPECT_EQ(sim.buildability_cache.size(), 12u);
    // The scored cells are the twelve nearest to the focus.
    std::vector<std::pair<double, Cell>> by_distance;
    for (const AiVisibleDeposit& d : first.deposits) {
        // Squared straight-line distance is enough for ranking: it grows with ground distance and
        // needs no square root.
        by_distance.emplace_back(glm::dot(d.normal - FOCUS, d.normal - FOCUS), d.cell);
        if (!sim.buildability_cache.contains(d.cell)) {
            // Until its cell has been scored, a deposit is reported as not buildable, so false may
            // only mean "not known yet".
            EXPECT_FALSE(d.buildable);
        }
    }
    std::sort(by_distance.begin(), by_distance.end());
    for (size_t k = 0; k < 12; k++) EXPECT_TRUE(sim.buildability_cache.contains(by_distance[k].second));

    // A held camera reuses its deposits; repeated looks score every cell in the end.
    for (size_t k = 0; k < first.deposits.size() / 12 + 1; k++) sim.ai_screen(0);
    for (const AiVisibleDeposit& d : first.deposits) EXPECT_TRUE(sim.buildability_cache.contains(d.cell));
    bool some_buildable = false;
    for (const AiVisibleDeposit& d : sim.ai_screen(0).deposits) some_buildable |= d.buildable;
    EXPECT_TRUE(some_buildable);  // flat ground

    // Regrowth: depleted to 0 at tick 1000, 0.8 per second since.
    const AiVisibleDeposit probe = first.deposits.front();
    // The regrowth check below expects 8, which a smaller deposit would cut off at its maximum.
    ASSERT_GE(probe.max, 8.0f);
    sim.depleted_cells[probe.cell] = DepletedCell{0.0f, 1000};
    // Moves the simulation clock without stepping, then looks again. The -1 means the deposit was
    // not listed, which no expected amount matches.
    const auto amount_at = [&](uint64_t tick) {
        sim.tick = tick;
        for (const AiVisibleDeposit& d : sim.ai_screen(0).deposits) {
            if (d.cell == probe.cell) return d.amount;
        }
        return -1.0f;
    };
    // 300 ticks at 30 per second are 10 s, and 10 * 0.8 gives 8.
    EXPECT_NEAR(amount_at(1300), 8.0f, 1e-4f);
    EXPECT_FLOAT_EQ(amount_at(900), 0.0f);  // before the record: no negative time
    // Regrowth stops at the deposit's maximum, however long ago it was emptied.
    EXPECT_FLOAT_EQ(amount_at(100000000), probe.max);
}

TEST(AiScreen, DepositCacheFollowsTheCamera) {
    Simulation sim = ai_screen_empty_world(600.0);
    sim.ai_screen(0);
    ASSERT_TRUE(sim.ai_deposit_caches[0].deposits.has_value());
    EXPECT_NEAR(sim.ai_deposit_caches[0].radius_m, 138.5, 0.05);
    // The caches are kept per side: a look by side 0 leaves side 1's empty.
    EXPECT_FALSE(sim.ai_deposit_caches[1].deposits.has_value());
    // A small move keeps the cached centre; a move beyond 5% of the radius replaces it.
    sim.ai_cameras[0].focus = ai_screen_at(5, 0);
    sim.ai_screen(0);
    EXPECT_EQ(sim.ai_deposit_caches[0].focus, FOCUS);
    // 5% of 138.5 m is about 6.9 m. This focus is only 3 m from the previous one but 8 m from the
    // cached centre, so the shift must be measured from the centre; otherwise slow panning would
    // never refresh the cache.
    sim.ai_cameras[0].focus = ai_screen_at(8, 0);
    sim.ai_screen(0);
    EXPECT_EQ(sim.ai_deposit_caches[0].focus, ai_screen_at(8, 0));
}

TEST(AiScreen, HoppersAndTheirPads) {
    Simulation sim = ai_screen_empty_world(600.0);
    // Own hoppers are listed at any distance tried here, even 50 km, while the enemy one 5 km away
    // is left out.
    Hopper own = Hopper::on_pad(ai_screen_at(50000, 0), DVec3(0, 0, 1), 0);
    own.flight_duration_s = 10.0;
    own.flight_elapsed_s = 4.0;
    own.passengers = {1, 2, 3};
    Hopper enemy_far = Hopper::on_pad(ai_screen_at(0, 5000), DVec3(0, 0, 1), 1);
    Hopper enemy_near = Hopper::on_pad(ai_screen_at(20, 0), DVec3(0, 0, 1), 1);
    sim.hoppers = {own, enemy_far, enemy_near};
    Building pad_building = ai_screen_building(BuildingKind::LandingPad, ai_screen_at(50090, 0), 0);  // 90 m from the own hopper
    Building pad_unfinished = ai_screen_building(BuildingKind::LandingPad, ai_screen_at(50010, 0), 0);
    pad_unfinished.state = BuildingState::construction(0.5f);
    Building pad_enemy = ai_screen_building(BuildingKind::LandingPad, ai_screen_at(20, 0), 0);  // other side than the near hopper
    Building pad_far = ai_screen_building(BuildingKind::LandingPad, ai_screen_at(130, 0), 1);   // 110 m from the near hopper
    // pad_idx is a position in this array, so the order matters: the finished pad sits at 2,
    // behind an unfinished one that is nearer to the own hopper but must be skipped.
    sim.buildings = {pad_unfinished, pad_enemy, pad_building, pad_far};
    sim.building_damage.assign(4, 0.0f);

    const AiWorldView v = sim.ai_screen(0);
    ASSERT_EQ(v.hoppers.size(), 2u);
    EXPECT_EQ(v.hoppers[0].faction, 0);
    EXPECT_EQ(v.hoppers[0].pad_idx, std::optional<uint64_t>(2));
    EXPECT_EQ(v.hoppers[0].passengers, 3u);
    // Time left in flight: 10 s in total less 4 s flown.
    EXPECT_FLOAT_EQ(v.hoppers[0].eta_s, 6.0f);
    EXPECT_EQ(v.hoppers[1].faction, 1);
    // The pad right under this hopper belongs to the other side, and its own side's pad is 110 m
    // off. With 90 m accepted above, the reach lies between the two.
    EXPECT_FALSE(v.hoppers[1].pad_idx.has_value());
}

TEST(AiScreen, DebugTextNamesEveryField) {
    // The fields are filled by position, so reordering the struct's members changes what these
    // values mean.
    const AiVisibleUnit u{3, 1, DVec3(0, 1, 0), DVec3(0, 0, 1), 1, 50.5f, UnitActivity::Moving};
    EXPECT_EQ(debug_text(u),
              "AiVisibleUnit { id: 3, faction: 1, normal: [0, 1, 0], heading: [0, 0, 1], state: 1, health: 50.5, "
              "role: Moving }");
    const AiVisibleDeposit d{{-2, 7}, DVec3(1, 0, 0), 12.5, DepositKind::Ore, 80.0f, 100.0f, true};
    EXPECT_EQ(debug_text(d),
              "AiVisibleDeposit { cell: (-2, 7), normal: [1, 0, 0], radius_m: 12.5, kind: Ore, amount: 80, max: 100, "
              "buildable: true }");
    AiWorldView v;
    v.tick = 5;
    v.build_deny = BuildDeny{4, "X"};
    const std::string text = debug_text(v);
    // rfind with start position 0 can match only at the beginning, so this is a prefix test.
    EXPECT_EQ(text.rfind("AiWorldView { tick: 5, faction: 0, camera: AiCameraView { focus: [0, 1, 0]", 0), 0u);
    EXPECT_NE(text.find("resources: Resources { metal: 0, regolith: 0, energy: 0, water: 0 }"), std::string::npos);
    EXPECT_NE(text.find("build_deny: Some((4, \"X\")), units: [], own_far: [], buildings: [], deposits: [], "
                        "hoppers: [] }"),
              std::string::npos);
}

TEST(AiScreenInTheStep, SideOneThinksOnItsOwnViewEveryEightToTwelveTicks) {
    Simulation sim = Simulation::create(3, 7, glm::vec3(FOCUS));
    sim.spawn_enemy_side(FOCUS);
    ASSERT_TRUE(sim.ai_commanders[1].has_value());
    // A rider of side 1: hidden from the view, alive in the count.
    UnitRecord rider;
    // Placed at the centre of side 1's view, where it would surely be listed if it were not
    // aboard.
    rider.normal = sim.ai_cameras[1].focus;
    rider.faction = 1;
    rider.aboard = 1;
    sim.units.push(rider);
    // View ids are unit indices, and the rider was pushed last.
    const uint32_t rider_id = static_cast<uint32_t>(sim.units.size() - 1);
    // Counted before stepping and compared with the last view, so the test relies on side 1's live
    // count being the same when that view is made.
    uint32_t side1_alive = 0;
    for (size_t i = 0; i < sim.units.size(); i++) side1_alive += (sim.units.faction[i] == 1 && sim.units.live(i)) ? 1 : 0;

    std::vector<uint64_t> thinks;
    for (int s = 0; s < 200; s++) {
        // Read before the step, which advances the tick. A view stamped with this value was made
        // during this very step, and that marks a think.
        const uint64_t t = sim.tick;
        sim.step(1.0f / 30.0f);
        if (sim.ai_views[1] && sim.ai_views[1]->tick == t && (thinks.empty() || thinks.back() != t)) thinks.push_back(t);
    }
    // Even at the longest gap of 12 ticks, 200 steps hold 17 thinks (0, 12, up to 192), so 15
    // leaves some slack.
    ASSERT_GE(thinks.size(), 15u);
    EXPECT_EQ(thinks.front(), 0u);  // a new commander thinks at the first visit
    for (size_t i = 1; i < thinks.size(); i++) {
        EXPECT_GE(thinks[i] - thinks[i - 1], 8u);
        EXPECT_LE(thinks[i] - thinks[i - 1], 12u);
    }
    const AiWorldView& view = *sim.ai_views[1];
    EXPECT_EQ(view.faction, 1);
    EXPECT_EQ(view.tessarin_alive, side1_alive);
    for (const AiVisibleUnit& u : view.units) EXPECT_NE(u.id, rider_id);
    for (const AiVisibleUnit& u : view.own_far) EXPECT_NE(u.id, rider_id);
    // The snapshot must carry an equal view, so its readers see what the commander last saw.
    EXPECT_EQ(sim.snapshot().ai_views[1], sim.ai_views[1]);
}

TEST(AiScreenInTheStep, SideOneCommandsApplyWithItsAiOrigin) {
    Simulation sim = Simulation::create(3, 7, glm::vec3(FOCUS));
    sim.spawn_enemy_side(FOCUS);
    ASSERT_TRUE(sim.ai_commanders[1].has_value());
    // A flight waiting for its party at a pad out of view: the first think looks at the pad.
    const DVec3 pad = ai_screen_at(6000, 0, sim.ai_cameras[1].focus);
    // Unit 1 is the whole party and the flight is still at the ToPad stage. The pad is 6 km from
    // the camera's focus, so the commander has to move its camera first.
    sim.ai_commanders[1]->hopper_flight = AiHopperFlight{{1}, pad, pad, pad, 0, 0, false, FlightStage::ToPad};
    log::Target& lg = log::target("vesk::simulation");
    const log::Level level = lg.level();
    // Lowered to trace so that the line about the applied command can be captured; the old level
    // is saved first.
    lg.set_level(log::Level::trace);
    log::Capture capture;
    sim.step(1.0f / 30.0f);
    // Put back straight after the step, so later tests don't run with trace logging.
    lg.set_level(level);
    // The target is checked rather than the focus, because the camera pans towards it over many
    // steps.
    EXPECT_LT(ground_distance_m(sim.ai_cameras[1].target, pad), 1e-6);
    EXPECT_EQ(sim.ai_cameras[1].target_altitude_m, 1300.0);
    // The look command also marks the side as one that steers its own camera.
    EXPECT_EQ(sim.ai_look_commanded[1], 1);
    EXPECT_TRUE(capture.contains("sim.apply от Ai { id: 1 }: AiCameraLook { faction: 1"));
    EXPECT_EQ(sim.ai_commanders[1]->branch, "рейс");
}
