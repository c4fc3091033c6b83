/*
 * Checks how a move order becomes a place for each unit, a shared path and progress values. The
 * group tests set units at metre offsets around the pole frame's origin, call group_move with
 * their ids, then read the unit columns and the maps keyed by group id. The last test drives
 * follow_flow_path for a single unit instead. Offsets and progress are stored as angles on the
 * unit sphere, so multiplying by R gives metres.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <glm/geometric.hpp>

#include "simulation/movement/locomotion.h"
#include "simulation/simulation.h"

#include "pole_frame.h"

using namespace vesk;

namespace {

// The simulation starts without units, so the collected ids equal the column indices 0, 1, 2 …
// that the tests use directly.
struct GroupMoveWorld {
    Simulation sim;
    std::vector<uint32_t> ids;
    // Units on a row north–south around (east_m, 0), 2 m apart.
    void add_units(size_t n, double east_m) {
        for (size_t i = 0; i < n; i++) {
            UnitRecord r;
            // For n = 2 the north offsets are -1 and 1 m, so index 0 is the southern unit; the
            // lane test relies on that order.
            r.normal = pole_frame::at(east_m, 2.0 * static_cast<double>(i) - static_cast<double>(n - 1));
            r.has_move = 0;
            r.state = UNIT_IDLE;
            // Stale attack, stall and distance values are planted so that finding -1, 0 or the
            // float maximum afterwards proves group_move reset them.
            r.attack_unit = 5;
            r.stall_ticks = 9;
            r.best_goal_dist = 1.0f;
            sim.units.push(r);
            ids.push_back(static_cast<uint32_t>(sim.units.size() - 1));
        }
    }
};

}  // namespace

TEST(GroupMove, OneUnitOnAFreeTargetGetsExactlyTheTarget) {
    GroupMoveWorld w;
    w.add_units(1, 200.0);
    const DVec3 t = pole_frame::at(0.0, 0.0);
    w.sim.group_move(t, w.ids);
    EXPECT_EQ(w.sim.units.move_target[0], t);
    EXPECT_EQ(w.sim.units.formation_offset[0], glm::dvec2(0.0));
    EXPECT_EQ(w.sim.units.has_move[0], 1);
    EXPECT_EQ(w.sim.units.group[0], 1u);
    EXPECT_EQ(w.sim.next_group_id, 2u);
    EXPECT_EQ(w.sim.units.group_target[0], t);
    // A single place at distance 0 leaves the bare 50 m; larger groups add the distance of their
    // farthest place, giving 53 and 56 m below.
    EXPECT_EQ(w.sim.units.arrive_radius[0], 50.0);
    EXPECT_EQ(w.sim.units.attack_unit[0], -1);
    EXPECT_EQ(w.sim.units.attack_building[0], -1);
    EXPECT_EQ(w.sim.units.stall_ticks[0], 0);
    EXPECT_EQ(w.sim.units.best_goal_dist[0], std::numeric_limits<float>::max());
    // Open ground: a straight shared path from the group centre.
    ASSERT_EQ(w.sim.group_paths.count(1), 1u);
    EXPECT_EQ(w.sim.group_paths[1], (std::vector<DVec3>{normalize(w.sim.units.normal[0]), t}));
    EXPECT_NEAR(w.sim.group_progress[1], 0.0, 1e-15);
}

TEST(GroupMove, SevenUnitsTakeTheTargetAndTheSixPlacesOfTheFirstShell) {
    GroupMoveWorld w;
    w.add_units(7, 300.0);
    const DVec3 t = pole_frame::at(0.0, 0.0);
    w.sim.group_move(t, w.ids);
    std::vector<double> angles;
    size_t on_target = 0;
    for (uint32_t u : w.ids) {
        const DVec3 p = w.sim.units.move_target[u];
        if (p == t) {
            on_target++;
            continue;
        }
        EXPECT_NEAR(ground_distance_m(p, t), 3.0, 1e-6);
        const glm::dvec2 o = w.sim.units.formation_offset[u] * R;
        EXPECT_NEAR(glm::length(o), 3.0, 1e-9);
        angles.push_back(std::atan2(o.y, o.x));
    }
    EXPECT_EQ(on_target, 1u);
    ASSERT_EQ(angles.size(), 6u);
    std::sort(angles.begin(), angles.end());
    // Five gaps of 60 degrees between the sorted angles leave 360 − 300 = 60 for the one across
    // the ±π seam, so that gap needs no check of its own.
    for (size_t i = 1; i < angles.size(); i++) EXPECT_NEAR(angles[i] - angles[i - 1], M_PI / 3, 1e-9);
    EXPECT_NEAR(w.sim.units.arrive_radius[0], 53.0, 1e-6);
    EXPECT_EQ(w.sim.units.group[6], 1u);
}

TEST(GroupMove, NearerUnitsTakeTheNearerPlaces) {
    // The group comes from the east: the unit in front (nearer the target) gets the target,
    // the one behind the shell place 3 m east.
    GroupMoveWorld w;
    // The rear unit is added first, so handing out places in id order would give it the target and
    // fail the test.
    w.add_units(1, 110.0);
    w.add_units(1, 100.0);
    const DVec3 t = pole_frame::at(0.0, 0.0);
    w.sim.group_move(t, w.ids);
    EXPECT_EQ(w.sim.units.move_target[1], t);
    EXPECT_NEAR(ground_distance_m(w.sim.units.move_target[0], pole_frame::at(3.0, 0.0)), 0.0, 1e-6);
}

TEST(GroupMove, PlacesAvoidABuildingOnTheTarget) {
    GroupMoveWorld w;
    w.add_units(7, 300.0);
    const DVec3 t = pole_frame::at(0.0, 0.0);
    w.sim.obstacles = {pole_frame::circle_at(0.0, 0.0, 4.0)};  // grown to 4.9 m: the first shell is inside
    w.sim.group_move(t, w.ids);
    // The target and the 3 m shell both lie within 4.9 m of the centre, so all seven units move
    // out to the 6 m shell and the arrive radius becomes 50 + 6 = 56 m.
    for (uint32_t u : w.ids) EXPECT_NEAR(ground_distance_m(w.sim.units.move_target[u], t), 6.0, 1e-6);
    EXPECT_NEAR(w.sim.units.arrive_radius[0], 56.0, 1e-6);
}

TEST(GroupMove, BlockedGroupsGetAFieldAndAPathAroundUnlessFlowIsOff) {
    for (uint8_t no_flow : {0, 1}) {
        GroupMoveWorld w;
        w.sim.no_flow = no_flow;
        w.add_units(3, 200.0);
        const DVec3 t = pole_frame::at(-200.0, 0.0);
        w.sim.obstacles = {pole_frame::circle_at(0.0, 0.0, 30.0)};
        w.sim.group_move(t, w.ids);
        const DVec3 g = normalize(w.sim.units.normal[0] + w.sim.units.normal[1] + w.sim.units.normal[2]);
        const std::vector<DVec3>& path = w.sim.group_paths.at(1);
        // The count must rise in both runs: no_flow suppresses the field and the detour, not the
        // test of the path against the circles.
        EXPECT_EQ(w.sim.stats[STAT_PATH_TESTS] >= 1, true);
        if (no_flow) {
            EXPECT_TRUE(w.sim.flow_fields.empty());
            EXPECT_EQ(path, (std::vector<DVec3>{g, t}));
        } else {
            ASSERT_EQ(w.sim.flow_fields.count(1), 1u);
            ASSERT_GE(path.size(), 3u);
            EXPECT_LT(ground_distance_m(path.front(), g), 1e-6);  // the trace renormalises its start
            EXPECT_EQ(path.back(), t);
            for (size_t i = 0; i + 1 < path.size(); i++) {
                EXPECT_FALSE(simulation::near_arc(path[i], path[i + 1], w.sim.obstacles[0].centre,
                                                  w.sim.obstacles[0].radius + UNIT_RADIUS))
                    << i;
            }
        }
    }
}

TEST(GroupMove, ProgressAndLaneOffsetAlongTheGroupPath) {
    GroupMoveWorld w;
    w.add_units(2, 100.0);  // at 100 m east, 1 m south and 1 m north
    w.sim.group_move(pole_frame::at(0.0, 0.0), w.ids);
    // The path runs west; its left side (P0 × D) is south.
    EXPECT_NEAR(w.sim.units.lane_offset[0] * R, 1.0, 1e-6);
    EXPECT_NEAR(w.sim.units.lane_offset[1] * R, -1.0, 1e-6);
    EXPECT_NEAR(w.sim.units.path_progress[0] * R, 0.0, 1e-6);
    EXPECT_EQ(w.sim.group_progress.at(1), std::min(w.sim.units.path_progress[0], w.sim.units.path_progress[1]));
}

TEST(GroupMove, NewGroupsReplaceGroupsWithoutMovingMembers) {
    GroupMoveWorld w;
    w.add_units(2, 100.0);
    w.sim.group_move(pole_frame::at(0.0, 0.0), w.ids);
    ASSERT_EQ(w.sim.group_paths.count(1), 1u);
    // The second order moves both units into group 2, which leaves group 1 without members, so its
    // path and progress must go.
    w.sim.group_move(pole_frame::at(0.0, 50.0), w.ids);
    EXPECT_EQ(w.sim.group_paths.count(1), 0u);
    EXPECT_EQ(w.sim.group_progress.count(1), 0u);
    EXPECT_EQ(w.sim.group_paths.count(2), 1u);

    // The id counter skips 0 when it wraps; unknown ids take no place; no ids, no group.
    w.sim.next_group_id = std::numeric_limits<uint32_t>::max();
    const std::vector<uint32_t> with_stranger{0, 1, 77};
    w.sim.group_move(pole_frame::at(0.0, 0.0), with_stranger);
    // Id 4294967295 is still handed out; the counter then wraps to 0 and steps on to 1.
    EXPECT_EQ(w.sim.units.group[0], std::numeric_limits<uint32_t>::max());
    EXPECT_EQ(w.sim.next_group_id, 1u);
    w.sim.group_move(pole_frame::at(0.0, 0.0), {});
    EXPECT_EQ(w.sim.next_group_id, 1u);
}

TEST(FlowPath, OwnPathOnlyWhenTheStraightArcIsBlocked) {
    GroupMoveWorld w;
    w.add_units(1, 150.0);
    const DVec3 goal = pole_frame::at(-150.0, 0.0);
    w.sim.follow_flow_path(0, goal);
    EXPECT_TRUE(w.sim.units.flow_path[0].empty());
    EXPECT_EQ(w.sim.units.flow_goal[0], goal);
    EXPECT_EQ(w.sim.stats[STAT_PATH_TESTS], 0u);  // no circles, nothing tested

    w.sim.obstacles = {pole_frame::circle_at(0.0, 0.0, 20.0)};
    // A leftover waypoint, 7.1 m from the circle's centre and so inside it, must be replaced even
    // though the goal is the same as in the previous call.
    w.sim.units.flow_path[0] = {pole_frame::at(5.0, 5.0)};
    w.sim.follow_flow_path(0, goal);
    const std::vector<DVec3>& path = w.sim.units.flow_path[0];
    ASSERT_GE(path.size(), 2u);
    EXPECT_EQ(path.front(), goal);  // stored backwards: the next waypoint is the last element
    // The unit's own position is not kept as a waypoint, or the next one to walk to would be where
    // it already stands.
    EXPECT_GT(ground_distance_m(path.back(), pole_frame::at(150.0, 0.0)), 1.0);
    EXPECT_EQ(w.sim.stats[STAT_PATH_TESTS] >= 1, true);
}
