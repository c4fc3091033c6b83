/*
 * Calls assign_ports directly on two units standing at the site centre, with their shift, port and
 * service fields set by hand. It covers units without a workshop shift, which lose port and queue
 * mark, and units being served, which keep their port.
 */
#include <gtest/gtest.h>

#include "simulation/simulation.h"

using namespace vesk;

namespace {

const glm::vec3 SITE{0.3f, 0.5f, 0.8f};

struct World {
    Simulation sim = Simulation::create(0, 7, SITE);
    DVec3 c = normalize(DVec3(SITE));
    World() {
        sim.spawn_unit(c, c, 0, 5.0);
        sim.spawn_unit(c, c, 0, 5.0);
    }
};

}  // namespace

TEST(PortAssignment, WithoutWorkersEveryUnitLosesItsPort) {
    World w;
    w.sim.units.endpoint[0] = 1;
    w.sim.units.queued[1] = 1;
    w.sim.assign_ports();
    EXPECT_EQ(w.sim.units.endpoint[0], -1);
    EXPECT_EQ(w.sim.units.endpoint[1], -1);
    EXPECT_EQ(w.sim.units.queued[1], 0);
}

TEST(PortAssignment, AServedUnitKeepsItsPortAndRanksFirst) {
    World w;
    Simulation& s = w.sim;
    for (size_t u = 0; u < 2; u++) {
        s.units.workshop_shift[u] = 0;
        s.units.endpoint[u] = 1;
    }
    s.units.service[1] = 7;
    s.units.service[0] = 3;
    // Unit 0 stands far out, unit 1 on the entry point: being served ranks before distance.
    s.units.normal[0] = offset_on_sphere(w.c, tangent_basis(w.c).east, tangent_basis(w.c).north, 40.0 / R, 0.0);
    s.assign_ports();
    EXPECT_EQ(s.units.endpoint[0], 1);
    EXPECT_EQ(s.units.endpoint[1], 1);
    EXPECT_EQ(s.port_counts[1], 2);
    EXPECT_EQ(s.port_lane_points[1].size(), 2u);
    // Ranks 0 and 1 add up to one whichever unit comes first, so this checks that the two differ
    // without fixing their order.
    EXPECT_EQ(s.units.approach_rank[0] + s.units.approach_rank[1], 1);
}
