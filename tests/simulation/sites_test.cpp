/*
 * Covers the choice of landing sites and the three ways a second side enters the world: with a
 * commander, without one, and as a match between two commanders. The expected values are
 * recomputed independently, with candidate() repeating the geometry of the site search and the rng
 * helpers replaying the commander's draws from its seed. Most comparisons are exact, so the number
 * and order of random draws and even the order of floating-point operations matter. The last test
 * compares whole worlds by their state hash.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "core/env.h"
#include "core/log.h"
#include "world/rng.h"
#include "simulation/simulation.h"
#include "simulation/state_hash.h"

using namespace vesk;

namespace {

const glm::vec3 SITES_SITE{0.1f, 0.3f, 0.95f};

Simulation world(uint64_t seed) {
    Simulation sim = Simulation::create(2, seed, SITES_SITE);
    // The commander tests derive their expected random streams from this value, xored with a
    // constant for the side.
    sim.seed = seed;  // as the world start does
    return sim;
}

// Candidate (k, i) of the landing-site search around p.
DVec3 candidate(const DVec3& point, double distance_m, int k, int i) {
    const DVec3 p = normalize(point);
    const TangentBasis b = tangent_basis(p);
    // Twelve candidates per ring, 30 degrees apart. Each further ring is 1000 m wider and turned
    // by another 15 degrees (0.261799 rad), so its points fall between those of the ring before.
    // With a distance of 1500 m, (0, 0) lies 1500 m due east and (1, 0) lies 2500 m out at 15
    // degrees north of east.
    const double angle = i * (2.0 * 3.141592653589793) / 12.0 + k * 0.261799;
    const double r = (k * 1000.0 + distance_m) / R;
    return normalize(p + r * std::cos(angle) * b.east + r * std::sin(angle) * b.north);
}

}  // namespace

TEST(LandingSite, FirstCandidateWinsOnFlatRockFreeGround) {
    Simulation sim = world(31);
    const DVec3 p = normalize(DVec3(SITES_SITE));
    const DVec3 site = sim.find_landing_site(p, 1500.0);
    EXPECT_EQ(site, candidate(p, 1500.0, 0, 0));
    // The step is taken in the tangent plane and then normalised back onto the sphere, which makes
    // the ground distance slightly shorter than 1500 m; hence the tolerance.
    EXPECT_NEAR(ground_distance_m(site, p), 1500.0, 0.01);
    // The first candidate lies east of the point.
    EXPECT_GT(glm::dot(site - p, tangent_basis(p).east), 0.0);
}

TEST(LandingSite, SameInputsSameSiteAndNoCandidateGivesThePoint) {
    Simulation a = world(8);
    Simulation b = world(8);
    a.rock_seed = 8;
    b.rock_seed = 8;
    const DVec3 p = normalize(DVec3(0.5, -0.2, 0.7));
    EXPECT_EQ(a.find_landing_site(p, 1500.0), b.find_landing_site(p, 1500.0));
    // Every cell scored 0: the search returns the normalised point.
    Simulation c = world(8);
    // Filling the cache in advance fixes the scores the search sees, whatever the terrain. The
    // square has to cover each cell the search looks up.
    for (int i = -30; i <= 30; i++) {
        for (int j = -30; j <= 30; j++) c.buildability_cache[{i, j}] = 0.0f;
    }
    // Deliberately not of unit length, so that returning the input untouched would fail.
    const DVec3 q = DVec3(0.0, 0.0, 2.0);
    EXPECT_EQ(c.find_landing_site(q, 1500.0), DVec3(0, 0, 1));
    // Cells scoring 0.5 give the first such candidate as the fallback.
    for (auto& [cell, score] : c.buildability_cache) score = 0.5f;
    // 0.5 isn't good enough to win outright but beats nothing. With all scores equal, the earliest
    // candidate must be kept and not replaced by a later one.
    EXPECT_EQ(c.find_landing_site(q, 1500.0), candidate(q, 1500.0, 0, 0));
}

TEST(EnemySide, SeedsTheCommanderAndLandsOneUnit) {
    env::Override dbg("VESK_AIDBG", std::nullopt);
    Simulation sim = world(1001);
    const DVec3 q = normalize(DVec3(SITES_SITE));
    const size_t before = sim.units.size();
    const uint64_t world_rng = sim.rng_state;
    const DVec3 site = sim.spawn_enemy_side(q);

    ASSERT_TRUE(sim.ai_commanders[1].has_value());
    const AiCommander& c = *sim.ai_commanders[1];
    // Replays the commander's private stream. The first draw sets war_factor, for example 1.15 +
    // 0.5 * 0.5 = 1.4 for a draw of 0.5, and the lowest bit of the second decides the coin.
    // Swapping the two draws would change both.
    uint64_t s = 1001 ^ 0x3ff7645921a76e21ULL;
    const uint32_t first = rng::next_u32(s);
    const uint32_t second = rng::next_u32(s);
    EXPECT_EQ(c.war_factor, 1.15f + 0.5f * rng::unit_float(first));
    EXPECT_EQ(c.coin, (second & 1u) == 0);
    EXPECT_GE(c.war_factor, 1.15f);
    EXPECT_LT(c.war_factor, 1.65f);
    // random_point_near drew twice more.
    EXPECT_EQ(c.rng, rng::advance2(s));
    EXPECT_EQ(c.home_site, normalize(site));
    EXPECT_EQ(c.anchor_point, normalize(site));
    // The reference point stays at the point passed in, while home and anchor move to the landing
    // site.
    EXPECT_EQ(c.reference_point, q);
    EXPECT_EQ(c.next_think_tick, 0u);
    EXPECT_EQ(c.next_survey_tick, 600u);
    EXPECT_EQ(c.next_war_check_tick, 900u);
    EXPECT_EQ(c.scout_unit, -1);
    EXPECT_EQ(c.branch, "-");
    EXPECT_FALSE(c.verbose);

    // The site is the first candidate 1500 m around the commander's random point.
    AiCommander replay = AiCommander::create(1001 ^ AI_SEED_SIDE1, q, false);
    const DVec3 near = replay.random_point_near(q);
    const double d = ground_distance_m(near, q);
    EXPECT_GE(d, 1500.0 - 1e-6);
    EXPECT_LE(d, 3500.0 + 1e-6);
    EXPECT_EQ(site, candidate(near, 1500.0, 0, 0));

    ASSERT_EQ(sim.units.size(), before + 1);
    EXPECT_EQ(sim.units.faction.back(), 1);
    EXPECT_EQ(sim.units.normal.back(), normalize(site));
    // Landing the unit takes exactly three draws from the world's stream. The commander's draws
    // come from its own and must not show up here.
    EXPECT_EQ(sim.rng_state, rng::advance(rng::advance(rng::advance(world_rng))));
    EXPECT_EQ(sim.second_side_active, 1);
    EXPECT_EQ(sim.ai_cameras[1].focus, normalize(site));
    EXPECT_EQ(sim.ai_cameras[1].altitude_m, 14000.0);
    EXPECT_EQ(sim.ai_cameras[1].target_altitude_m, 14000.0);
    EXPECT_EQ(sim.ai_cameras[1].settled_since_tick, std::optional<uint64_t>(0));
}

// The commander is seeded from the world's seed and not from its running random state, so a second
// call repeats the first although the world's stream has moved on. The unit isn't replaced: a
// second one lands on the same spot.
TEST(EnemySide, CalledTwiceReplacesTheCommanderWithAnIdenticalOne) {
    Simulation sim = world(55);
    const DVec3 q = normalize(DVec3(SITES_SITE));
    const DVec3 a = sim.spawn_enemy_side(q);
    // Saved by value before the second call, which replaces the commander it was taken from.
    const SavedAiCommander first = sim.ai_commanders[1]->to_saved();
    const DVec3 b = sim.spawn_enemy_side(q);
    EXPECT_EQ(a, b);
    EXPECT_EQ(sim.ai_commanders[1]->to_saved(), first);
    const size_t n = sim.units.size();
    EXPECT_EQ(sim.units.normal[n - 1], sim.units.normal[n - 2]);
    EXPECT_EQ(sim.units.faction[n - 1], 1);
    EXPECT_EQ(sim.units.faction[n - 2], 1);
}

TEST(EnemySide, VerboseFollowsTheSwitch) {
    // Placed before the spawn, because that is where the commander and its verbose flag are
    // created.
    env::Override dbg("VESK_AIDBG", std::string());
    Simulation sim = world(3);
    sim.spawn_enemy_side(normalize(DVec3(SITES_SITE)));
    EXPECT_TRUE(sim.ai_commanders[1]->verbose);
}

TEST(SecondSide, LandsWithoutACommander) {
    Simulation sim = world(4);
    const DVec3 q = normalize(DVec3(SITES_SITE));
    const DVec3 site = sim.place_second_side(q);
    EXPECT_FALSE(sim.ai_commanders[1].has_value());
    EXPECT_EQ(sim.second_side_active, 1);
    // Without a commander there is no random point, so the search runs around q itself.
    EXPECT_EQ(site, candidate(q, 1500.0, 0, 0));
    EXPECT_EQ(sim.units.faction.back(), 1);
    EXPECT_EQ(sim.ai_cameras[1].focus, normalize(site));
    EXPECT_EQ(sim.ai_cameras[1].altitude_m, 14000.0);
}

TEST(AiVsAi, MovesBothSidesAndGivesSideZeroACommander) {
    env::Override dbg("VESK_AIDBG", std::string("1"));
    log::Capture cap;
    Simulation sim = world(21);
    sim.units.state[1] = UNIT_DEAD;
    const DVec3 dead_before = sim.units.normal[1];
    const DVec3 q = normalize(DVec3(SITES_SITE));
    sim.setup_ai_vs_ai(q);
    // The searches are chained: side 0 lands 1500 m from q, and side 1 lands 2500 m from side 0's
    // site, not from q.
    const DVec3 a = candidate(q, 1500.0, 0, 0);
    const DVec3 b = candidate(a, 2500.0, 0, 0);
    for (size_t i = 0; i < sim.units.size(); i++) {
        if (i == 1) {
            EXPECT_EQ(sim.units.normal[i], dead_before);  // the dead stay
            continue;
        }
        const DVec3& want = sim.units.faction[i] == 0 ? a : b;
        // A moved unit must not keep traces of its old place. The previous position, the unjam
        // anchor and the move target all become the new site, since a stale target would still
        // point back to where it stood.
        EXPECT_EQ(sim.units.normal[i], want);
        EXPECT_EQ(sim.units.prev_normal[i], want);
        EXPECT_EQ(sim.units.unjam_anchor[i], want);
        EXPECT_EQ(sim.units.move_target[i], want);
        EXPECT_EQ(sim.units.contacts_built[i], 0);
    }
    ASSERT_TRUE(sim.ai_commanders[0].has_value());
    const AiCommander& c = *sim.ai_commanders[0];
    uint64_t s = 21 ^ 0x3ff764597bfd347bULL;
    const uint32_t first = rng::next_u32(s);
    // Drawn and thrown away to keep the replay in step. The commander's state must match after
    // exactly two draws, so unlike spawn_enemy_side this setup takes no random point from it.
    rng::next_u32(s);
    EXPECT_EQ(c.rng, s);
    EXPECT_EQ(c.war_factor, 1.15f + 0.5f * rng::unit_float(first));
    EXPECT_EQ(c.home_site, normalize(a));
    // Here the reference point is the landing site as well, not the point passed in.
    EXPECT_EQ(c.reference_point, normalize(a));
    EXPECT_EQ(c.anchor_point, normalize(a));
    EXPECT_TRUE(c.verbose);
    EXPECT_EQ(sim.ai_cameras[0].focus, a);
    EXPECT_EQ(sim.ai_cameras[1].focus, b);
    EXPECT_EQ(sim.ai_cameras[0].altitude_m, 14000.0);
    EXPECT_EQ(sim.ai_cameras[1].target_altitude_m, 14000.0);
    EXPECT_TRUE(cap.contains("INFO vesk::simulation: AIVSAI: пара высадок подобрана, дистанция 2500 м"));
}

TEST(AiVsAi, SilentWithoutTheSwitchAndUpdatesSideOnesCommander) {
    env::Override dbg("VESK_AIDBG", std::nullopt);
    log::Capture cap;
    Simulation sim = world(22);
    const DVec3 q = normalize(DVec3(SITES_SITE));
    // Called first so that side 1 already has a commander, whose home and anchor the setup must
    // then move to the new site.
    sim.spawn_enemy_side(q);
    sim.setup_ai_vs_ai(q);
    // A fresh world with the same seed runs the two searches by themselves, so the expected site
    // doesn't depend on anything the spawn or setup changed.
    Simulation twin = world(22);
    const DVec3 b = twin.find_landing_site(twin.find_landing_site(q, 1500.0), 2500.0);
    EXPECT_EQ(sim.ai_commanders[1]->home_site, normalize(b));
    EXPECT_EQ(sim.ai_commanders[1]->anchor_point, normalize(b));
    EXPECT_FALSE(cap.contains("AIVSAI"));
    EXPECT_FALSE(sim.ai_commanders[0]->verbose);
}

TEST(AiVsAi, SameInputsSameWorld) {
    Simulation a = world(77);
    Simulation b = world(77);
    a.rock_seed = 77;
    b.rock_seed = 77;
    const DVec3 q = normalize(DVec3(SITES_SITE));
    a.spawn_enemy_side(q);
    b.spawn_enemy_side(q);
    a.setup_ai_vs_ai(q);
    b.setup_ai_vs_ai(q);
    // Both worlds get the same calls in the same order, and the hash compares their state as a
    // whole instead of chosen fields.
    EXPECT_EQ(state_hash(a), state_hash(b));
}
