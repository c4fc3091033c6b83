/*
 * Tests how orders to queue and unqueue a unit are routed between the queues of factory buildings
 * and a side's own queue. Each test builds a fresh world, sets queues and progress by hand, sends
 * a single command through the simulation's command entry point, then reads the state back.
 * Several also match the logged line, so the wording of those messages is part of what is checked.
 */
#include <gtest/gtest.h>


#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "core/log.h"
#include "simulation/production/power.h"
#include "simulation/orders/factory_queue.h"
#include "simulation/simulation.h"
#include "world/building_frame.h"
#include "simulation/site_world.h"

using namespace vesk;

namespace {

struct FactoryQueueWorld : vesk::fixtures::SiteWorld {
    // Through the command check: a zero gate, meaning "any factory", must pass it.
    void run(const Command& c) { sim.apply(std::span<const Command>(&c, 1)); }
    // Unit direction of the building's gate, which lets a test aim an order at one particular
    // factory.
    DVec3 gate_of(size_t b) const { return normalize(building_frame(sim.buildings[b]).gate); }
};
using vesk::fixtures::HALF_BUILT;

// The zero default gate leaves the choice of factory to the queue rules; the default rally is an
// arbitrary unit vector.
Command queue(uint8_t faction, DVec3 gate = DVec3(0.0), DVec3 rally = DVec3(0.0, 1.0, 0.0)) {
    return cmd::QueueTessarin{faction, gate, rally};
}
Command unqueue(uint8_t faction, DVec3 gate = DVec3(0.0)) { return cmd::UnqueueTessarin{faction, gate}; }

}  // namespace

TEST(FactoryQueue, WithoutAGateTheShortestQueueTakesTheOrderFirstOnTies) {
    struct Case {
        uint32_t qa, qb, wa, wb;
    };
    // With queues 3 and 1 the second factory is shorter and goes to 2; with 2 and 2 the tie goes
    // to the factory added first, which goes to 3.
    for (const Case& k : {Case{3, 1, 3, 2}, Case{2, 2, 3, 2}}) {
        FactoryQueueWorld w;
        const size_t a = w.add(BuildingKind::TessFactory, 0.0);
        const size_t b = w.add(BuildingKind::TessFactory, 100.0);
        w.sim.buildings[a].queue = k.qa;
        w.sim.buildings[b].queue = k.qb;
        w.run(queue(0));
        EXPECT_EQ(w.sim.buildings[a].queue, k.wa);
        EXPECT_EQ(w.sim.buildings[b].queue, k.wb);
        // An order taken by a building must not be counted in the side queue as well.
        EXPECT_EQ(w.sim.factions[0].factory_queue, 0u);
    }
}

TEST(FactoryQueue, AGateChoosesTheNearestFactoryWhateverTheQueuesAndSetsTheOrderPoints) {
    FactoryQueueWorld w;
    const size_t a = w.add(BuildingKind::TessFactory, 0.0);
    const size_t b = w.add(BuildingKind::TessFactory, 100.0);
    const size_t site = w.add(BuildingKind::TessFactory, 200.0, 0.0, 0, HALF_BUILT);
    // Nine waiting orders against none: the shortest-queue rule would pick the other factory, so
    // only the gate can explain a result of 10.
    w.sim.buildings[b].queue = 9;
    log::Capture cap;
    w.sim.tick = 40;
    // Doubling the gate makes it non-unit, while the stored order gate is still expected to match
    // the normalized frame gate.
    w.run(queue(0, w.gate_of(b) * 2.0));
    EXPECT_EQ(w.sim.buildings[a].queue, 0u);
    EXPECT_EQ(w.sim.buildings[b].queue, 10u);
    const auto frame = building_frame(w.sim.buildings[b]);
    EXPECT_LT(glm::length(w.sim.factions[0].order_gate - normalize(frame.gate)), 1e-12);
    EXPECT_LT(glm::length(w.sim.factions[0].order_rally - normalize(frame.rally)), 1e-12);
    EXPECT_TRUE(cap.contains(fmt::format("BUS QueueTessarin: сторона 0, фабрика {} — очередь 10 шт (металл 0/20, тик 40)", b)));
    // A site under construction never receives an order.
    w.run(queue(0, w.gate_of(site)));
    EXPECT_EQ(w.sim.buildings[site].queue, 0u);
}

TEST(FactoryQueue, WithoutFactoriesTheSideQueueUsesTheFirstGateOrRefuses) {
    FactoryQueueWorld w;
    FactionState& f = w.sim.factions[0];
    f.factory_gates.clear();
    f.factory_rallies.clear();
    // Non-zero progress shows that a refused order leaves it alone, whereas the accepted one
    // below, taking the queue from 0 to 1, resets it.
    f.factory_progress = 0.5f;
    log::Capture cap;
    w.sim.tick = 9;
    w.run(queue(0));
    EXPECT_EQ(f.factory_queue, 0u);
    EXPECT_FLOAT_EQ(f.factory_progress, 0.5f);
    EXPECT_TRUE(cap.contains("BUS QueueTessarin: у стороны 0 нет готовой фабрики — отказ"));

    f.factory_gates = {w.at(10.0), w.at(50.0)};
    f.factory_rallies = {w.at(20.0), w.at(60.0)};
    // The spreads differ per gate, so the copied value tells which gate was used: 1 for the first,
    // 0 for the second.
    f.factory_spread = {1, 0};
    f.factory_metal = 5.0f;
    w.run(queue(0));
    EXPECT_EQ(f.factory_queue, 1u);
    EXPECT_FLOAT_EQ(f.factory_progress, 0.0f);
    EXPECT_EQ(f.order_gate_set, 0);
    EXPECT_EQ(f.order_spread, 1);
    EXPECT_LT(glm::length(f.order_gate - f.factory_gates[0]), 1e-12);
    EXPECT_LT(glm::length(f.order_rally - f.factory_rallies[0]), 1e-12);
    EXPECT_TRUE(cap.contains("BUS QueueTessarin: сторона 0, очередь 1 шт, металла на фабрике 5/20 (тик 9)"));

    // A gate given with the order forces it and takes the spread of the nearest listed gate.
    w.run(queue(0, w.at(49.0), w.at(90.0)));
    EXPECT_EQ(f.factory_queue, 2u);
    EXPECT_EQ(f.order_gate_set, 1);
    // The gate at 49 is nearest to the listed one at 50, hence spread 0, yet the order keeps its
    // own points 49 and 90 rather than the listed 50 and 60.
    EXPECT_EQ(f.order_spread, 0);
    EXPECT_LT(glm::length(f.order_gate - w.at(49.0)), 1e-12);
    EXPECT_LT(glm::length(f.order_rally - w.at(90.0)), 1e-12);
}

// Faction byte 2 addresses index 1 of the factions. The log differs by path: an order taken by a
// building prints side 1, while the refusal and the side queue print the byte as sent, 2.
TEST(FactoryQueue, FactionByteTwoWorksOnSideOneAndPrintsBothWays) {
    FactoryQueueWorld w;
    const size_t f1 = w.add(BuildingKind::TessFactory, 0.0, 0.0, 1);
    log::Capture cap;
    w.run(queue(2));
    EXPECT_EQ(w.sim.buildings[f1].queue, 1u);
    EXPECT_TRUE(cap.contains(fmt::format("BUS QueueTessarin: сторона 1, фабрика {} — очередь 1 шт", f1)));

    // A second world without buildings forces the side-queue path.
    FactoryQueueWorld v;
    v.sim.factions[1].factory_gates.clear();
    v.sim.factions[1].factory_rallies.clear();
    log::Capture cap2;
    v.run(queue(2));
    EXPECT_TRUE(cap2.contains("BUS QueueTessarin: у стороны 2 нет готовой фабрики — отказ"));
    v.sim.factions[1].factory_gates = {v.at(10.0)};
    v.sim.factions[1].factory_rallies = {v.at(20.0)};
    v.run(queue(2));
    EXPECT_TRUE(cap2.contains("BUS QueueTessarin: сторона 2, очередь 1 шт"));
}

// Four removals run in sequence: the first factory wins the 1 to 1 tie, then the second factory is
// emptied, then the side queue, and the last finds nothing and must stay at 0 instead of wrapping
// round.
TEST(FactoryQueue, UnqueueTakesTheLongestQueueThenTheSideQueueAndClearsProgressAtZero) {
    FactoryQueueWorld w;
    const size_t a = w.add(BuildingKind::TessFactory, 0.0);
    const size_t b = w.add(BuildingKind::TessFactory, 100.0);
    FactionState& f = w.sim.factions[0];
    w.sim.buildings[a].queue = 1;
    w.sim.buildings[b].queue = 1;
    w.sim.buildings[a].order_progress = 0.4f;
    f.factory_queue = 1;
    f.factory_progress = 0.7f;
    log::Capture cap;
    w.run(unqueue(0));
    EXPECT_EQ(w.sim.buildings[a].queue, 0u);
    EXPECT_FLOAT_EQ(w.sim.buildings[a].order_progress, 0.0f);
    EXPECT_TRUE(cap.contains(fmt::format("BUS UnqueueTessarin: сторона 0, фабрика {} — очередь 0 шт (тик 0)", a)));
    w.run(unqueue(0));
    EXPECT_EQ(w.sim.buildings[b].queue, 0u);
    // The side's progress survives while buildings absorb the removals; it is cleared only when
    // the side queue itself reaches zero.
    EXPECT_FLOAT_EQ(f.factory_progress, 0.7f);
    w.run(unqueue(0));
    EXPECT_EQ(f.factory_queue, 0u);
    EXPECT_FLOAT_EQ(f.factory_progress, 0.0f);
    w.run(unqueue(0));
    EXPECT_EQ(f.factory_queue, 0u);
}

TEST(FactoryQueue, UnqueueWithAGateMayPickASiteAndLeavesItAtZero) {
    FactoryQueueWorld w;
    w.add(BuildingKind::TessFactory, 0.0);
    const size_t site = w.add(BuildingKind::TessFactory, 100.0, 0.0, 0, HALF_BUILT);
    w.sim.factions[0].factory_queue = 2;
    w.run(unqueue(0, w.gate_of(site)));
    EXPECT_EQ(w.sim.buildings[site].queue, 0u);
    // The gate settles on the site, whose queue is already empty, and the removal does not fall
    // through to the side queue, which keeps its 2.
    EXPECT_EQ(w.sim.factions[0].factory_queue, 2u);
}

TEST(FactoryQueue, QueuesSaturate) {
    FactoryQueueWorld w;
    const size_t a = w.add(BuildingKind::TessFactory, 0.0);
    // This is the largest 32-bit unsigned value, so a plain increment would wrap to 0 and lose the
    // whole queue.
    w.sim.buildings[a].queue = 4294967295u;
    w.run(queue(0));
    EXPECT_EQ(w.sim.buildings[a].queue, 4294967295u);
}
