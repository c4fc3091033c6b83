/*
 * Advances the colony economy by single ticks and checks stocks, workshops, unit orders and
 * extractors. The tests write the FactionState fields by hand, including lists that run parallel
 * by index, then call run_colony_economy and compare with the rate per second times the tick
 * length. Some results need several ticks in a row, so the order of the calls and the state left
 * between them matter. The energy boost and the formation targets are plain functions and are
 * tested without running a tick.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "core/log.h"
#include "simulation/production/colony_economy.h"
#include "simulation/simulation.h"
#include "simulation/site_world.h"

using namespace vesk;
using namespace vesk::simulation;

namespace {

// One tick is a thirtieth of a second; the expected amounts below are rates multiplied by it.
constexpr float COLONY_ECONOMY_DT = 1.0f / 30.0f;

struct ColonyEconomyWorld : vesk::fixtures::SiteWorld {
    size_t add_deposit(double east_m, float amount) {
        return SiteWorld::add_deposit(at(east_m), amount, 200.0f, DepositKind::Regolith, 3);
    }
};

}  // namespace

// A surplus raises the boost up to 1.5: 15 against 10 gives 1.25, 20 against 10 reaches the limit
// and 50 against 10 stays there. A shortage does not push it below 1, and zero consumption gives 1
// as well.
TEST(ColonyEconomy, BoostFollowsTheEnergySurplus) {
    struct Case {
        float produce, consume, boost;
    };
    for (const Case& k : {Case{5.0f, 0.0f, 1.0f}, Case{0.0f, 0.0f, 1.0f}, Case{20.0f, 10.0f, 1.5f},
                          Case{50.0f, 10.0f, 1.5f}, Case{15.0f, 10.0f, 1.25f}, Case{5.0f, 10.0f, 1.0f}}) {
        EXPECT_FLOAT_EQ(energy_boost(k.produce, k.consume), k.boost) << k.produce << " / " << k.consume;
    }
}

TEST(ColonyEconomy, EnergyAndCapsAndWorkshops) {
    ColonyEconomyWorld w;
    FactionState& f = w.sim.factions[0];
    f.e_produce = 20.0f;
    f.e_consume = 10.0f;
    f.regolith_produce = 300.0f;
    f.resources.regolith = 225.0f;
    f.resources.metal = 400.0f;
    // The workshop lists share one index. The second workshop is switched off and has to keep its
    // regolith untouched.
    f.workshops = {w.at(0.0), w.at(50.0)};
    f.workshop_enabled = {1, 0};
    f.workshop_regolith = {10.0f, 10.0f};
    f.workshop_metal = {0.0f, 0.0f};
    f.workshop_cycle = {0.99f, 0.0f};
    run_colony_economy(w.sim, COLONY_ECONOMY_DT);
    // Energy is the balance of the moment, 20 - 10, and is not multiplied by the tick length.
    EXPECT_FLOAT_EQ(f.resources.energy, 10.0f);
    // 225 + 300/30 would be 235, so the stock is cut at 230. Metal, starting at 400, is cut to
    // 250.
    EXPECT_FLOAT_EQ(f.resources.regolith, 230.0f);
    EXPECT_FLOAT_EQ(f.resources.metal, 250.0f);
    // 1.5 kg/s at boost 1.5 for one tick.
    const float take = 1.5f * 1.5f * COLONY_ECONOMY_DT;
    EXPECT_FLOAT_EQ(f.workshop_regolith[0], 10.0f - take);
    EXPECT_FLOAT_EQ(f.workshop_metal[0], take);
    // take is 0.075, so the cycle moves by about 0.0094 to 0.9994 and stays just short of a full
    // one.
    EXPECT_NEAR(f.workshop_cycle[0], 0.99 + take * 0.125, 1e-6);
    EXPECT_FLOAT_EQ(f.workshop_regolith[1], 10.0f);
}

TEST(ColonyEconomy, SideQueueHoldsAtNearlyOneWithoutMetalThenMakesTheUnitOnTheSecondTick) {
    ColonyEconomyWorld w;
    FactionState& f = w.sim.factions[0];
    f.factory_queue = 1;
    // A unit costs 20 metal, so 19.9 has to hold the order back however long it waits.
    f.factory_metal = 19.9f;
    f.factory_progress = 0.9995f;
    const size_t before = w.sim.units.size();
    run_colony_economy(w.sim, COLONY_ECONOMY_DT);
    EXPECT_FLOAT_EQ(f.factory_progress, 0.999f);
    run_colony_economy(w.sim, COLONY_ECONOMY_DT);
    EXPECT_FLOAT_EQ(f.factory_progress, 0.999f);
    EXPECT_EQ(w.sim.units.size(), before);

    f.factory_metal = 20.0f;
    // The metal is there now, but this tick just carries the progress from 0.999 over the line.
    // The unit appears on the next one.
    run_colony_economy(w.sim, COLONY_ECONOMY_DT);
    EXPECT_EQ(w.sim.units.size(), before);
    EXPECT_EQ(f.factory_queue, 1u);
    log::Capture cap;
    w.sim.tick = 77;
    run_colony_economy(w.sim, COLONY_ECONOMY_DT);
    EXPECT_EQ(w.sim.units.size(), before + 1);
    EXPECT_EQ(f.factory_queue, 0u);
    EXPECT_FLOAT_EQ(f.factory_metal, 0.0f);
    EXPECT_EQ(f.spawn_count, 1u);
    EXPECT_TRUE(cap.contains("Фабрика стороны 0: тессарина по заказу построена (очередь 0, металла 0, тик 77)"));
}

// A rate of 60 per second gives 60/30 = 2 units of progress in one tick. Two units are made for
// 2·20 metal, three stay in the queue and no progress is left over.
TEST(ColonyEconomy, SideQueueMakesSeveralUnitsOnlyFromWholeProgress) {
    ColonyEconomyWorld w;
    FactionState& f = w.sim.factions[0];
    f.factory_queue = 5;
    f.factory_metal = 100.0f;
    f.tessarin_rate = 60.0f;  // two units' progress in one tick
    const size_t before = w.sim.units.size();
    run_colony_economy(w.sim, COLONY_ECONOMY_DT);
    EXPECT_EQ(w.sim.units.size(), before + 2);
    EXPECT_EQ(f.factory_queue, 3u);
    EXPECT_FLOAT_EQ(f.factory_metal, 60.0f);
    EXPECT_NEAR(f.factory_progress, 0.0, 1e-5);
}

TEST(ColonyEconomy, OnlyTheFirstOfTwoFactoriesMakesAUnitInATick) {
    ColonyEconomyWorld w;
    const size_t a = w.add(BuildingKind::TessFactory, 0.0);
    const size_t b = w.add(BuildingKind::TessFactory, 80.0);
    FactionState& f = w.sim.factions[0];
    // Enough metal for both orders, so a shortage cannot be what holds the second factory back.
    f.factory_metal = 100.0f;
    w.sim.buildings[a].queue = 2;
    w.sim.buildings[b].queue = 1;
    w.sim.buildings[a].order_progress = 0.9999f;
    w.sim.buildings[b].order_progress = 0.9999f;
    const size_t before = w.sim.units.size();
    log::Capture cap;
    w.sim.tick = 12;
    run_colony_economy(w.sim, COLONY_ECONOMY_DT);
    EXPECT_EQ(w.sim.units.size(), before + 1);
    EXPECT_EQ(w.sim.buildings[a].queue, 1u);
    EXPECT_EQ(w.sim.buildings[b].queue, 1u);
    // The second factory does not even gain progress in the tick in which the first one makes its
    // unit.
    EXPECT_FLOAT_EQ(w.sim.buildings[b].order_progress, 0.9999f);
    EXPECT_FLOAT_EQ(f.factory_metal, 80.0f);
    EXPECT_TRUE(cap.contains(fmt::format(
        "Фабрика {} стороны 0: тессарина по заказу построена (в очереди этой фабрики 1, металла 80, тик 12)", a)));
    // A factory that lacks metal holds at 0.999 and makes nothing.
    f.factory_metal = 10.0f;
    run_colony_economy(w.sim, COLONY_ECONOMY_DT);
    EXPECT_EQ(w.sim.units.size(), before + 1);
    // The progress drops back from 0.9999 to 0.999 while the factory waits for metal.
    EXPECT_FLOAT_EQ(w.sim.buildings[b].order_progress, 0.999f);
}

TEST(ColonyEconomy, GridFormationRowsMoveAwayFromTheGate) {
    ColonyEconomyWorld w;
    const DVec3 rally = w.at(0.0);
    const DVec3 gate = w.at(0.0, -10.0);  // south of the rally: forward is north
    struct Case {
        uint32_t n;
        double forward_m, side_m;
    };
    // Rows hold six places 3.4 m apart, from -8.5 to 8.5 m. Place 5 ends the first row, place 6
    // starts the second at 3.4 m forward, and place 12 starts the third at 6.8 m.
    for (const Case& k : {Case{0, 0.0, -8.5}, Case{5, 0.0, 8.5}, Case{6, 3.4, -8.5}, Case{12, 6.8, -8.5}}) {
        const DVec3 t = factory_formation_target(gate, rally, k.n, false);
        const DVec3 d = (t - rally) * R;
        EXPECT_NEAR(glm::dot(d, w.tb.north), k.forward_m, 1e-3) << k.n;
        // Seen from outside, side is to the right of forward (north): east.
        EXPECT_NEAR(glm::dot(d, w.tb.east), k.side_m, 1e-3) << k.n;
    }
    // The spiral: unit 4 stands 3.4·2 = 6.8 m from the rally.
    const DVec3 s = factory_formation_target(gate, rally, 4, true);
    EXPECT_NEAR(glm::length(s - rally) * R, 6.8, 1e-3);
}

TEST(ColonyEconomy, ExtractorsDrainTheirDepositsIntoTheirStores) {
    ColonyEconomyWorld w;
    const size_t e = w.add(BuildingKind::Extractor, 0.0);
    const size_t d = w.add_deposit(0.0, 100.0f);
    FactionState& f = w.sim.factions[0];
    // The two lists are paired by position: the first deposit feeds the first extractor building.
    f.extractor_deposits = {d};
    f.extractor_buildings = {e};
    w.sim.tick = 5;
    run_colony_economy(w.sim, COLONY_ECONOMY_DT);
    EXPECT_FLOAT_EQ(w.sim.deposits[d].amount, 100.0f - 4.0f * COLONY_ECONOMY_DT);
    EXPECT_FLOAT_EQ(w.sim.buildings[e].store, 4.0f * COLONY_ECONOMY_DT);
    // Stops before the lookup below, because operator[] on a missing cell would insert an empty
    // entry. The tick shows when the deposit was last changed.
    ASSERT_TRUE(w.sim.depleted_cells.count(w.sim.deposits[d].cell));
    EXPECT_EQ(w.sim.depleted_cells[w.sim.deposits[d].cell].tick, 5u);
    // A full store takes nothing.
    w.sim.buildings[e].store = spec(BuildingKind::Extractor).store_cap;
    run_colony_economy(w.sim, COLONY_ECONOMY_DT);
    EXPECT_FLOAT_EQ(w.sim.deposits[d].amount, 100.0f - 4.0f * COLONY_ECONOMY_DT);

    // Without extractor buildings listed, each listed deposit loses 8 per second.
    f.extractor_buildings.clear();
    run_colony_economy(w.sim, COLONY_ECONOMY_DT);
    // The sum covers three runs: 4 per second into the store, nothing while the store was full,
    // then 8 per second.
    EXPECT_FLOAT_EQ(w.sim.deposits[d].amount, 100.0f - 4.0f * COLONY_ECONOMY_DT - 8.0f * COLONY_ECONOMY_DT);
}
