/*
 * Checks how dug deposits refill: the amount follows from what was left in a cell, the tick it was
 * recorded and the current tick. depleted_cells and the deposit list are tied together by the cell
 * key, and regrow_deposits writes the result into the deposit. The clamping is tested directly on
 * regrown_amount.
 */
#include <gtest/gtest.h>

#include <vector>

#include "simulation/production/deposit_list.h"
#include "simulation/simulation.h"

using namespace vesk;

namespace {

Simulation world_with_deposit(float max) {
    Simulation sim = Simulation::create(0, 3, glm::vec3(0.0f, 0.0f, 1.0f));
    Deposit d;
    d.normal = DVec3(0.0, 0.0, 1.0);
    d.radius_m = 20.0;
    d.max = max;
    d.amount = max;
    d.cell = {5, 5};
    sim.deposits = {d};
    return sim;
}

}  // namespace

TEST(Regrowth, DugDepositRegrowsPointEightPerSecondUntilFull) {
    Simulation sim = world_with_deposit(300.0f);
    sim.depleted_cells[{5, 5}] = DepletedCell{100.0f, 1000};
    struct Step {
        uint64_t tick;
        float amount;
        bool remembered;
    };
    // At 30 ticks a second, 900 ticks are 30 s and add 24. The missing 200 take 250 s or 7500
    // ticks, so the cell is full at 8500 and its entry is dropped.
    const Step steps[] = {
        {1000, 100.0f, true},
        {1900, 124.0f, true},
        {8499, 299.97333f, true},
        {8500, 300.0f, false},
    };
    for (const Step& s : steps) {
        sim.tick = s.tick;
        sim.regrow_deposits();
        EXPECT_FLOAT_EQ(sim.deposits[0].amount, s.amount) << s.tick;
        EXPECT_EQ(sim.depleted_cells.contains({5, 5}), s.remembered) << s.tick;
    }
    EXPECT_EQ(sim.deposits[0].amount, 300.0f);
}

// An unsigned 100 - 5000 would wrap to a huge elapsed time and fill the deposit at once.
TEST(Regrowth, EntryFromTheFutureDoesNotGoBackInTime) {
    Simulation sim = world_with_deposit(300.0f);
    sim.depleted_cells[{5, 5}] = DepletedCell{80.0f, 5000};
    sim.tick = 100;
    sim.regrow_deposits();
    EXPECT_EQ(sim.deposits[0].amount, 80.0f);
    EXPECT_TRUE(sim.depleted_cells.contains({5, 5}));
}

TEST(Regrowth, AmountsStayWithinZeroAndMax) {
    const DepletedCell below{-50.0f, 0};
    EXPECT_EQ(simulation::regrown_amount(below, 0, 300.0f), 0.0f);
    const DepletedCell above{400.0f, 0};
    EXPECT_EQ(simulation::regrown_amount(above, 0, 300.0f), 300.0f);
    // NaN fails both comparisons of an ordinary clamp and would pass through it, so it needs its
    // own way to zero.
    const DepletedCell nan{std::numeric_limits<float>::quiet_NaN(), 0};
    EXPECT_EQ(simulation::regrown_amount(nan, 0, 300.0f), 0.0f);
}

TEST(Regrowth, WithoutDugCellsEveryDepositIsFull) {
    Simulation sim = world_with_deposit(300.0f);
    sim.deposits[0].amount = 12.0f;
    sim.depleted_cells[{9, 9}] = DepletedCell{1.0f, 0};  // a cell with no deposit in the list
    sim.regrow_deposits();
    EXPECT_EQ(sim.deposits[0].amount, 300.0f);
    EXPECT_TRUE(sim.depleted_cells.contains({9, 9}));
    // An empty map must still refill the deposit, not end the call early.
    sim.depleted_cells.clear();
    sim.deposits[0].amount = 12.0f;
    sim.regrow_deposits();
    EXPECT_EQ(sim.deposits[0].amount, 300.0f);
}
