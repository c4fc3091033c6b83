// Digging follows the step's length: 15 kg per second of dt, whatever the step rate.

#include <gtest/gtest.h>

#include "simulation/site_world.h"

using namespace vesk;
using vesk::fixtures::ColonyWorld;

TEST(MinersDigRate, OneStepDigsFifteenKilogramsPerSecondOfItsLength) {
    struct Case {
        float dt;
        float load;
    };
    for (const Case& k : {Case{1.0f / 30.0f, 0.5f}, Case{0.1f, 1.5f}, Case{1.0f, 15.0f}, Case{4.0f, 40.0f}}) {
        ColonyWorld w;
        Deposit d;
        d.normal = w.at(200.0);
        d.radius_m = 6.0;
        d.kind = DepositKind::Regolith;
        d.max = 1000.0f;
        d.amount = 500.0f;
        d.cell = {0, 9};
        w.sim.deposits.push_back(d);
        w.sim.units.normal[0] = d.normal;
        w.sim.units.prev_normal[0] = d.normal;
        w.sim.units.has_move[0] = 0;
        w.sim.units.gather_deposit[0] = 0;
        w.sim.tick = 1;  // not a tick on which the miner looks for extractors
        w.sim.step(k.dt);
        EXPECT_FLOAT_EQ(w.sim.units.load[0], k.load) << k.dt;
    }
}
