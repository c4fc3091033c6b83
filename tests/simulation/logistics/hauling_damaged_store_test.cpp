// Extractor carriers for a store that only a damaged save can hold.

#include <gtest/gtest.h>

#include <limits>

#include "simulation/site_world.h"
#include "simulation/logistics/colony_management.h"

using namespace vesk;
using namespace vesk::simulation;
using vesk::fixtures::ColonyWorld;

namespace {

// A regolith deposit of 1,000 kg capacity holding the amount.
size_t hauling_damaged_store_add_regolith(ColonyWorld& w, const DVec3& p, float amount) {
    return w.add_deposit(p, amount, 1000.0f, DepositKind::Regolith, 17);
}

}  // namespace

// A negative or not-a-number store asks for one carrier, as an empty one does.
TEST(HaulingStore, AnExtractorStoreBelowZeroOrNotANumberAsksForOneCarrier) {
    for (const float stock : {-100.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f}) {
        ColonyWorld w;
        w.sim.factions[0].resources.regolith = 0.0f;
        const size_t d = hauling_damaged_store_add_regolith(w, w.at(30.0), 0.5f);  // spent: the extractor always wants carriers
        const size_t b = w.add(BuildingKind::Extractor, 30.0);
        w.sim.buildings[b].carriers = 3;
        w.sim.buildings[b].store = stock;
        w.sim.factions[0].extractor_deposits = {d};
        w.sim.factions[0].extractor_buildings = {b};
        w.idle_units(5, 20.0);
        plan_hauling(w.sim, 0);
        EXPECT_EQ(w.miners_of(d), 1u) << stock;
    }
}
