/*
 * Steps a small colony through propellant production and checks what its units carry, what ends up
 * in hopper 0, and what happens when a destination vanishes in mid-trip. step_watching advances
 * the world and collects loads and refuelling rates into a RunRecord, because both can be gone
 * again by the last tick. One test repeats the whole run from the same seed and compares end
 * states. The other steps until it finds a CO2 carrier, removes its Sabatier and reads the unit's
 * columns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "command/command.h"
#include "simulation/logistics/job_kinds.h"
#include "simulation/simulation.h"
#include "simulation/site_world.h"
#include "simulation/state_hash.h"

using namespace vesk;

namespace {

constexpr float PROPELLANT_RUN_DT = 1.0f / 30.0f;
constexpr uint8_t PROPELLANT_RUN_CO2 = 1, PROPELLANT_RUN_H2 = 2, PROPELLANT_RUN_O2 = 3, PROPELLANT_RUN_CH4 = 4, PROPELLANT_RUN_WATER = 5;

// One side with a MainBase holding water, two Reactors, the four chemical plants, a pad whose
// hopper is half full, and 20 robots; buildings in index order as listed.
struct PropellantRunColony : vesk::fixtures::SiteWorld {
    size_t base = 0, compressor = 0, electrolyzer = 0, sabatier = 0, fuel_plant = 0, pad = 0;

    explicit PropellantRunColony(uint64_t seed) : SiteWorld(seed) {
        base = add(BuildingKind::MainBase, 0.0, 0.0);
        add(BuildingKind::Reactor, -45.0, 30.0);
        add(BuildingKind::Reactor, -45.0, -30.0);
        compressor = add(BuildingKind::Compressor, 40.0, 30.0);
        electrolyzer = add(BuildingKind::Electrolyzer, 40.0, -30.0);
        sabatier = add(BuildingKind::Sabatier, 70.0, 0.0);
        fuel_plant = add(BuildingKind::FuelPlant, 0.0, 60.0);
        pad = add(BuildingKind::LandingPad, 0.0, -70.0);
        sim.buildings[base].feed_b = 230.0f;
        sim.factions[0].resources.water = 230.0f;
        // Needs the pad added above, since at(0) throws while there is no hopper. The first test
        // later expects more than these 3800 kg.
        sim.hoppers.at(0).fuel_kg = 3800.0f;
        while (sim.units.size() < 20) sim.spawn_unit(c, c, 0, 15.0);
    }
};

struct RunRecord {
    std::array<bool, 6> carried{};  // by ISRU substance
    bool propellant_carried = false;
    float best_refuel = 0.0f;
};

void step_watching(PropellantRunColony& w, uint64_t ticks, RunRecord& rec) {
    const UnitColumns& u = w.sim.units;
    for (uint64_t t = 0; t < ticks; t++) {
        w.sim.step(PROPELLANT_RUN_DT);
        for (size_t i = 0; i < u.size(); i++) {
            // A load this close to zero counts as empty, whatever kind the unit still shows.
            if (u.load[i] <= 0.001f) continue;
            // Kind 11 sets flag 1 and kind 15 sets flag 5; the range check keeps the index inside
            // the six flags.
            if (u.load_kind[i] >= 11 && u.load_kind[i] <= 15) rec.carried[u.load_kind[i] - 10] = true;
            if (u.load_kind[i] == 4) rec.propellant_carried = true;
        }
        rec.best_refuel = std::max(rec.best_refuel, w.sim.hoppers[0].refuel_kg_s);
    }
}

}  // namespace

// 27000 ticks of 1/30 s are 900 s. What was carried is judged from the record, the stock and
// totals from the final state.
TEST(PropellantRun, AColonyRunsTheWholeChainForFifteenMinutesDeterministically) {
    constexpr uint64_t TICKS = 27000;
    PropellantRunColony a(11);
    RunRecord rec;
    step_watching(a, TICKS, rec);

    for (const uint8_t s : {PROPELLANT_RUN_CO2, PROPELLANT_RUN_H2, PROPELLANT_RUN_O2, PROPELLANT_RUN_CH4, PROPELLANT_RUN_WATER}) EXPECT_TRUE(rec.carried[s]) << "substance " << int(s);
    EXPECT_TRUE(rec.propellant_carried);
    for (size_t i = 0; i < 3; i++) EXPECT_GT(a.sim.isru_totals[i], 0.0f) << i;
    EXPECT_GT(a.sim.hoppers[0].fuel_kg, 3800.0f);
    EXPECT_FLOAT_EQ(rec.best_refuel, 20.0f);

    PropellantRunColony b(11);
    RunRecord again;
    step_watching(b, TICKS, again);
    // Same seed and same number of ticks, so the results must match exactly; a tolerance would
    // hide a run that drifts slightly.
    EXPECT_EQ(state_hash(a.sim), state_hash(b.sim));
    EXPECT_EQ(a.sim.isru_totals, b.sim.isru_totals);
    EXPECT_EQ(a.sim.hoppers[0].fuel_kg, b.sim.hoppers[0].fuel_kg);
}

TEST(PropellantRun, RemovingTheSabatierOfACo2TripDropsTheLoadInsteadOfFillingItsSuccessor) {
    PropellantRunColony w(5);
    UnitColumns& u = w.sim.units;
    // Until a carrier is on its way to the Sabatier with CO2.
    std::optional<size_t> carrier;
    // Gives up after 20000 ticks, about 11 minutes; the ASSERT below then reports that no such
    // trip was found.
    for (int t = 0; t < 20000 && !carrier; t++) {
        w.sim.step(PROPELLANT_RUN_DT);
        for (size_t i = 0; i < u.size() && !carrier; i++) {
            if (u.isru_to[i] == static_cast<int32_t>(w.sabatier) && u.load_kind[i] == 10 + PROPELLANT_RUN_CO2 && u.load[i] > 1.0f) {
                carrier = i;
            }
        }
    }
    ASSERT_TRUE(carrier.has_value());
    const size_t k = *carrier;
    // The FuelPlant takes the Sabatier's index; its feed_a holds methane, not CO2.
    ASSERT_EQ(w.fuel_plant, w.sabatier + 1);
    w.sim.apply(std::vector<Command>{cmd::RemoveBuilding{0, w.sabatier}});
    ASSERT_EQ(w.sim.buildings[w.sabatier].kind, BuildingKind::FuelPlant);

    // No step has run since the command, so applying it must itself have cleared the trip, the
    // load and the job.
    EXPECT_EQ(u.isru_from[k], -1);
    EXPECT_EQ(u.isru_to[k], -1);
    EXPECT_EQ(u.isru_substance[k], 0);
    EXPECT_EQ(u.load[k], 0.0f);
    EXPECT_EQ(u.load_kind[k], 0);
    EXPECT_EQ(u.job_kind[k], simulation::JOB_NONE);

    // No CO2 is ever bound for or delivered to anything but a Sabatier afterwards.
    for (int t = 0; t < 900; t++) {
        w.sim.step(PROPELLANT_RUN_DT);
        for (size_t i = 0; i < u.size(); i++) {
            if (u.isru_substance[i] != PROPELLANT_RUN_CO2 && u.load_kind[i] != 10 + PROPELLANT_RUN_CO2) continue;
            // Has to be an ASSERT, because -1 would be used as a building index in the next check.
            ASSERT_GE(u.isru_to[i], 0) << "unit " << i << " tick " << t;
            EXPECT_EQ(w.sim.buildings[u.isru_to[i]].kind, BuildingKind::Sabatier) << "unit " << i << " tick " << t;
        }
    }
}
