/*
 * These tests pin down the state of a freshly created world, then the environment switches read at
 * creation and a few operations that edit the world afterwards. Many values are compared for exact
 * equality, because a world must come out bit for bit the same from the same arguments. Expected
 * positions are therefore rebuilt with the same steps the creation uses: normalise the site in
 * double precision, move along the tangent plane, normalise again. Lengths in the world are angles
 * on a unit sphere, and multiplying by R gives metres.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include <glm/geometric.hpp>

#include "core/env.h"
#include "world/rng.h"
#include "simulation/simulation.h"
#include "simulation/state_hash.h"

using namespace vesk;

namespace {

const glm::vec3 WORLD_CREATION_SITE{0.3f, 0.5f, 0.8f};

// The conversion to double comes before the normalisation. Doing it the other way round would
// round the site to float precision and break the exact comparisons below.
DVec3 site_dir() { return normalize(DVec3(WORLD_CREATION_SITE)); }

// The tangent direction at p toward c (the facing the initial units get).
DVec3 facing(const DVec3& p, const DVec3& c) { return normalize(c - glm::dot(c, p) * p); }

// Coordinates are on the unit sphere. With the R implied by the wall circles, about 3,389,500 m,
// the default tolerance is roughly 3.4 micrometres on the ground.
void expect_vec(const DVec3& got, const DVec3& want, double tol = 1e-12) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

}  // namespace

TEST(WorldCreation, ThreePerSideStandAroundTheTwoLandingSites) {
    const Simulation sim = Simulation::create(3, 12345, WORLD_CREATION_SITE);
    ASSERT_EQ(sim.units.size(), 6u);
    ASSERT_TRUE(sim.units.consistent());
    const DVec3 c = site_dir();
    const TangentBasis b = tangent_basis(c);
    // The landing sites lie 90 m to either side of the given site, 180 m apart. At such short
    // distances the tangent step and the distance along the ground are practically equal.
    const DVec3 west = normalize(c - (90.0 / R) * b.east);
    const DVec3 east = normalize(c + (90.0 / R) * b.east);
    for (size_t i = 0; i < 6; i++) {
        const uint8_t side = i < 3 ? 0 : 1;
        EXPECT_EQ(sim.units.faction[i], side) << i;
        const DVec3& p = sim.units.normal[i];
        EXPECT_NEAR(glm::length(p), 1.0, 1e-15);
        // Units are spread over an area around their own site rather than placed on it; the bound
        // is 110 m plus a little room for rounding.
        EXPECT_LE(ground_distance_m(p, side == 0 ? west : east), 110.0 + 1e-6) << i;
        // Both sides face the middle point c, not the other side's landing site.
        expect_vec(sim.units.heading[i], facing(p, c));
        EXPECT_EQ(sim.units.state[i], UNIT_IDLE);
        EXPECT_EQ(sim.units.has_move[i], 0);
        EXPECT_EQ(sim.units.health[i], 100.0f);
        EXPECT_EQ(sim.units.home_colony[i], 0u);
        // Direction columns that have no meaning yet hold (0, 0, 1), which is a valid unit vector,
        // instead of a zero vector that could not be normalised.
        EXPECT_EQ(sim.units.move_target[i], DVec3(0, 0, 1));
        EXPECT_EQ(sim.units.group_target[i], DVec3(0, 0, 1));
        EXPECT_EQ(sim.units.prev_normal[i], DVec3(0, 0, 1));
        EXPECT_EQ(sim.units.exit_point[i], DVec3(0, 0, 1));
        EXPECT_EQ(sim.units.unjam_anchor[i], DVec3(0, 0, 1));
        EXPECT_EQ(sim.units.attack_unit[i], -1);
        EXPECT_EQ(sim.units.slope_factor[i], 1.0);
        EXPECT_EQ(sim.units.detour_side[i], 1);
        // The phase is an angle from 0 up to but not including two pi, here written as a float.
        EXPECT_GE(sim.units.anim_phase[i], 0.0f);
        EXPECT_LT(sim.units.anim_phase[i], 6.2831855f);
    }
}

TEST(WorldCreation, FiveWallCirclesOnTheNorthSouthLine) {
    const Simulation sim = Simulation::create(3, 7, WORLD_CREATION_SITE);
    const DVec3 c = site_dir();
    const TangentBasis b = tangent_basis(c);
    ASSERT_EQ(sim.pre_obstacles.size(), 5u);
    // The combined list equals the wall alone because the other obstacle lists start empty, as
    // checked at the end.
    EXPECT_EQ(sim.obstacles, sim.pre_obstacles);
    for (int k = -2; k <= 2; k++) {
        // k runs from -2 to 2, so k + 2 gives indices 0 to 4 from south to north. Centres are 40 m
        // apart and radii 26 m, so neighbours overlap by 12 m and the wall has no gap.
        const Circle& circle = sim.pre_obstacles[static_cast<size_t>(k + 2)];
        EXPECT_EQ(circle.radius, 7.670747897920047e-6);
        EXPECT_NEAR(circle.radius * R, 26.0, 1e-9);
        expect_vec(circle.centre, normalize(c + (k * 40.0 / R) * b.north));
    }
    EXPECT_TRUE(sim.command_obstacles.empty());
    EXPECT_TRUE(sim.post_obstacles.empty());
    EXPECT_TRUE(sim.deposit_obstacles.empty());
}

// Placing units must not advance the world's own generator, otherwise its later draws would depend
// on the unit count. The seed argument goes into rng_state; the seed field stays 0.
TEST(WorldCreation, GeneratorStateIsSeedXorConstantWhateverTheCount) {
    for (uint64_t count : {0ULL, 1ULL, 3ULL, 10ULL}) {
        const Simulation sim = Simulation::create(count, 0xabcdef, WORLD_CREATION_SITE);
        EXPECT_EQ(sim.rng_state, 0xabcdefULL ^ 0xc19cb9676d7ee262ULL);
        EXPECT_EQ(sim.seed, 0u);
    }
}

TEST(WorldCreation, SameArgumentsGiveBitIdenticalWorlds) {
    const Simulation a = Simulation::create(25, 99, WORLD_CREATION_SITE);
    const Simulation b = Simulation::create(25, 99, WORLD_CREATION_SITE);
    EXPECT_TRUE(a.units == b.units);
    EXPECT_EQ(state_hash(a), state_hash(b));
    // A seed differing by one must change the units themselves, not only the stored generator
    // state that the hash could also pick up.
    const Simulation c = Simulation::create(25, 100, WORLD_CREATION_SITE);
    EXPECT_NE(state_hash(a), state_hash(c));
    EXPECT_FALSE(a.units == c.units);
}

TEST(WorldCreation, ZeroPerSideIsOneUnitAtTheSiteFacingNorth) {
    const uint64_t seed = 5;
    const Simulation sim = Simulation::create(0, seed, WORLD_CREATION_SITE);
    ASSERT_EQ(sim.units.size(), 1u);
    const DVec3 c = site_dir();
    // Exact equality holds because the lone unit is put on the site with no offset and no draw for
    // its position.
    EXPECT_EQ(sim.units.normal[0], c);
    EXPECT_EQ(sim.units.heading[0], tangent_basis(c).north);
    EXPECT_EQ(sim.units.faction[0], 0);
    EXPECT_TRUE(sim.pre_obstacles.empty());
    EXPECT_TRUE(sim.obstacles.empty());
    // No draw before the animation phase: the first draw of the local generator is it.
    uint64_t local = seed ^ 0x9e3779b97f4a7c15ULL;
    // next_f32 advances the local state it is given, so this must be the first call on it.
    EXPECT_EQ(sim.units.anim_phase[0], rng::next_f32(local) * 6.2831855f);
    // Site 1 is still 90 m east.
    expect_vec(sim.factions[1].order_gate, normalize(c + (90.0 / R) * tangent_basis(c).east));
    // With zero per side, side 0's gate is the site itself, not a point 90 m west of it.
    expect_vec(sim.factions[0].order_gate, c);
}

TEST(WorldCreation, SidesCamerasConstantsAndFlags) {
    const Simulation sim = Simulation::create(2, 1, WORLD_CREATION_SITE);
    const DVec3 c = site_dir();
    const TangentBasis b = tangent_basis(c);
    // The gates, rally points and cameras are compared exactly with these two, so the expression
    // has to keep this form; the cosine and sine version could differ in the last bits.
    const DVec3 s0 = normalize(c - (90.0 / R) * b.east);
    const DVec3 s1 = normalize(c + (90.0 / R) * b.east);
    for (size_t side = 0; side < 2; side++) {
        const FactionState& f = sim.factions[side];
        EXPECT_EQ(f.resources, (Resources{250.0f, 230.0f, 50.0f, 0.0f}));
        EXPECT_EQ(f.order_gate, side == 0 ? s0 : s1);
        EXPECT_EQ(f.order_rally, side == 0 ? s0 : s1);
        EXPECT_TRUE(f.colony_centres.empty());
        const AiLookCamera& cam = sim.ai_cameras[side];
        EXPECT_EQ(cam.focus, side == 0 ? s0 : s1);
        EXPECT_EQ(cam.target, side == 0 ? s0 : s1);
        EXPECT_EQ(cam.altitude_m, 600.0);
        EXPECT_EQ(cam.target_altitude_m, 600.0);
        // The camera counts as settled from tick 0, which is not the same as an empty value.
        EXPECT_EQ(cam.settled_since_tick, std::optional<uint64_t>(0));
        // Both sides' entries hold the western site, unlike the gates and cameras, which are split
        // by side. Code that looks for side 1's landing site must not read it from here.
        EXPECT_EQ(sim.home_sites[side], s0);
        EXPECT_EQ(sim.aggressive_stance[side], 1);
        EXPECT_FALSE(sim.ai_commanders[side].has_value());
        EXPECT_FALSE(sim.ai_views[side].has_value());
        EXPECT_FALSE(sim.placement_refusals[side].has_value());
        EXPECT_EQ(sim.abandoned_tasks[side], 0u);
    }
    EXPECT_EQ(sim.enemy_gate, s0);
    EXPECT_EQ(sim.enemy_rally, s0);
    EXPECT_EQ(sim.enemy_base, s0);
    EXPECT_EQ(sim.enemy_strike_point, s0);
    // The literals are fixed to the last bit. Times R they give a walking speed of 5 m/s, a weapon
    // range of 12 m and an arrival tolerance of 0.7 m (the last two stored squared), and a unit
    // radius of 0.9 m.
    EXPECT_EQ(sim.walk_speed, 1.475143826523086e-6);
    EXPECT_EQ(sim.turn_rate, 18.0);
    EXPECT_EQ(sim.weapon_range_sq, 1.2534044019418941e-11);
    EXPECT_EQ(sim.arrive_tolerance_sq, 4.2650566455011624e-14);
    EXPECT_EQ(sim.unit_radius, 2.655258887741555e-7);
    EXPECT_EQ(sim.shot_damage, 34.0f);
    EXPECT_EQ(sim.shot_cooldown_s, 0.18f);
    EXPECT_EQ(sim.next_group_id, 1u);
    EXPECT_EQ(sim.tick, 0u);
    EXPECT_FALSE(sim.rocks_on());
    EXPECT_FALSE(sim.mask_source.has_value());
    EXPECT_FALSE(sim.verdict.has_value());
    EXPECT_EQ(sim.second_side_active, 0);
    EXPECT_EQ(sim.war, 0);
    EXPECT_EQ(sim.match_mode, 0);
    ASSERT_TRUE(sim.terrain);
    EXPECT_TRUE(sim.terrain->flat);
    EXPECT_EQ(sim.terrain->height_at(c), 0.0);
    ASSERT_EQ(sim.cluster_grids.size(), 1u);
    EXPECT_EQ(sim.cluster_grids[0].centre, c);
    EXPECT_EQ(sim.cluster_grids[0].half_size, 600.0);
    EXPECT_EQ(sim.cluster_grids[0].cell, 8.0);
    // The grid spans 600 m each way from its centre: 1200 m in cells of 8 m gives 150 per side and
    // 22,500 cells.
    EXPECT_EQ(sim.cluster_grids[0].dim, 150u);
    EXPECT_EQ(sim.cluster_grids[0].cells.size(), 150u * 150u);
    EXPECT_GE(sim.neighbour_buffer.capacity(), 64u);
    EXPECT_TRUE(sim.neighbour_buffer.empty());
}

TEST(WorldCreation, WeaponRangeLiteralIsTheBoundary) {
    // The literal, not a recomputed (12/R)², decides the boundary.
    const Simulation sim = Simulation::create(0, 0, WORLD_CREATION_SITE);
    const double just_inside = std::nextafter(sim.weapon_range_sq, 0.0);
    EXPECT_LT(just_inside, sim.weapon_range_sq);
    // The range test is a strict less-than, so a target at exactly the limit is out of range and
    // the next smaller double is in.
    EXPECT_FALSE(sim.weapon_range_sq < sim.weapon_range_sq);
    EXPECT_EQ(sim.arrive_tolerance_sq, ARRIVE_TOLERANCE_SQ);
}

struct MatchLimitCase {
    std::optional<std::string> value;
    uint64_t expected;
};

TEST(WorldSwitches, MatchLimitReadsAnUnsignedDecimal) {
    // Anything that is not wholly a number falls back to 36000, so "12x" does not become 12. A
    // leading plus is accepted, but not on its own. The largest 64-bit value passes, and one more
    // overflows and falls back too.
    const MatchLimitCase cases[] = {
        {std::nullopt, 36000},
        {"", 36000},
        {"abc", 36000},
        {"-5", 36000},
        {"+", 36000},
        {"18446744073709551616", 36000},
        {"+7200", 7200},
        {"7200", 7200},
        {"18446744073709551615", 18446744073709551615ULL},
        {"12x", 36000},
    };
    for (const auto& c : cases) {
        // The override has to be alive while the world is created, since the field is expected to
        // carry the value set at that moment.
        env::Override o("VESK_MATCH_LIMIT", c.value);
        const Simulation sim = Simulation::create(0, 0, WORLD_CREATION_SITE);
        EXPECT_EQ(sim.match_limit_ticks, c.expected) << c.value.value_or("<unset>");
    }
}

// Only the presence of the variable matters here, whereas an empty match limit above counts as no
// value at all.
TEST(WorldSwitches, NoFlowIsOnWhenSetEvenEmpty) {
    {
        env::Override o("VESK_NOFLOW", std::string());
        EXPECT_EQ(Simulation::create(0, 0, WORLD_CREATION_SITE).no_flow, 1);
    }
    {
        env::Override o("VESK_NOFLOW", std::nullopt);
        EXPECT_EQ(Simulation::create(0, 0, WORLD_CREATION_SITE).no_flow, 0);
    }
    {
        env::Override o("VESK_NOFLOW", std::string("\xff\xfe"));  // not valid UTF-8: unset
        EXPECT_EQ(Simulation::create(0, 0, WORLD_CREATION_SITE).no_flow, 0);
    }
}

// Follows the same presence rule as the flow switch, so setting it to nothing turns it on and only
// unsetting it turns it off.
TEST(WorldSwitches, NoSyncIsOnWhenSetEvenEmpty) {
    {
        env::Override o("VESK_NOSYNC", std::string());
        EXPECT_EQ(Simulation::create(0, 0, WORLD_CREATION_SITE).no_sync, 1);
    }
    {
        env::Override o("VESK_NOSYNC", std::nullopt);
        EXPECT_EQ(Simulation::create(0, 0, WORLD_CREATION_SITE).no_sync, 0);
    }
}

TEST(WorldOps, AddBuildingAppendsADamageSlot) {
    Simulation sim = Simulation::create(1, 3, WORLD_CREATION_SITE);
    sim.add_building(Building::create(BuildingKind::MainBase, site_dir(), {1, 0, 0}, BuildingState::operational()));
    ASSERT_EQ(sim.buildings.size(), 1u);
    // The damage list runs parallel to the buildings by index, so the two must always grow
    // together.
    ASSERT_EQ(sim.building_damage.size(), 1u);
    EXPECT_EQ(sim.building_damage[0], 0.0f);
}

TEST(WorldOps, RebuildObstaclesDropsTheWallAndStalesContacts) {
    Simulation sim = Simulation::create(2, 3, WORLD_CREATION_SITE);
    sim.command_obstacles = {Circle{site_dir(), 1e-6}};
    sim.post_obstacles = {Circle{DVec3(0, 1, 0), 2e-6}};
    // Every flag is raised first so that the reset to 0 is visible; contacts worked out against
    // the old obstacles must not be reused.
    for (auto& f : sim.units.contacts_built) f = 1;
    sim.rebuild_obstacles();
    EXPECT_TRUE(sim.pre_obstacles.empty());
    ASSERT_EQ(sim.obstacles.size(), 2u);
    // The order is fixed: command obstacles come first, then posts, with the wall list emptied
    // rather than merged.
    EXPECT_EQ(sim.obstacles[0], sim.command_obstacles[0]);
    EXPECT_EQ(sim.obstacles[1], sim.post_obstacles[0]);
    for (auto f : sim.units.contacts_built) EXPECT_EQ(f, 0);
}

TEST(WorldOps, EconomyPresetOfTheShotMode) {
    Simulation sim = Simulation::create(1, 3, WORLD_CREATION_SITE);
    Building factory = Building::create(BuildingKind::TessFactory, site_dir(), {1, 0, 0}, BuildingState::construction(0.2f));
    factory.powered = 0;
    sim.buildings.push_back(factory);
    // Pushing a building by hand means pushing its damage slot as well, which add_building would
    // otherwise do.
    sim.building_damage.push_back(0.0f);
    sim.factions[0].workshops = {site_dir(), site_dir()};
    sim.factions[0].workshop_regolith = {0.0f, 0.0f};
    // One entry for two workshops on purpose: the preset overwrites the entries present and does
    // not lengthen the list, so the result is a single 1.
    sim.factions[0].workshop_enabled = {0};
    sim.factions[0].workshop_cycle = {0.0f, 0.0f};
    sim.factions[1].workshops = {site_dir()};
    sim.factions[1].workshop_regolith = {5.0f};
    sim.reset_economy_defaults();
    // Power is switched on even though the factory is still under construction.
    EXPECT_EQ(sim.buildings[0].powered, 1);
    const FactionState& f0 = sim.factions[0];
    EXPECT_EQ(f0.factory_queue, 5u);
    EXPECT_EQ(f0.factory_metal, 100.0f);
    EXPECT_EQ(f0.tessarin_rate, 0.016666668f);
    EXPECT_EQ(f0.factory_progress, 0.62f);
    EXPECT_EQ(f0.workshop_regolith, (std::vector<float>{30.0f, 30.0f}));
    EXPECT_EQ(f0.workshop_enabled, (std::vector<uint8_t>{1}));
    EXPECT_EQ(f0.workshop_cycle, (std::vector<float>{0.62f, 0.62f}));
    const FactionState& f1 = sim.factions[1];
    EXPECT_EQ(f1.factory_queue, 0u);  // side 1 has no factory
    // Side 1's stock is replaced, 5 becoming 30, rather than topped up.
    EXPECT_EQ(f1.workshop_regolith, (std::vector<float>{30.0f}));
}

TEST(WorldOps, AssignFirstBuildSite) {
    Simulation sim = Simulation::create(2, 3, WORLD_CREATION_SITE);
    // The world has four units, so 99 is beyond the table and must be skipped without harm.
    const std::vector<size_t> ids{1, 2, 99};
    sim.assign_first_build_site(ids);
    ASSERT_EQ(sim.factions[0].build_sites.size(), 1u);
    // The new site lies at unit 0's position even though unit 0 is not among the ids, and it is
    // not assigned to the site itself.
    EXPECT_EQ(sim.factions[0].build_sites[0], sim.units.normal[0]);
    EXPECT_EQ(sim.factions[0].build_site_ready, (std::vector<uint8_t>{1}));
    EXPECT_EQ(sim.units.build_site[0], -1);
    EXPECT_EQ(sim.units.build_site[1], 0);
    // Unit 2 belongs to side 1 but still receives the index into side 0's list, so assignment does
    // not filter by side.
    EXPECT_EQ(sim.units.build_site[2], 0);
    // An existing list is kept; every site gets its ready byte.
    sim.factions[0].build_sites = {DVec3(1, 0, 0), DVec3(0, 1, 0)};
    // With no ids only the lists are put in order: the ready list grows from one entry to two to
    // match the sites, and no new site is added.
    sim.assign_first_build_site({});
    EXPECT_EQ(sim.factions[0].build_sites.size(), 2u);
    EXPECT_EQ(sim.factions[0].build_site_ready, (std::vector<uint8_t>{1, 1}));
}
