// Points carried by commands are directions: the world stores them normalised.

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "simulation/simulation.h"

using namespace vesk;

namespace {

const glm::vec3 APPLY_POINTS_SITE{0.3f, 0.5f, 0.8f};

}  // namespace

// (0, 2, 0) becomes exactly (0, 1, 0). (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8), compared
// within 1e-15 because those fractions are not exact in binary.
TEST(ApplyPoints, BuildSitesAndDepositsFromCommandsAreNormalised) {
    Simulation sim = Simulation::create(0, 7, APPLY_POINTS_SITE);
    const DVec3 site(0.0, 2.0, 0.0);
    sim.apply(std::vector<Command>{cmd::SetBuildSites{0, {site, DVec3(3.0, 0.0, 4.0)}}});
    ASSERT_EQ(sim.factions[0].build_sites.size(), 2u);
    EXPECT_EQ(sim.factions[0].build_sites[0], DVec3(0.0, 1.0, 0.0));
    EXPECT_NEAR(glm::length(sim.factions[0].build_sites[1] - DVec3(0.6, 0.0, 0.8)), 0.0, 1e-15);

    Deposit d;
    d.normal = DVec3(0.0, 0.0, 5.0);
    d.radius_m = 6.0;
    d.max = 100.0f;
    d.amount = 100.0f;
    d.cell = {123, 456};
    sim.apply(std::vector<Command>{cmd::SetDeposits{{d}}});
    bool found = false;
    // Searches by cell, so the deposit's position in the list does not matter; found keeps the
    // test from passing when nothing matched.
    for (const Deposit& k : sim.deposits) {
        if (k.cell != d.cell) continue;
        found = true;
        EXPECT_EQ(k.normal, DVec3(0.0, 0.0, 1.0));
    }
    EXPECT_TRUE(found);
}
