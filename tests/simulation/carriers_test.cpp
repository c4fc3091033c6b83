/*
 * Runs carrier_drive once on a lone unit that works for workshop 0, then reads the status,
 * movement and shift it leaves behind. The World constructor spawns the unit and gives the
 * workshop one stock entry of each kind.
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
        sim.units.workshop_shift[0] = 0;
        sim.factions[0].workshop_regolith = {0.0f};
        sim.factions[0].workshop_metal = {0.0f};
    }
};

}  // namespace

TEST(CarrierDrive, AnIdleWorkerStopsAndShowsWhetherItsWorkshopIsFull) {
    struct Case {
        float held;
        uint8_t want;
    };
    // The two stocks sit on either side of the full mark: 229 gives status 2 and 230 gives status
    // 3.
    for (const Case& c : {Case{229.0f, 2}, Case{230.0f, 3}}) {
        World w;
        w.sim.factions[0].workshop_regolith[0] = c.held;
        w.sim.carrier_drive(0);
        EXPECT_EQ(w.sim.units.ustatus[0], c.want) << c.held;
        EXPECT_EQ(w.sim.units.has_move[0], 0);
    }
}

TEST(CarrierDrive, AWorkerWithALoadAndNoJobLeavesItsShiftKeepingTheLoad) {
    World w;
    w.sim.units.load[0] = 20.0f;
    w.sim.units.load_kind[0] = 1;
    w.sim.carrier_drive(0);
    EXPECT_EQ(w.sim.units.workshop_shift[0], -1);
    EXPECT_FLOAT_EQ(w.sim.units.load[0], 20.0f);
}

TEST(CarrierDrive, AJobWithoutAPortWaitsForOne) {
    World w;
    w.sim.set_job(0, 1, 0);
    w.sim.units.endpoint[0] = -1;
    // Set beforehand so that the 0 expected below proves the drive stopped the unit.
    w.sim.units.has_move[0] = 1;
    w.sim.carrier_drive(0);
    EXPECT_EQ(w.sim.units.ustatus[0], 1);
    EXPECT_EQ(w.sim.units.has_move[0], 0);
}
