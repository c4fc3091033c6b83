// Extractor carriers for a store that only a damaged save can hold.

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

// A negative or not-a-number store asks for one carrier, as an empty one does.
TEST(HaulingStore, AnExtractorStoreBelowZeroOrNotANumberAsksForOneCarrier) {
    for (const float stock : {-100.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f}) {
        ColonyWorld w;
        w.sim.factions[0].resources.regolith = 0.0f;
        const size_t d = add_deposit(w.sim, w.at(30.0), 0.5f);  // spent: the extractor always wants carriers
        const size_t b = w.add(BuildingKind::Extractor, 30.0);
        w.sim.buildings[b].carriers = 3;
        w.sim.buildings[b].store = stock;
        w.sim.factions[0].extractor_deposits = {d};
        w.sim.factions[0].extractor_buildings = {b};
        idle_units(w, 5, 20.0);
        plan_hauling(w.sim, 0);
        EXPECT_EQ(miners_of(w.sim, d), 1u) << stock;
    }
}
