/*
 * Checks the strict ordering that ranks deposits for the commander: nearest colony first, then the
 * larger amount, then the smaller cell. Candidates are built to differ in chosen keys, and most
 * pairs are compared both ways round to catch a predicate that answers true in both directions. An
 * empty colony list makes the current position the reference point instead.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "ai_commander/ai_commander.h"
#include "ai_commander/deposit_order.h"

using namespace vesk;

namespace {

DVec3 deposit_order_east(const DVec3& p, double m) {
    const TangentBasis b = tangent_basis(p);
    return offset_on_sphere(p, b.east, b.north, m / R, 0.0);
}

// Sets the three fields the order compares and leaves the others at their defaults.
AiVisibleDeposit deposit_order_candidate(const DVec3& at, float amount, int32_t i, int32_t j) {
    AiVisibleDeposit d;
    d.normal = at;
    d.amount = amount;
    d.cell = {i, j};
    return d;
}

}  // namespace

TEST(DepositOrder, NearestColonyThenRicherThenCell) {
    const DVec3 home = normalize(DVec3(0.2, 0.4, 0.9));
    const std::vector<AiColony> colonies{AiColony{home, home}};
    // Lies 100 km east, on the same side as both deposits, so far is closer to it than near is.
    // Measuring from current instead of the colony would reverse the result.
    const DVec3 current = deposit_order_east(home, 100000.0);
    const auto near = deposit_order_candidate(deposit_order_east(home, 500.0), 10.0f, 5, 5);
    // Has both the larger amount and the smaller cell, yet loses: 800 m against 500 m decides
    // before either is looked at.
    const auto far = deposit_order_candidate(deposit_order_east(home, 800.0), 900.0f, 0, 0);
    EXPECT_TRUE(ai_commander::cmp_by_colony_distance(colonies, current, near, far));
    EXPECT_FALSE(ai_commander::cmp_by_colony_distance(colonies, current, far, near));

    // The cell {9, 9} is worse than {5, 5}, so winning here shows the amount is compared before
    // the cell.
    const auto rich = deposit_order_candidate(deposit_order_east(home, 500.0), 20.0f, 9, 9);
    EXPECT_TRUE(ai_commander::cmp_by_colony_distance(colonies, current, rich, near));
    // 4 is below 5 in the first cell number, while 7 is above 5 in the second: the first number
    // decides.
    const auto same_low = deposit_order_candidate(deposit_order_east(home, 500.0), 10.0f, 4, 7);
    EXPECT_TRUE(ai_commander::cmp_by_colony_distance(colonies, current, same_low, near));
    const auto same_second = deposit_order_candidate(deposit_order_east(home, 500.0), 10.0f, 5, 4);
    EXPECT_TRUE(ai_commander::cmp_by_colony_distance(colonies, current, same_second, near));
    // A candidate must not precede itself, as std::sort and similar algorithms require a strict
    // weak ordering.
    EXPECT_FALSE(ai_commander::cmp_by_colony_distance(colonies, current, near, near));

    // The two zeros are equal under ==, so a plain comparison would call these candidates
    // equivalent. The order must still tell them apart, with +0 counted as the richer.
    const auto pos_zero = deposit_order_candidate(deposit_order_east(home, 500.0), +0.0f, 5, 5);
    const auto neg_zero = deposit_order_candidate(deposit_order_east(home, 500.0), -0.0f, 5, 5);
    EXPECT_TRUE(ai_commander::cmp_by_colony_distance(colonies, current, pos_zero, neg_zero));
    EXPECT_FALSE(ai_commander::cmp_by_colony_distance(colonies, current, neg_zero, pos_zero));
}

TEST(DepositOrder, EmptyColonyListUsesCurrentAndNanPositionsGoLast) {
    const DVec3 current = normalize(DVec3(0.1, 0.2, 0.97));
    const std::vector<AiColony> none;
    // Amount and cell are equal in both, which leaves the distance from current, 200 m against 100
    // m, to decide.
    const auto a = deposit_order_candidate(deposit_order_east(current, 200.0), 1.0f, 0, 0);
    const auto b = deposit_order_candidate(deposit_order_east(current, 100.0), 1.0f, 0, 0);
    EXPECT_TRUE(ai_commander::cmp_by_colony_distance(none, current, b, a));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Comparisons with NaN are false, which would break the ordering if the distance were used
    // raw. Even an amount of 1000 must not lift this deposit above one with a real position.
    const auto lost = deposit_order_candidate(DVec3(nan, 0.0, 1.0), 1000.0f, 0, 0);
    const auto lost_poor = deposit_order_candidate(DVec3(0.0, nan, 1.0), 1.0f, 0, 0);
    EXPECT_TRUE(ai_commander::cmp_by_colony_distance(none, current, a, lost));
    EXPECT_FALSE(ai_commander::cmp_by_colony_distance(none, current, lost, a));
    // Both NaN candidates count as π·R away; the richer one comes first.
    EXPECT_TRUE(ai_commander::cmp_by_colony_distance(none, current, lost, lost_poor));
    EXPECT_FALSE(ai_commander::cmp_by_colony_distance(none, current, lost_poor, lost));
}
