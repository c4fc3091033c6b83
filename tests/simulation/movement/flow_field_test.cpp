#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "simulation/movement/flow_field.h"
#include "simulation/simulation.h"

using namespace vesk;

namespace {

const DVec3 FLOW_FIELD_ORIGIN(0.0, 0.0, 1.0);
const DVec3 EAST(1.0, 0.0, 0.0);
const DVec3 NORTH(0.0, 1.0, 0.0);

DVec3 flow_field_at(double east_m, double north_m) { return offset_on_sphere(FLOW_FIELD_ORIGIN, EAST, NORTH, east_m / R, north_m / R); }

Circle circle_at(double east_m, double north_m, double radius_m) { return Circle{flow_field_at(east_m, north_m), radius_m / R}; }

// An empty field of dim × dim cells of `cell` metres centred on ORIGIN, goal far away.
FlowField hand_field(uint64_t dim, double cell) {
    FlowField f;
    f.centre = FLOW_FIELD_ORIGIN;
    const TangentBasis tb = tangent_basis(FLOW_FIELD_ORIGIN);
    f.axis_a = tb.east;
    f.axis_b = tb.north;
    f.cell = cell;
    f.dim = dim;
    f.half_size = cell * static_cast<double>(dim) / 2.0;
    f.dirs.assign(dim * dim, glm::dvec2(0.0));
    f.goal = flow_field_at(20000.0, 0.0);
    return f;
}

}  // namespace

TEST(FlowField, NoFieldWhenStartAndGoalAreCloseAsMeasuredFromTheirMidpoint) {
    // Goal and start 20 m apart lie 10 m from their midpoint: margin + 10 decides.
    const DVec3 goal = flow_field_at(10.0, 0.0);
    const DVec3 start = flow_field_at(-10.0, 0.0);
    EXPECT_FALSE(flowfield::build(goal, start, {}, UNIT_RADIUS, 14.9).has_value());
    EXPECT_FALSE(flowfield::build(goal, start, {}, UNIT_RADIUS, -100.0).has_value());
    EXPECT_TRUE(flowfield::build(goal, start, {}, UNIT_RADIUS, 15.1).has_value());
}

TEST(FlowField, OpenGroundSizesTheGridByTheMove) {
    struct Case {
        double apart_m, margin_m, cell, half_size;
        uint64_t dim;
    } cases[] = {
        {400.0, 40.0, 5.0, 380.0, 152},              // F = 240: cells of 5 m, half size F + 140
        {6000.0, 40.0, 3040.0 / 90.0, 3180.0, 189},  // F = 3040: cells of F / 90
        {60.0, -5.0, 5.0, 170.0, 68},                // F = 30: a negative margin counts as 0
        {15000.0, 0.0, 60.0, 7640.0, 255},           // F = 7500: cells capped at 60 m
    };
    for (const Case& c : cases) {
        const auto f = flowfield::build(flow_field_at(c.apart_m / 2, 0.0), flow_field_at(-c.apart_m / 2, 0.0), {}, UNIT_RADIUS, c.margin_m);
        ASSERT_TRUE(f.has_value()) << c.apart_m;
        EXPECT_NEAR(f->cell, c.cell, c.cell * 1e-5) << c.apart_m;  // local coordinates are projections
        EXPECT_NEAR(f->half_size, c.half_size, c.half_size * 1e-5) << c.apart_m;
        EXPECT_EQ(f->dim, c.dim) << c.apart_m;
        EXPECT_EQ(f->dirs.size(), c.dim * c.dim);
    }
}

TEST(FlowField, GoalOffTheGridOrInsideAGrownCircleGivesNoField) {
    // 15 km from the midpoint: the grid stops at 8000 m.
    EXPECT_FALSE(flowfield::build(flow_field_at(15000.0, 0.0), flow_field_at(-15000.0, 0.0), {}, UNIT_RADIUS, 0.0).has_value());
    const DVec3 goal = flow_field_at(100.0, 0.0);
    const std::vector<Circle> building{circle_at(102.0, 0.0, 3.0)};
    EXPECT_FALSE(flowfield::build(goal, flow_field_at(-100.0, 0.0), building, UNIT_RADIUS, 40.0).has_value());
}

TEST(FlowField, CellsNextToTheGoalPointStraightAtIt) {
    const DVec3 goal = flow_field_at(100.0, 0.0);
    const auto f = flowfield::build(goal, flow_field_at(-100.0, 0.0), {}, UNIT_RADIUS, 40.0);
    ASSERT_TRUE(f.has_value());
    const glm::dvec2 g = f->local(goal);
    const uint64_t q = static_cast<uint64_t>(std::floor((g.x + f->half_size) / f->cell));
    const uint64_t r = static_cast<uint64_t>(std::floor((g.y + f->half_size) / f->cell));
    EXPECT_EQ(f->dirs[r * f->dim + q], glm::dvec2(0.0));                    // the goal cell
    EXPECT_EQ(f->dirs[r * f->dim + q + 1], glm::dvec2(-1.0, 0.0));         // east of it
    EXPECT_EQ(f->dirs[(r - 1) * f->dim + q], glm::dvec2(0.0, 1.0));        // south of it
    // A diagonal neighbour of the goal heads straight for it, (−0.7071, −0.7071).
    const glm::dvec2 diagonal = f->dirs[(r + 1) * f->dim + q + 1];
    EXPECT_NEAR(diagonal.x, -std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(diagonal.y, -std::sqrt(0.5), 1e-15);
}

TEST(FlowField, TraceLeadsAroundAnObstacleToTheGoal) {
    const DVec3 goal = flow_field_at(150.0, 0.0);
    const DVec3 start = flow_field_at(-150.0, 0.0);
    const std::vector<Circle> rock{circle_at(0.0, 0.0, 20.0)};
    const auto f = flowfield::build(goal, start, rock, UNIT_RADIUS, 40.0);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->cell, 5.0);
    const std::vector<DVec3> path = flowfield::trace(*f, start);
    ASSERT_GE(path.size(), 3u);
    EXPECT_EQ(path.front(), start);
    EXPECT_EQ(path.back(), goal);
    EXPECT_LT(ground_distance_m(path[path.size() - 2], goal), 7.5);  // stopped within 1.5 cells
    for (size_t i = 1; i + 1 < path.size(); i++) {
        EXPECT_NEAR(ground_distance_m(path[i - 1], path[i]), 4.5, 1e-6);  // 0.9 cell per step
        EXPECT_GT(ground_distance_m(path[i], rock[0].centre), 20.9) << i;
    }
}

TEST(FlowField, TraceStopsAfter256StepsAndStillEndsWithTheGoal) {
    // A whirl around the centre that never reaches the far goal.
    FlowField f = hand_field(80, 10.0);
    for (uint64_t r = 0; r < f.dim; r++) {
        for (uint64_t q = 0; q < f.dim; q++) {
            const glm::dvec2 c((q + 0.5) * f.cell - f.half_size, (r + 0.5) * f.cell - f.half_size);
            f.dirs[r * f.dim + q] = glm::normalize(glm::dvec2(-c.y, c.x));
        }
    }
    const std::vector<DVec3> path = flowfield::trace(f, flow_field_at(20.0, 0.0));
    EXPECT_EQ(path.size(), 258u);  // start, 256 steps, goal
    EXPECT_EQ(path.back(), f.goal);
}

TEST(FlowField, SampleSearchesUpToFourRingsForADirection) {
    FlowField f = hand_field(16, 10.0);
    // One cell with a direction: row 8, column 11 (centre at 35 m east, 5 m north).
    f.dirs[8 * 16 + 11] = glm::dvec2(0.0, 1.0);
    const auto own = f.sample(flow_field_at(35.0, 5.0));
    ASSERT_TRUE(own.has_value());
    EXPECT_NEAR(glm::dot(*own, NORTH), 1.0, 1e-9);

    const DVec3 p = flow_field_at(5.0, 5.0);  // three cells west: the ring search heads for it
    const auto found = f.sample(p);
    ASSERT_TRUE(found.has_value());
    EXPECT_NEAR(glm::dot(*found, tangent_direction(p, f.cell_point(8, 11))), 1.0, 1e-12);

    EXPECT_FALSE(f.sample(flow_field_at(-15.0, 5.0)).has_value());  // five cells away
    EXPECT_FALSE(f.sample(flow_field_at(80.001, 5.0)).has_value());  // beyond the edge: off the grid
}

TEST(FlowField, StartInsideACircleWalksOutThroughTheRingSearchOrStops) {
    const DVec3 goal = flow_field_at(150.0, 0.0);
    const DVec3 start = flow_field_at(-150.0, 0.0);
    // A rock of 8 m grows to 11.4 m (clearance and half a 5 m cell): free cells lie within
    // four rings of the start cell, so the trace walks out and on to the goal.
    const std::vector<Circle> small{circle_at(-150.0, 0.0, 8.0)};
    const auto f = flowfield::build(goal, start, small, UNIT_RADIUS, 40.0);
    ASSERT_TRUE(f.has_value());
    const std::vector<DVec3> out = flowfield::trace(*f, start);
    ASSERT_GE(out.size(), 3u);
    EXPECT_LT(ground_distance_m(out[out.size() - 2], goal), 7.5);

    // A rock of 30 m leaves no direction within 20 m: the trace is just the start and the goal.
    const std::vector<Circle> large{circle_at(-150.0, 0.0, 30.0)};
    const auto g = flowfield::build(goal, start, large, UNIT_RADIUS, 40.0);
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(flowfield::trace(*g, start), (std::vector<DVec3>{normalize(start), goal}));
}

// With no obstacle every cell's cheapest lower neighbour is the step toward the goal cell,
// diagonal while both the row and the column differ, straight once one of them matches.
TEST(FlowField, OnOpenGroundEveryCellStepsTowardTheGoalCell) {
    for (const double apart_m : {200.0, 3000.0}) {
        const DVec3 goal = flow_field_at(apart_m / 2.0, 37.0);
        const auto f = flowfield::build(goal, flow_field_at(-apart_m / 2.0, -20.0), {}, UNIT_RADIUS, 40.0);
        ASSERT_TRUE(f.has_value());
        const glm::dvec2 g = f->local(goal);
        const auto gq = static_cast<int64_t>(std::floor((g.x + f->half_size) / f->cell));
        const auto gr = static_cast<int64_t>(std::floor((g.y + f->half_size) / f->cell));
        size_t wrong = 0;
        for (int64_t r = 0; r < static_cast<int64_t>(f->dim); r++) {
            for (int64_t q = 0; q < static_cast<int64_t>(f->dim); q++) {
                const glm::dvec2 step((q < gq) - (q > gq), (r < gr) - (r > gr));
                const glm::dvec2 want = r == gr && q == gq ? glm::dvec2(0.0) : glm::normalize(step);
                if (f->dirs[static_cast<size_t>(r * static_cast<int64_t>(f->dim) + q)] != want && wrong++ < 3) {
                    ADD_FAILURE() << apart_m << " m: cell " << r << "," << q;
                }
            }
        }
        EXPECT_EQ(wrong, 0u) << apart_m;
    }
}
