/*
 * Runs a small colony for ten simulated minutes without orders and checks that its economy flows,
 * its books balance and the run is repeatable. Regolith has to become metal in the Fabricators,
 * reach the factory and come out as robots. After each step the side's resource totals are
 * compared with what its stores hold. The whole run is done twice from one seed, and the final
 * state hashes must agree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "simulation/simulation.h"
#include "simulation/state_hash.h"

using namespace vesk;

namespace {

const glm::vec3 LOGISTICS_RUN_SITE{0.3f, 0.5f, 0.8f};
constexpr float LOGISTICS_RUN_DT = 1.0f / 30.0f;
// 18,000 steps at 30 per second are 600 seconds.
constexpr uint64_t TEN_MINUTES = 18'000;
constexpr size_t ROBOTS = 20;
constexpr uint32_t QUEUED = 3;

// The factory is kept as an index into sim.buildings, which stays meaningful when the Layout is
// returned or the list grows.
struct Layout {
    Simulation sim;
    size_t factory = 0;
};

// One colony working by itself: a main base, two reactors (every building powered), a
// warehouse, two Fabricators with three carriers each, an extractor on a deposit, a unit
// factory with three robots queued, one free deposit and twenty robots. The side starts with
// nothing in store, so every kilogram of metal has passed through the Fabricators.
Layout colony(uint64_t seed) {
    Layout l{Simulation::create(0, seed, LOGISTICS_RUN_SITE)};
    Simulation& sim = l.sim;
    const DVec3 c = sim.units.normal[0];
    const TangentBasis tb = tangent_basis(c);
    // Dividing metres by the radius R turns them into angles on the sphere.
    const auto at = [&](double east_m, double north_m) {
        return offset_on_sphere(c, tb.east, tb.north, east_m / R, north_m / R);
    };
    const auto deposit = [&](double east_m, double north_m, float amount) {
        Deposit d;
        d.normal = at(east_m, north_m);
        d.radius_m = 6.0;
        d.max = amount;
        d.amount = amount;
        // The list's length goes into the cell, so the two deposits made here get different cells.
        d.cell = {9000 + static_cast<int32_t>(sim.deposits.size()), 77};
        sim.deposits.push_back(d);
        return d.normal;
    };
    const DVec3 extractor_site = deposit(90.0, 70.0, 3000.0f);
    deposit(-80.0, 110.0, 3000.0f);

    const auto add = [&](BuildingKind k, const DVec3& p) {
        Building b = Building::create(k, p, tb.north, BuildingState::operational());
        if (k == BuildingKind::MainBase) b.colony_id = 1;
        if (k == BuildingKind::Fabricator) b.carriers = 3;
        if (k == BuildingKind::TessFactory) b.queue = QUEUED;
        sim.add_building(b);
        return sim.buildings.size() - 1;
    };
    add(BuildingKind::MainBase, at(0.0, 35.0));
    add(BuildingKind::Reactor, at(-50.0, 0.0));
    add(BuildingKind::Reactor, at(-50.0, 35.0));
    add(BuildingKind::Warehouse, at(50.0, 10.0));
    add(BuildingKind::Fabricator, at(0.0, -45.0));
    add(BuildingKind::Fabricator, at(45.0, -45.0));
    add(BuildingKind::Extractor, extractor_site);
    l.factory = add(BuildingKind::TessFactory, at(-50.0, -45.0));
    sim.next_colony_id = 1;

    // Starts at 1 because the new simulation already holds unit 0, whose position served as the
    // centre; the total is then 20.
    for (size_t i = 1; i < ROBOTS; i++) sim.spawn_unit(c, c, 0, 15.0);
    FactionState& f = sim.factions[0];
    f.resources.metal = 0.0f;
    f.resources.regolith = 0.0f;
    f.resources.water = 0.0f;
    // Totals and building contents are emptied together. Clearing one without the other would
    // start the run with books that disagree.
    for (Building& b : sim.buildings) b.store = b.feed_a = b.feed_b = 0.0f;
    return l;
}

bool logistics_run_finite(const DVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The side's totals against what its Operational stores hold.
struct Stores {
    double regolith = 0.0, metal = 0.0, water = 0.0;
};
// In a main base or warehouse store is regolith, feed_a metal and feed_b water. Other kinds are
// skipped because their stock is not part of the side's totals, such as the input waiting in a
// Fabricator.
Stores stores_of(const Simulation& sim, size_t side) {
    Stores s;
    for (const Building& b : sim.buildings) {
        if (side_index(b.faction) != side || !b.state.is_operational()) continue;
        if (b.kind != BuildingKind::MainBase && b.kind != BuildingKind::Warehouse) continue;
        s.regolith += b.store;
        s.metal += b.feed_a;
        s.water += b.feed_b;
    }
    return s;
}

// An ASSERT in a helper returns from the helper alone, so the caller has to test HasFatalFailure
// afterwards to stop the run.
void expect_finite(const Simulation& sim) {
    const UnitColumns& u = sim.units;
    for (size_t i = 0; i < u.size(); i++) {
        ASSERT_TRUE(logistics_run_finite(u.normal[i]) && logistics_run_finite(u.move_target[i])) << "unit " << i;
        ASSERT_TRUE(std::isfinite(u.load[i])) << "unit " << i;
    }
    for (const FactionState& f : sim.factions) {
        ASSERT_TRUE(std::isfinite(f.resources.metal) && std::isfinite(f.resources.regolith));
        ASSERT_TRUE(std::isfinite(f.resources.water) && std::isfinite(f.factory_metal));
        for (float x : f.workshop_regolith) ASSERT_TRUE(std::isfinite(x));
        for (float x : f.workshop_metal) ASSERT_TRUE(std::isfinite(x));
    }
    for (const Building& b : sim.buildings) {
        ASSERT_TRUE(std::isfinite(b.store) && std::isfinite(b.feed_a) && std::isfinite(b.feed_b));
    }
}

}  // namespace

TEST(LogisticsRun, AColonyWorksByItselfForTenMinutesAndRepeatsExactly) {
    std::vector<uint64_t> hashes;
    for (int run = 0; run < 2; run++) {
        Layout l = colony(31);
        Simulation& sim = l.sim;
        const FactionState& f = sim.factions[0];
        // No step has run yet: the set-up alone must have filled these lists and powered the
        // buildings, or the run would fail later for a less obvious reason.
        ASSERT_EQ(f.colony_centres.size(), 2u);
        ASSERT_EQ(f.workshops.size(), 2u);
        ASSERT_EQ(f.extractor_buildings.size(), 1u);
        ASSERT_EQ(f.factory_gates.size(), 1u);
        for (const Building& b : sim.buildings) ASSERT_EQ(b.powered, 1) << debug_name(b.kind);

        float most_factory_metal = 0.0f;
        float most_workshop_metal = 0.0f;
        for (uint64_t t = 0; t < TEN_MINUTES; t++) {
            sim.step(LOGISTICS_RUN_DT);
            // The carriers' transfers keep totals and stores moving together, so what the
            // synchronisation left at the start of the step still holds at its end.
            const Stores s = stores_of(sim, 0);
            ASSERT_NEAR(f.resources.regolith, s.regolith, 0.01) << "tick " << sim.tick;
            ASSERT_NEAR(f.resources.metal, s.metal, 0.01) << "tick " << sim.tick;
            ASSERT_NEAR(f.resources.water, s.water, 0.01) << "tick " << sim.tick;
            // Metal is spent as work goes on, so the peak is recorded; the amount left at the end
            // could be low even after a good run.
            most_factory_metal = std::max(most_factory_metal, f.factory_metal);
            for (float m : f.workshop_metal) most_workshop_metal = std::max(most_workshop_metal, m);
            // Checking all columns is done once per simulated minute, ten times in the loop, and
            // once more after the last step.
            if (t % 1800 == 0) {
                expect_finite(sim);
                if (HasFatalFailure()) return;
            }
        }
        expect_finite(sim);
        if (HasFatalFailure()) return;

        // Regolith went through the Fabricators into metal and on to the factory.
        EXPECT_GT(most_workshop_metal, 0.0f);
        EXPECT_GE(most_factory_metal, 20.0f);
        size_t side0 = 0;
        for (size_t i = 0; i < sim.units.size(); i++) side0 += sim.units.faction[i] == 0 ? 1 : 0;
        EXPECT_GT(side0, ROBOTS) << "no queued robot came out";
        EXPECT_LT(sim.buildings[l.factory].queue, QUEUED);
        // Ties the spawn counter to the growth of the side: with all three queued robots out, 23
        // units less the initial 20 give 3.
        EXPECT_EQ(f.spawn_count, static_cast<uint32_t>(side0 - ROBOTS));
        hashes.push_back(state_hash(sim));
    }
    // Both runs use seed 31, so a difference means that something besides the seed and the steps
    // influenced the state.
    EXPECT_EQ(hashes[0], hashes[1]);
}
