// Work assignment at its limit: the cap on units sent to distant deposits within one call.

#include <gtest/gtest.h>

#include "simulation/site_world.h"
#include "simulation/logistics/colony_management.h"

using namespace vesk;
using namespace vesk::simulation;
using vesk::fixtures::ColonyWorld;

namespace {

// A regolith deposit of 1,000 kg capacity holding the amount.
size_t add_regolith(ColonyWorld& w, const DVec3& p, float amount) {
    return w.add_deposit(p, amount, 1000.0f, DepositKind::Regolith, 17);
}

}  // namespace

// 21 idle units at home, a deposit at home for eight of them and five 800 m away: with a
// deposit near home the distant ones take units only while far < idle div 4 + 3 = 8.
TEST(ColonyWorkCaps, DistantDepositsStopTakingUnitsAtTheCapWithinOneCall) {
    ColonyWorld w;
    w.sim.home_sites[0] = w.c;
    w.sim.factions[0].resources.regolith = 0.0f;
    const size_t near = add_regolith(w, w.at(30.0), 500.0f);
    std::vector<size_t> distant;
    for (int k = 0; k < 5; k++) distant.push_back(add_regolith(w, w.at(800.0, 20.0 * k), 500.0f));
    w.idle_units(21, 20.0);
    assign_colony_work(w.sim, 0);
    EXPECT_EQ(w.miners_of(near), 8u);
    size_t far = 0;
    for (const size_t d : distant) far += w.miners_of(d);
    EXPECT_EQ(far, 8u);
}
