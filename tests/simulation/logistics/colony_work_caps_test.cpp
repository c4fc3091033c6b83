// Work assignment at its limit: the cap on units sent to distant deposits within one call.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "simulation/site_world.h"
#include "simulation/logistics/colony_management.h"

using namespace vesk;
using namespace vesk::simulation;
using vesk::fixtures::ColonyWorld;

namespace {

size_t add_deposit(Simulation& sim, const DVec3& p, float amount) {
    Deposit d;
    d.normal = p;
    d.radius_m = 6.0;
    d.kind = DepositKind::Regolith;
    d.max = 1000.0f;
    d.amount = amount;
    d.cell = {static_cast<int32_t>(sim.deposits.size()), 17};
    sim.deposits.push_back(d);
    return sim.deposits.size() - 1;
}

// n idle units of side 0 standing in a row at the point; the world's own first unit is removed.
void idle_units(ColonyWorld& w, size_t n, double east_m) {
    w.sim.units.state[0] = UNIT_DEAD;
    for (size_t i = 0; i < n; i++) {
        const DVec3 p = w.at(east_m, static_cast<double>(i));
        w.sim.spawn_unit(p, p, 0, 0.0);
        const size_t u = w.sim.units.size() - 1;
        w.sim.units.normal[u] = p;
        w.sim.units.has_move[u] = 0;
    }
}

size_t miners_of(const Simulation& sim, size_t d) {
    size_t n = 0;
    for (size_t u = 0; u < sim.units.size(); u++) n += sim.units.live(u) && sim.units.gather_deposit[u] == static_cast<int32_t>(d);
    return n;
}

}  // namespace

// 21 idle units at home, a deposit at home for eight of them and five 800 m away: with a
// deposit near home the distant ones take units only while far < idle div 4 + 3 = 8.
TEST(ColonyWorkCaps, DistantDepositsStopTakingUnitsAtTheCapWithinOneCall) {
    ColonyWorld w;
    w.sim.home_sites[0] = w.c;
    w.sim.factions[0].resources.regolith = 0.0f;
    const size_t near = add_deposit(w.sim, w.at(30.0), 500.0f);
    std::vector<size_t> distant;
    for (int k = 0; k < 5; k++) distant.push_back(add_deposit(w.sim, w.at(800.0, 20.0 * k), 500.0f));
    idle_units(w, 21, 20.0);
    assign_colony_work(w.sim, 0);
    EXPECT_EQ(miners_of(w.sim, near), 8u);
    size_t far = 0;
    for (const size_t d : distant) far += miners_of(w.sim, d);
    EXPECT_EQ(far, 8u);
}
