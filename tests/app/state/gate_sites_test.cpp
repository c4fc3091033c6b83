/*
 * Checks where the site search puts gate buildings and what a seeded colony contains. The search
 * tests share a pattern: a SiteContext on flat terrain is handed to find_gate_site, which adds its
 * choice to the context's reserved list, so a later search in the same context has to respect an
 * earlier one. The colony tests create a Simulation, seed it around START and compare buildings,
 * units, hoppers and stock with the layout table. Positions are unit vectors throughout and are
 * turned into ground metres for comparison.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "app/state/gate_sites.h"
#include "scatter/rocks.h"
#include "simulation/simulation.h"
#include "terrain/terrain.h"

using namespace vesk;

namespace {

// Sphere radius in metres. Metres divided by it give an angle in radians, which is also the length
// of a small step on the unit sphere.
constexpr double PR = 3389500.0;

// Half the chord between two unit vectors is the sine of half the angle, so 2·asin(chord / 2) is
// the angle and PR scales it to metres. The min keeps rounding at opposite points from pushing the
// argument above 1, where asin returns NaN.
double gate_sites_ground_m(const DVec3& a, const DVec3& b) { return 2.0 * std::asin(std::min(glm::length(a - b) / 2.0, 1.0)) * PR; }

// Steps in the tangent plane at p and projects back onto the sphere. The projection shortens a 241
// m step by less than a micrometre, far below the tolerances used here.
DVec3 moved(const DVec3& p, double east_m, double north_m) {
    const TangentBasis t = tangent_basis(p);
    return glm::normalize(p + (east_m / PR) * t.east + (north_m / PR) * t.north);
}

const DVec3 START = glm::normalize(DVec3(0.3, 0.5, 0.8));

}  // namespace

TEST(GateSites, FirstQualifyingCandidateIsTheOriginItself) {
    const Terrain flat = Terrain::flat_terrain();
    // A seed whose rock field leaves the start clear; the check below keeps the test honest.
    SiteContext ctx{PR, &flat, {}, 42};
    const double d = spec(BuildingKind::MainBase).radius_m;
    ASSERT_TRUE(scatter::rocks_in_radius(42, START, (d + 15.0) / PR).empty()) << "pick another start";
    const DVec3 site = find_gate_site(ctx, BuildingKind::MainBase, START, 0.0, 0.0, std::nullopt, false);
    EXPECT_LT(gate_sites_ground_m(site, START), 1e-6);
    // The search books its own result, with the plain building radius and no margin added.
    ASSERT_EQ(ctx.reserved.size(), 1u);
    EXPECT_EQ(ctx.reserved[0].radius_m, d);
}

TEST(GateSites, WithAnAnchorNoCandidateBeyond240MetresQualifies) {
    const Terrain flat = Terrain::flat_terrain();
    SiteContext ctx{PR, &flat, {}, 42};
    // The origin fails the 240 m limit by one metre, so the search has to move off it towards the
    // anchor.
    const DVec3 origin = moved(START, 241.0, 0.0);
    const DVec3 site = find_gate_site(ctx, BuildingKind::Warehouse, origin, 0.0, 0.0, START, false);
    EXPECT_LE(gate_sites_ground_m(site, START), 240.0);
    EXPECT_GT(gate_sites_ground_m(site, origin), 0.5) << "the flat origin itself lies 241 m off";
}

TEST(GateSites, TwoSearchesForOneKindKeepClearOfEachOther) {
    const Terrain flat = Terrain::flat_terrain();
    SiteContext ctx{PR, &flat, {}, 42};
    const double d = spec(BuildingKind::Fabricator).radius_m;
    const DVec3 a = find_gate_site(ctx, BuildingKind::Fabricator, START, 10.0, 5.0, START, false);
    const DVec3 b = find_gate_site(ctx, BuildingKind::Fabricator, START, 10.0, 5.0, START, false);
    // Both calls have identical arguments, so the entry reserved by the first is what pushes the
    // second away: two radii plus 18 m between centres.
    EXPECT_GE(gate_sites_ground_m(a, b), 2.0 * d + 18.0 - 1e-6);
    EXPECT_EQ(ctx.reserved.size(), 2u);
}

TEST(GateSites, SeededColonyStandsFinishedWithCrewHopperAndStock) {
    Simulation world = Simulation::create(0, 42, glm::vec3(START));
    const Resources before = world.factions[0].resources;
    const size_t units_before = world.units.size();
    seed_full_colony(world, START, 0, false, std::nullopt);

    ASSERT_EQ(world.buildings.size(), 9u);
    const TangentBasis t = tangent_basis(START);
    for (size_t i = 0; i < 9; ++i) {
        const ColonyRow& row = FULL_COLONY_LAYOUT[i];
        const Building& b = world.buildings[i];
        EXPECT_EQ(b.kind, row.kind) << i;
        EXPECT_EQ(b.state, BuildingState::operational()) << i;
        EXPECT_EQ(b.health, spec(row.kind).max_hp) << i;
        EXPECT_EQ(b.faction, 0) << i;
        // In a layout row first_m runs east and second_m north.
        const DVec3 want = glm::normalize(START + (row.first_m / PR) * t.east + (row.second_m / PR) * t.north);
        EXPECT_LT(gate_sites_ground_m(b.normal, want), 1e-3) << i;
    }
    EXPECT_EQ(world.buildings[6].carriers, 4u) << "the extractor's workers";
    EXPECT_EQ(world.units.size(), units_before + 39);
    // Pins the starting count too: 40 − 39 leaves one unit in a fresh world.
    EXPECT_EQ(units_before + 39, 40u);
    ASSERT_EQ(world.hoppers.size(), 1u);
    EXPECT_EQ(world.hoppers[0].fuel_kg, 7600.0f);
    EXPECT_LT(gate_sites_ground_m(world.hoppers[0].normal, world.buildings[7].normal), 1.0);
    const Resources& after = world.factions[0].resources;
    // The stock is added to what the faction already had, not set to a fixed amount.
    EXPECT_EQ(after.metal, before.metal + 2000.0f);
    EXPECT_EQ(after.regolith, before.regolith + 2000.0f);
    EXPECT_EQ(after.water, before.water + 500.0f);
}

TEST(GateSites, PadSiteMovesThePadAndItsPlant) {
    Simulation world = Simulation::create(0, 42, glm::vec3(START));
    const DVec3 pad = moved(START, -480.0, 130.0);
    seed_full_colony(world, START, 0, true, pad);
    ASSERT_EQ(world.buildings.size(), 9u);
    EXPECT_LT(gate_sites_ground_m(world.buildings[7].normal, pad), 1e-3);
    // Building 8 keeps its 55 m distance from the pad when building 7 is moved, so the two travel
    // together.
    EXPECT_NEAR(gate_sites_ground_m(world.buildings[8].normal, pad), 55.0, 0.01);
}
