/*
 * Checks the unit table and the simulation calls that work on it: spawning, clearing a task,
 * delivering a load, naming a unit's activity and walking along a path. Most tests start from the
 * same small world, change columns at one unit index, make a call and read the columns back.
 * Spawning also advances the world's random state, so the exact number of draws is part of what is
 * checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "world/rng.h"
#include "simulation/simulation.h"
#include "world/units.h"

using namespace vesk;

namespace {

// The world starts with no buildings but with one unit at index 0, so the first unit a test spawns
// has index 1.
Simulation units_empty_world() {
    Simulation sim = Simulation::create(0, 11, glm::vec3(0.0f, 0.0f, 1.0f));
    return sim;
}

}  // namespace

TEST(UnitTable, HasEightyNineColumnsOfEqualLength) {
    Simulation sim = units_empty_world();
    size_t columns = 0;
    // The callback is generic because the columns hold different element types. A new column must
    // be matched by the expected count below.
    sim.units.for_each_column([&](const char*, const auto&) { columns++; });
    EXPECT_EQ(columns, 89u);
    sim.spawn_unit({1, 0, 0}, {1, 0, 0}, 0, 0.0);
    EXPECT_TRUE(sim.units.consistent());
    EXPECT_EQ(sim.units.size(), 2u);
}

TEST(UnitTable, NewExtractorRecord) {
    const Building ex = Building::create(BuildingKind::Extractor, {0, 1, 0}, {1, 0, 0}, BuildingState::operational());
    EXPECT_EQ(ex.carriers, 4u);
    EXPECT_EQ(ex.health, 600.0f);
    EXPECT_EQ(ex.powered, 1);
    EXPECT_EQ(ex.enabled, 1);
}

TEST(Spawn, RadiusZeroAtCentreStandsOnItFacingEastWithThreeDraws) {
    Simulation sim = units_empty_world();
    const uint64_t before = sim.rng_state;
    const DVec3 centre(2.0, 1.0, -3.0);
    sim.spawn_unit(centre, centre, 1, 0.0);
    const size_t u = 1;
    const DVec3 c = normalize(centre);
    // Exact equality is meant: with radius 0 the scatter must add no rounding error to the centre.
    EXPECT_EQ(sim.units.normal[u], c);
    EXPECT_EQ(sim.units.heading[u], tangent_basis(c).east);
    // Three draws are used even when the radius is 0, so later random numbers do not depend on the
    // radius.
    EXPECT_EQ(sim.rng_state, rng::advance(rng::advance(rng::advance(before))));
    // Spawn values.
    EXPECT_EQ(sim.units.faction[u], 1);
    EXPECT_EQ(sim.units.state[u], UNIT_MOVING);
    EXPECT_EQ(sim.units.has_move[u], 1);
    EXPECT_EQ(sim.units.health[u], 100.0f);
    EXPECT_EQ(sim.units.move_target[u], c);
    EXPECT_EQ(sim.units.group_target[u], c);
    EXPECT_EQ(sim.units.prev_normal[u], c);
    EXPECT_EQ(sim.units.exit_point[u], c);
    EXPECT_EQ(sim.units.unjam_anchor[u], c);
    // The flow goal and the stuck anchor start at a fixed +z and not at the spawn point, unlike
    // the points above.
    EXPECT_EQ(sim.units.flow_goal[u], DVec3(0, 0, 1));
    EXPECT_EQ(sim.units.stuck_anchor[u], DVec3(0, 0, 1));
    // The largest float means that nothing has been measured yet, so any real distance is smaller.
    EXPECT_EQ(sim.units.best_remaining[u], 3.4028235e38f);
    EXPECT_EQ(sim.units.gap_ahead[u], 3.4028235e38f);
    EXPECT_EQ(sim.units.best_goal_dist[u], 3.4028235e38f);
    EXPECT_EQ(sim.units.detour_side[u], 1);
    EXPECT_EQ(sim.units.slope_factor[u], 1.0);
    EXPECT_EQ(sim.units.isru_from[u], -1);
    EXPECT_EQ(sim.units.endpoint[u], -1);
    EXPECT_EQ(sim.units.home_colony[u], 0u);
    // The third draw is the animation phase, taken in single precision.
    uint64_t s = rng::advance(rng::advance(before));
    EXPECT_EQ(sim.units.anim_phase[u], rng::next_f32(s) * 6.2831855f);
}

TEST(Spawn, SameStateSameUnitAndRadiusChangesOnlyPlace) {
    Simulation a = units_empty_world();
    Simulation b = units_empty_world();
    Simulation c = units_empty_world();
    const DVec3 centre(0.2, 0.3, 0.9);
    const DVec3 walk(0.25, 0.3, 0.9);
    a.spawn_unit(centre, walk, 0, 2.5);
    b.spawn_unit(centre, walk, 0, 2.5);
    // Only the radius differs from the first world, so the place changes while the random state
    // and the phase stay the same.
    c.spawn_unit(centre, walk, 0, 40.0);
    EXPECT_EQ(a.units.get(1), b.units.get(1));
    EXPECT_EQ(a.rng_state, c.rng_state);
    EXPECT_EQ(a.units.anim_phase[1], c.units.anim_phase[1]);
    EXPECT_NE(a.units.normal[1], c.units.normal[1]);
    EXPECT_LE(ground_distance_m(a.units.normal[1], normalize(centre)), 2.5 + 1e-9);
    EXPECT_LE(ground_distance_m(c.units.normal[1], normalize(centre)), 40.0 + 1e-9);
    // Heading is tangent at the spawn point and points toward the walk-to point.
    const DVec3 h = c.units.heading[1];
    EXPECT_NEAR(glm::dot(h, c.units.normal[1]), 0.0, 1e-12);
    EXPECT_NEAR(glm::length(h), 1.0, 1e-12);
}

TEST(Spawn, NearThePoleUsesTheXReferenceAxis) {
    Simulation sim = units_empty_world();
    const DVec3 centre(0.01, 1.0, 0.02);
    sim.spawn_unit(centre, centre, 0, 0.0);
    const DVec3 c = normalize(centre);
    EXPECT_EQ(sim.units.heading[1], tangent_basis(sim.units.normal[1]).east);
    // Here y is almost 1, so a cross product with the y axis would nearly vanish. With the x axis
    // it gives about (0, -0.02, 1), and east is close to +z.
    const DVec3 x_ref = normalize(glm::cross(DVec3(1, 0, 0), c));
    EXPECT_NEAR(glm::length(sim.units.heading[1] - x_ref), 0.0, 1e-15);
}

TEST(Spawn, HomeColonyIsTheNearestOperationalMainBaseWithAnId) {
    Simulation sim = units_empty_world();
    const DVec3 c(0, 0, 1);
    const TangentBasis b = tangent_basis(c);
    // Adds a main base at a signed distance in metres east of the centre. The damage array runs
    // parallel to the buildings and has to grow with them.
    auto base_at = [&](double east_m, uint32_t id, BuildingState st, uint8_t faction) {
        Building m = Building::create(BuildingKind::MainBase, offset_on_sphere(c, b.east, b.north, east_m / R, 0.0),
                                      b.north, st);
        m.colony_id = id;
        m.faction = faction;
        sim.buildings.push_back(m);
        sim.building_damage.push_back(0.0f);
    };
    sim.spawn_unit(c, c, 0, 0.0);
    EXPECT_EQ(sim.units.home_colony.back(), 0u);
    base_at(10.0, 0, BuildingState::operational(), 0);            // no colony id
    base_at(5.0, 9, BuildingState::construction(0.5f), 0);        // not operational
    base_at(3.0, 8, BuildingState::operational(), 1);             // other side
    // The three bases so far are nearer than the later ones, but each fails one condition, so the
    // home colony stays 0.
    sim.spawn_unit(c, c, 0, 0.0);
    EXPECT_EQ(sim.units.home_colony.back(), 0u);
    base_at(-50.0, 4, BuildingState::operational(), 0);
    base_at(50.0, 5, BuildingState::operational(), 0);  // same angle: the earlier wins
    base_at(80.0, 6, BuildingState::operational(), 0);
    // The scatter of up to 100 m could bring the unit closer to base 5 or 6; the result must still
    // be 4.
    sim.spawn_unit(c, c, 0, 100.0);  // measured from the centre, not the scattered point
    EXPECT_EQ(sim.units.home_colony.back(), 4u);
}

TEST(Spawn, DeadUnitsKeepTheirIndex) {
    Simulation sim = units_empty_world();
    sim.spawn_unit({0, 0, 1}, {0, 0, 1}, 0, 0.0);
    sim.units.state[1] = UNIT_DEAD;
    // The slot of the dead unit is not reused, so indices held elsewhere, such as an attack
    // target, keep their meaning.
    sim.spawn_unit({0, 0, 1}, {0, 0, 1}, 0, 0.0);
    EXPECT_EQ(sim.units.size(), 3u);
    EXPECT_EQ(sim.units.state[1], UNIT_DEAD);
    EXPECT_EQ(sim.units.state[2], UNIT_MOVING);
}

TEST(UnitTask, ClearKeepsALoadWithoutShiftOrFuelSlot) {
    Simulation sim = units_empty_world();
    sim.units.load[0] = 5.0f;
    sim.units.attack_unit[0] = 3;
    sim.units.gather_deposit[0] = 2;
    sim.units.build_site[0] = 1;
    sim.units.job_kind[0] = 4;
    sim.units.endpoint[0] = 7;
    sim.units.has_move[0] = 1;
    sim.units.group[0] = 3;
    // Clearing removes the orders for attack, gathering, building and job, while the load survives
    // because the unit has neither a workshop shift nor a fuel slot.
    sim.clear_unit_task(0);
    EXPECT_EQ(sim.units.load[0], 5.0f);
    EXPECT_EQ(sim.units.attack_unit[0], -1);
    EXPECT_EQ(sim.units.gather_deposit[0], -1);
    EXPECT_EQ(sim.units.build_site[0], -1);
    EXPECT_EQ(sim.units.job_kind[0], 0);
    EXPECT_EQ(sim.units.endpoint[0], 7);  // left alone
    EXPECT_EQ(sim.units.has_move[0], 1);
    EXPECT_EQ(sim.units.group[0], 3u);
    // With a fuel slot taken, the same load is dropped together with the slot.
    sim.units.fuel_slot[0] = 2;
    sim.clear_unit_task(0);
    EXPECT_EQ(sim.units.load[0], 0.0f);
    EXPECT_EQ(sim.units.fuel_slot[0], -1);
}

TEST(UnitTask, DeliverLoadCreditsWhatTheStoreTakes) {
    Simulation sim = units_empty_world();
    const DVec3 c(0, 0, 1);
    Building base = Building::create(BuildingKind::MainBase, c, {1, 0, 0}, BuildingState::operational());
    base.feed_a = 247.0f;  // room for 3 metal
    sim.buildings.push_back(base);
    sim.building_damage.push_back(0.0f);
    // The faction has to know the colony's centre as well as own the building there.
    sim.factions[0].colony_centres = {c};
    sim.units.load[0] = 0.001f;
    sim.units.load_kind[0] = 1;
    sim.deliver_load(0);
    EXPECT_EQ(sim.units.load[0], 0.001f);  // exactly 0.001 does nothing
    // A load of 10 meets room for 3: the store goes from 247 to 250, the faction gains 3 metal,
    // and the other 7 are lost because the load ends at 0.
    sim.units.load[0] = 10.0f;
    const float metal = sim.factions[0].resources.metal;
    sim.deliver_load(0);
    EXPECT_EQ(sim.factions[0].resources.metal, metal + 3.0f);
    EXPECT_EQ(sim.buildings[0].feed_a, 250.0f);
    EXPECT_EQ(sim.units.load[0], 0.0f);
    sim.units.load[0] = 10.0f;
    sim.units.load_kind[0] = 4;  // fuel is not delivered to colonies
    sim.deliver_load(0);
    EXPECT_EQ(sim.units.load[0], 10.0f);
}

TEST(UnitActivityRule, FirstMatchWins) {
    Simulation sim = units_empty_world();
    // Conditions are added from the weakest to the strongest and never taken back, so each answer
    // shows that the newest one outranks those before it.
    UnitColumns& u = sim.units;
    u.state[0] = UNIT_IDLE;
    u.has_move[0] = 0;
    EXPECT_EQ(unit_activity(u, 0), UnitActivity::Free);
    u.has_move[0] = 1;
    EXPECT_EQ(unit_activity(u, 0), UnitActivity::Moving);
    // Index 0 is a real shift, deposit or site, so a check for a non-zero value would miss these
    // cases.
    u.workshop_shift[0] = 0;
    EXPECT_EQ(unit_activity(u, 0), UnitActivity::Carrier);
    u.gather_deposit[0] = 0;
    EXPECT_EQ(unit_activity(u, 0), UnitActivity::Gathering);
    u.build_site[0] = 0;
    EXPECT_EQ(unit_activity(u, 0), UnitActivity::Building);
    u.state[0] = UNIT_FIGHTING;
    EXPECT_EQ(unit_activity(u, 0), UnitActivity::Fighting);
    // The far variant passes over fighting and reports the next match, which is building.
    EXPECT_EQ(unit_activity_far(u, 0), UnitActivity::Building);
    u.avatar[0] = 1;
    EXPECT_EQ(unit_activity(u, 0), UnitActivity::Avatar);
    EXPECT_EQ(debug_name(UnitActivity::Carrier), "Carrier");
}

TEST(PointAlongPath, BeforeStartPastEndAndRepeatedPoints) {
    const DVec3 p0 = normalize(DVec3(0, 0, 1));
    const DVec3 p1 = normalize(DVec3(1e-5, 0, 1));
    const DVec3 p2 = normalize(DVec3(2e-5, 0, 1));
    const std::vector<DVec3> path{p0, p1, p2};
    // Distances along the path are angles in radians. A negative one is held at the first point.
    auto [a, da] = simulation::point_along_path(path, -1.0);
    EXPECT_EQ(a, normalize(p0));
    EXPECT_NEAR(da.x, 1.0, 1e-9);  // facing P1
    // The whole path is only about 0.00002 rad long, so 1.0 is far past its end and gives the last
    // point, with the direction of the last stretch.
    auto [b, db] = simulation::point_along_path(path, 1.0);
    EXPECT_EQ(b, p2);
    EXPECT_NEAR(db.x, 1.0, 1e-9);
    const double half = ground_angle(p0, p1) * 0.5;
    auto [m, dm] = simulation::point_along_path(path, half);
    EXPECT_NEAR(ground_angle(m, p0), half, 1e-15);
    (void)dm;
    // Two equal consecutive points end the walk at them.
    const std::vector<DVec3> stuck{p0, p1, p1, p2};
    // The walk stops at the repeated point and never reaches p2, although the distance asked for
    // is much longer than the path.
    auto [s, ds] = simulation::point_along_path(stuck, 1.0);
    EXPECT_NEAR(glm::length(s - p1), 0.0, 1e-15);
    (void)ds;
    // One point: itself, facing east.
    auto [o, dir] = simulation::point_along_path({p0}, 3.0);
    EXPECT_EQ(o, p0);
    EXPECT_EQ(dir, tangent_basis(p0).east);
}
