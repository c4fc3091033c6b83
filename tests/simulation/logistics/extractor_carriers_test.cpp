// Colony management's extractor carriers and the release of units whose group move is over.

#include <gtest/gtest.h>

#include "simulation/logistics/colony_management.h"
#include "simulation/site_world.h"

using namespace vesk;
using namespace vesk::simulation;
using vesk::fixtures::ColonyWorld;

// The side has no warehouse: its stores hold 230.
TEST(ExtractorCarriers, AnExtractorGetsOneCarrierPerFortyHeldUpToItsFreePlaces) {
    struct Case {
        const char* what;
        DepositKind kind;
        float amount;  // left in the deposit
        float store;   // held by the extractor
        uint32_t carriers;
        uint32_t already;  // units on the deposit before
        float regolith;
        float water;
        // Counts only the units the pass adds, without those already on the deposit.
        size_t want_new;
    };
    const DepositKind REG = DepositKind::Regolith;
    const DepositKind ICE = DepositKind::Ice;
    // The number wanted is the store divided by 40, rounded up, then cut to the free places: 100 /
    // 40 gives 3, but 4 places with 2 taken leave 2. On a live deposit a store below one load
    // waits, with a small tolerance that lets 39.999 pass and 39.99 not. A spent deposit, at 0.5,
    // sends one unit even for a part load or an empty store. Ice stops once water reaches 230 - 40
    // = 190.
    const Case cases[] = {
        {"a store of 100 asks for three", REG, 500.0f, 100.0f, 5, 0, 0.0f, 0.0f, 3},
        {"a store of 100 with two free places gets two", REG, 500.0f, 100.0f, 4, 2, 0.0f, 0.0f, 2},
        {"a full crew gets nobody", REG, 500.0f, 100.0f, 3, 3, 0.0f, 0.0f, 0},
        {"a stopped extractor gets nobody", REG, 500.0f, 100.0f, 0, 0, 0.0f, 0.0f, 0},
        {"20 held on a spent deposit asks for one", REG, 0.5f, 20.0f, 5, 0, 0.0f, 0.0f, 1},
        {"less than a load on a live deposit waits", REG, 500.0f, 39.99f, 5, 0, 0.0f, 0.0f, 0},
        {"39.999 counts as a load", REG, 500.0f, 39.999f, 5, 0, 0.0f, 0.0f, 1},
        {"regolith stores all but full still take carriers", REG, 500.0f, 100.0f, 5, 0, 229.99f, 0.0f, 3},
        {"full regolith stores take nobody", REG, 500.0f, 100.0f, 5, 0, 229.9995f, 0.0f, 0},
        {"ice while water is short", ICE, 500.0f, 100.0f, 5, 0, 0.0f, 189.9f, 3},
        {"ice with water at the stores less 40", ICE, 500.0f, 100.0f, 5, 0, 0.0f, 190.0f, 0},
        {"a spent ice deposit with an empty store asks for one", ICE, 0.5f, 0.0f, 5, 0, 0.0f, 0.0f, 1},
        {"an ice store below a load waits", ICE, 500.0f, 30.0f, 5, 0, 0.0f, 0.0f, 0},
    };
    for (const Case& k : cases) {
        ColonyWorld w;
        FactionState& f = w.sim.factions[0];
        const size_t d = w.add_deposit(w.at(60.0), k.amount, 1000.0f, k.kind, 3);
        const size_t b = w.add(BuildingKind::Extractor, 60.0);
        // The regolith and water limits in the table hold only for stores of 230, so the case
        // stops here if the extractor has added warehouse capacity.
        ASSERT_EQ(f.warehouse_capacity, 0.0f);
        w.sim.buildings[b].carriers = k.carriers;
        w.sim.buildings[b].store = k.store;
        // The two lists run in parallel: the same position holds a deposit and the extractor that
        // works it, so both must be set together.
        f.extractor_deposits = {d};
        f.extractor_buildings = {b};
        f.resources.regolith = k.regolith;
        f.resources.water = k.water;
        // Eight units are enough for each case: at most three are already on the deposit, and the
        // other five cover the three that may be wanted.
        w.idle_units(8, 20.0);
        // The idle units start at index 1, after the unit the world comes with.
        for (uint32_t i = 0; i < k.already; i++) w.sim.units.gather_deposit[1 + i] = static_cast<int32_t>(d);
        plan_hauling(w.sim, 0);
        EXPECT_EQ(w.miners_of(d) - k.already, k.want_new) << k.what;
    }
}

TEST(ExtractorCarriers, TheNearestFreeHandsGoAndShiftWorkersOnlyWhenTheyAreShort) {
    struct Case {
        const char* what;
        size_t free_units;    // standing 200 m west of the deposit
        bool workers_nearby;  // three workshop workers without a job 10 to 12 m from it, a busy one at 5 m
        size_t want_free;
        size_t want_workers;
    };
    // Each case wants three carriers. Workers are considered only when the free hands are fewer
    // than that, and from then on distance alone decides, so in the second case the single free
    // hand loses its place to three nearer workers.
    const Case cases[] = {
        {"enough free hands: workers stay on shift", 3, true, 3, 0},
        // Short of free hands, the workers join the list and the nearest three of all go.
        {"one free hand far off: three workers go instead", 1, true, 0, 3},
        {"no workers to fill in", 1, false, 1, 0},
    };
    for (const Case& k : cases) {
        ColonyWorld w;
        w.sim.factions[0].resources.regolith = 0.0f;
        const size_t d = w.add_deposit(w.at(0.0, 300.0), 500.0f, 1000.0f, DepositKind::Regolith, 3);
        const size_t b = w.add(BuildingKind::Extractor, 0.0, 300.0);
        // Eight places are more than the three loads need, so the store sets the number of
        // carriers here.
        w.sim.buildings[b].carriers = 8;
        w.sim.buildings[b].store = 120.0f;  // three loads
        w.sim.factions[0].extractor_deposits = {d};
        w.sim.factions[0].extractor_buildings = {b};
        w.idle_units(k.free_units, -200.0);
        std::vector<size_t> workers;
        if (k.workers_nearby) {
            // The last worker stands closest but gets a job below, so a choice by distance alone
            // would wrongly include it.
            for (double m : {12.0, 10.0, 11.0, 5.0}) workers.push_back(w.unit_at(w.at(m, 300.0)));
            // Shift 0 is a real shift; a unit without one has -1, which is what a drafted worker
            // must end with.
            for (size_t u : workers) w.sim.units.workshop_shift[u] = 0;
            w.sim.units.job_kind[workers[3]] = 1;  // the nearest is busy
        }
        plan_hauling(w.sim, 0);
        size_t free_taken = 0, workers_taken = 0;
        for (size_t u = 1; u <= k.free_units; u++) free_taken += w.sim.units.gather_deposit[u] == static_cast<int32_t>(d);
        for (size_t u : workers) workers_taken += w.sim.units.gather_deposit[u] == static_cast<int32_t>(d);
        EXPECT_EQ(free_taken, k.want_free) << k.what;
        EXPECT_EQ(workers_taken, k.want_workers) << k.what;
        // The worker at 12 m is the farthest of the three drafted, so its cleared shift shows that
        // the release reaches the last one chosen too.
        if (k.want_workers > 0) {
            EXPECT_EQ(w.sim.units.gather_deposit[workers[3]], -1) << "a worker with a job stays";
            EXPECT_EQ(w.sim.units.workshop_shift[workers[0]], -1) << "a drafted worker leaves its shift";
        }
    }
}

TEST(IdleRoles, AUnitThatArrivedWithoutATaskLeavesItsGroup) {
    struct Case {
        const char* what;
        // Changes one column of a unit that would otherwise lose its group. The lambdas capture
        // nothing, so they convert to this plain function pointer.
        void (*set)(UnitColumns&, size_t);
        bool keeps_group;
    };
    // Each case after the first adds a single reason to stay in the group, so a failure names the
    // condition that was missed. The 0 written to a deposit, shift, site or target column is a
    // valid index and counts as a task.
    const Case cases[] = {
        {"arrived with no task", [](UnitColumns&, size_t) {}, false},
        {"still walking", [](UnitColumns& c, size_t u) { c.has_move[u] = 1; }, true},
        {"mining", [](UnitColumns& c, size_t u) { c.gather_deposit[u] = 0; }, true},
        {"on a workshop shift", [](UnitColumns& c, size_t u) { c.workshop_shift[u] = 0; }, true},
        {"building", [](UnitColumns& c, size_t u) { c.build_site[u] = 0; }, true},
        {"attacking a unit", [](UnitColumns& c, size_t u) { c.attack_unit[u] = 0; }, true},
        {"attacking a building", [](UnitColumns& c, size_t u) { c.attack_building[u] = 0; }, true},
        {"an avatar", [](UnitColumns& c, size_t u) { c.avatar[u] = 1; }, true},
        {"leaving a port", [](UnitColumns& c, size_t u) { c.exiting[u] = 1; }, true},
        {"of the other side", [](UnitColumns& c, size_t u) { c.faction[u] = 1; }, true},
        {"dead", [](UnitColumns& c, size_t u) { c.state[u] = UNIT_DEAD; }, true},
    };
    for (const Case& k : cases) {
        ColonyWorld w;
        const size_t u = w.unit_at(w.at(10.0));
        w.sim.units.group[u] = 7;
        k.set(w.sim.units, u);
        // The pass runs for side 0, which is why a unit of faction 1 keeps its group even though
        // it is idle.
        clear_idle_roles(w.sim, 0);
        // Group 0 means no group, so 7 stands for any membership that could be lost.
        EXPECT_EQ(w.sim.units.group[u], k.keeps_group ? 7u : 0u) << k.what;
    }
}
