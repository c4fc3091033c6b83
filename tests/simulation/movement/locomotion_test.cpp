#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include <glm/geometric.hpp>

#include "simulation/movement/locomotion.h"
#include "simulation/movement/path_chunks.h"
#include "simulation/simulation.h"

#include "pole_frame.h"

using namespace vesk;

namespace {

struct LocomotionWorld {
    Simulation sim;
    size_t add_unit(const DVec3& p) {
        UnitRecord r;
        r.normal = p;
        r.prev_normal = p;
        r.has_move = 0;
        r.state = UNIT_IDLE;
        sim.units.push(r);
        return sim.units.size() - 1;
    }
};

double locomotion_metres(const DVec3& a, const DVec3& b) { return ground_distance_m(a, b); }

}  // namespace

TEST(Locomotion, MoveTowardStopsOnNearTargetAndStepsFullLengthToFarOne) {
    LocomotionWorld w;
    const size_t u = w.add_unit(pole_frame::ORIGIN);
    const double step = 3.0 / R;
    const DVec3 near_target = pole_frame::at(1.0, 0.0);
    w.sim.move_unit_toward(u, near_target, step);
    EXPECT_LT(locomotion_metres(w.sim.units.normal[u], near_target), 1e-6);

    const size_t v = w.add_unit(pole_frame::ORIGIN);
    const DVec3 far_target = pole_frame::at(0.0, 10.0);
    w.sim.move_unit_toward(v, far_target, step);
    EXPECT_NEAR(locomotion_metres(w.sim.units.normal[v], pole_frame::ORIGIN), 3.0, 1e-6);
    EXPECT_NEAR(locomotion_metres(w.sim.units.normal[v], far_target), 7.0, 1e-6);
    // Heading is left to the caller.
    EXPECT_EQ(w.sim.units.heading[v], DVec3(1.0, 0.0, 0.0));
}

TEST(Locomotion, EmptyContactListsLeaveDirectionsAndPointsAlone) {
    Simulation sim;
    const DVec3 w = pole_frame::EAST * 2.0 + pole_frame::ORIGIN * 0.5;  // not normalised, not tangent
    const DVec3 d = sim.steer_around(pole_frame::ORIGIN, w, {}, std::nullopt);
    EXPECT_NEAR(d.x, 1.0, 1e-12);
    EXPECT_NEAR(d.y, 0.0, 1e-12);
    EXPECT_NEAR(d.z, 0.0, 1e-12);
    const DVec3 q = pole_frame::at(3.0, 4.0);
    EXPECT_EQ(sim.resolve_contacts(q, {}, std::nullopt), q);
}

TEST(Locomotion, SteeringPushesAwayThenSlidesOnTheWantedSide) {
    Simulation sim;
    const std::vector<Circle> wall{pole_frame::circle_at(10.0, 0.0, 1.0)};
    // 11 m from the centre, inside the 13.9 m influence: the push 1.6 · (13.9 − 11) / 13.9
    // only bends the wish away from the circle.
    const DVec3 p_far = pole_frame::at(-1.0, 0.0);
    const DVec3 wish_far = normalize(pole_frame::EAST + 0.3 * pole_frame::NORTH);
    const DVec3 bent = sim.steer_around(p_far, wish_far, wall, std::nullopt);
    const DVec3 expected = normalize(wish_far - 1.6 * (2.9 / 13.9) * pole_frame::EAST);
    EXPECT_NEAR(glm::dot(bent, expected), 1.0, 1e-9);

    // Five metres from the centre, aiming slightly north of it: less than √0.05 of the wish
    // is left, so the unit slides along the circle, northward like its wish.
    const DVec3 p = pole_frame::at(5.0, 0.0);
    const DVec3 wish = normalize(pole_frame::EAST + 0.1 * pole_frame::NORTH);
    const DVec3 slide = sim.steer_around(p, wish, wall, std::nullopt);
    EXPECT_NEAR(glm::length(slide), 1.0, 1e-9);
    EXPECT_NEAR(glm::dot(slide, tangent_direction(p, wall[0].centre)), 0.0, 1e-9);
    EXPECT_GT(glm::dot(slide, pole_frame::NORTH), 0.99);
    EXPECT_EQ(sim.stats[STAT_STEER_CIRCLES], 2u);
}

TEST(Locomotion, PushOutOfOneCircleLandsOnItsRimEveryTime) {
    // A point pressed into a single circle ends on its rim; it never takes the 1.8 m escape.
    Simulation sim;
    const std::vector<Circle> wall{pole_frame::circle_at(0.0, 0.0, 3.0)};
    for (int i = 0; i < 60; i++) {
        const double a = i * 0.37;
        const DVec3 q = pole_frame::at(2.0 * std::cos(a), 2.0 * std::sin(a));
        const DVec3 out = sim.resolve_contacts(q, wall, std::nullopt);
        EXPECT_NEAR(locomotion_metres(out, wall[0].centre), 3.9, 1e-6) << "case " << i;
    }
}

TEST(Locomotion, WedgedBetweenTwoCirclesStepsTwoBodyRadiiAway) {
    // Circles 4 m apart with grown radii of 3.9 m: each pass pushes the point from one into
    // the other, so after four passes it escapes 1.8 m away from the circle it still overlaps.
    Simulation sim;
    const std::vector<Circle> pair{pole_frame::circle_at(0.0, 0.0, 3.0), pole_frame::circle_at(4.0, 0.0, 3.0)};
    const DVec3 out = sim.resolve_contacts(pole_frame::at(2.0, 0.0), pair, std::nullopt);
    EXPECT_NEAR(locomotion_metres(out, pair[0].centre), 1.9, 1e-5);
    EXPECT_NEAR(locomotion_metres(out, pair[1].centre), 2.1, 1e-5);
    EXPECT_EQ(sim.stats[STAT_PUSH_CIRCLES], 8u);
}

TEST(Locomotion, DockedUnitPassesThroughItsOwnBuilding) {
    LocomotionWorld w;
    const DVec3 building = pole_frame::at(0.0, 0.0);
    w.sim.ports.push_back(Port{.centre = building, .axis = pole_frame::EAST, .length = 10.0, .lateral = 0.0, .inset = 1.0});
    w.sim.ports.push_back(Port{.centre = building, .axis = pole_frame::EAST, .length = 10.0, .lateral = 0.0, .inset = 0.0});
    const size_t u = w.add_unit(pole_frame::at(2.0, 0.0));
    w.sim.units.contacts[u] = {Circle{building, 5.0 / R}};

    w.sim.units.service[u] = 1;
    w.sim.units.endpoint[u] = 0;
    ASSERT_EQ(w.sim.docking_port_of(u), std::optional<DVec3>(building));
    w.sim.move_unit_toward(u, pole_frame::at(3.0, 0.0), 3.0 / R);
    EXPECT_LT(locomotion_metres(w.sim.units.normal[u], pole_frame::at(3.0, 0.0)), 1e-6);

    // A port without inset, an index outside the table: no exemption, the circle pushes.
    for (int32_t endpoint : {1, 7, -1}) {
        w.sim.units.endpoint[u] = endpoint;
        EXPECT_EQ(w.sim.docking_port_of(u), std::nullopt) << endpoint;
    }
    w.sim.units.normal[u] = pole_frame::at(2.0, 0.0);
    w.sim.move_unit_toward(u, pole_frame::at(3.0, 0.0), 3.0 / R);
    EXPECT_NEAR(locomotion_metres(w.sim.units.normal[u], building), 5.9, 1e-6);
}

TEST(Locomotion, UnitInsideAPortLaneMayTouchItsBuilding) {
    LocomotionWorld w;
    const DVec3 building = pole_frame::at(0.0, 0.0);
    w.sim.ports.push_back(Port{.centre = building, .axis = pole_frame::EAST, .length = 10.0, .lateral = 2.1, .inset = 1.0});
    const size_t u = w.add_unit(pole_frame::at(8.0, 0.0));
    w.sim.units.endpoint[u] = 0;
    // The lane runs east, shifted 2.1 m sideways (north is to the left of east, S = n × A).
    struct Case {
        double east, north;
        bool in_lane;
    } cases[] = {{8.0, 2.1, true}, {15.0, 2.1, true}, {17.0, 2.1, false}, {8.0, 0.0, false}, {-3.0, 2.1, false}};
    for (const Case& c : cases) {
        w.sim.units.normal[u] = pole_frame::at(c.east, c.north);
        EXPECT_EQ(w.sim.docking_port_of(u).has_value(), c.in_lane) << c.east << "," << c.north;
    }
    w.sim.units.exiting[u] = 1;
    w.sim.units.dock_port[u] = 0;
    w.sim.units.normal[u] = pole_frame::at(-3.0, 2.1);
    EXPECT_TRUE(w.sim.docking_port_of(u).has_value());
}

TEST(Locomotion, ChaseShootsInsideWeaponRangeAndWalksOutside) {
    struct Case {
        double distance_m;
        bool shoots;
    } cases[] = {{11.99, true}, {12.0, true}, {12.1, false}};
    for (const Case& c : cases) {
        LocomotionWorld w;
        const size_t u = w.add_unit(pole_frame::ORIGIN);
        const size_t t = w.add_unit(pole_frame::at(0.0, c.distance_m));
        w.sim.chase_unit(u, t, 1.0 / R, 0.6);
        if (c.shoots) {
            EXPECT_EQ(w.sim.units.state[u], UNIT_FIGHTING) << c.distance_m;
            EXPECT_EQ(w.sim.units.damage_taken[t], 34.0f);
            EXPECT_EQ(w.sim.units.weapon_cooldown[u], 0.18f);
            EXPECT_EQ(w.sim.units.normal[u], pole_frame::ORIGIN);
            EXPECT_GT(glm::dot(w.sim.units.heading[u], pole_frame::EAST), 0.0);  // turned by at most 0.6 rad
            EXPECT_NEAR(std::acos(glm::dot(w.sim.units.heading[u], pole_frame::EAST)), 0.6, 1e-9);
            // No second shot until the cooldown has run down.
            w.sim.chase_unit(u, t, 1.0 / R, 0.6);
            EXPECT_EQ(w.sim.units.damage_taken[t], 34.0f);
            w.sim.units.weapon_cooldown[u] = 0.0f;
            w.sim.chase_unit(u, t, 1.0 / R, 0.6);
            EXPECT_EQ(w.sim.units.damage_taken[t], 68.0f);
        } else {
            EXPECT_EQ(w.sim.units.state[u], UNIT_MOVING) << c.distance_m;
            EXPECT_EQ(w.sim.units.damage_taken[t], 0.0f);
            EXPECT_NEAR(locomotion_metres(w.sim.units.normal[u], pole_frame::ORIGIN), 1.0, 1e-6);
        }
    }
}

TEST(Unjam, StepEndsOrContinuesByProgress) {
    LocomotionWorld w;
    w.sim.tick = 1000;
    const size_t u = w.add_unit(pole_frame::ORIGIN);
    EXPECT_FALSE(w.sim.unjam_step(u, 1.0 / R));  // no manoeuvre
    EXPECT_EQ(w.sim.units.normal[u], pole_frame::ORIGIN);

    auto start = [&](double made_m, uint64_t check_tick) {
        w.sim.units.normal[u] = pole_frame::at(made_m, 0.0);
        w.sim.units.unjam_dir[u] = pole_frame::NORTH;
        w.sim.units.unjam_check_pos[u] = pole_frame::ORIGIN;
        w.sim.units.unjam_check_tick[u] = check_tick;
        w.sim.units.still_ticks[u] = 40;
        w.sim.units.unjam_attempts[u] = 1;
    };
    // 8 m made: done, whatever the tick.
    start(8.01, 5000);
    EXPECT_FALSE(w.sim.unjam_step(u, 1.0 / R));
    EXPECT_EQ(w.sim.units.unjam_dir[u], DVec3(0.0));
    EXPECT_EQ(w.sim.units.still_ticks[u], 0u);
    EXPECT_EQ(w.sim.units.unjam_anchor[u], w.sim.units.normal[u]);

    // Before the check tick: keep walking along the direction.
    start(1.0, 5000);
    EXPECT_TRUE(w.sim.unjam_step(u, 1.0 / R));
    EXPECT_EQ(w.sim.units.state[u], UNIT_MOVING);
    EXPECT_EQ(w.sim.units.ustatus[u], 28);
    EXPECT_NEAR(locomotion_metres(w.sim.units.normal[u], pole_frame::at(1.0, 1.0)), 0.0, 1e-6);

    // At the check tick with 3 m made: done.
    start(3.5, 1000);
    EXPECT_FALSE(w.sim.unjam_step(u, 1.0 / R));
    EXPECT_EQ(w.sim.units.unjam_dir[u], DVec3(0.0));

    // At the check tick with less: a new leg from here, checked 180 ticks later.
    start(1.0, 1000);
    EXPECT_TRUE(w.sim.unjam_step(u, 1.0 / R));
    EXPECT_EQ(w.sim.units.unjam_attempts[u], 2);
    EXPECT_EQ(w.sim.units.unjam_check_tick[u], 1180u);
    EXPECT_EQ(w.sim.units.unjam_check_pos[u], pole_frame::at(1.0, 0.0));
}

TEST(Unjam, ProbesPreferFreeRoomThenTheAwayDirection) {
    LocomotionWorld w;
    w.sim.tick = 50;
    // A rock 3 m east: the probes toward it stop short, the open side wins; of the equally free
    // directions the one most opposite the rock (west) scores highest.
    const size_t u = w.add_unit(pole_frame::ORIGIN);
    w.sim.units.contacts[u] = {pole_frame::circle_at(3.0, 0.0, 1.0)};
    w.sim.pick_unjam_direction(u);
    EXPECT_NEAR(glm::dot(w.sim.units.unjam_dir[u], -pole_frame::EAST), 1.0, 1e-12);
    EXPECT_EQ(w.sim.units.unjam_check_tick[u], 230u);
    EXPECT_EQ(w.sim.units.unjam_attempts[u], 1);
    EXPECT_EQ(w.sim.units.unjam_anchor[u], pole_frame::ORIGIN);

    // Inside a circle every probe is blocked at the first metre: the exact away direction is
    // used, here 10 degrees off the nearest probe direction.
    const size_t v = w.add_unit(pole_frame::ORIGIN);
    const double a = 80.0 * std::numbers::pi / 180.0;
    w.sim.units.contacts[v] = {pole_frame::circle_at(0.5 * std::cos(a), 0.5 * std::sin(a), 5.0)};
    w.sim.units.unjam_attempts[v] = 255;
    w.sim.pick_unjam_direction(v);
    const DVec3 away = -tangent_direction(pole_frame::ORIGIN, w.sim.units.contacts[v][0].centre);
    EXPECT_NEAR(glm::dot(w.sim.units.unjam_dir[v], away), 1.0, 1e-12);
    EXPECT_EQ(w.sim.units.unjam_attempts[v], 255);  // saturates

    // Without contacts the first probe (east) is as free as any and scores best.
    const size_t x = w.add_unit(pole_frame::ORIGIN);
    w.sim.pick_unjam_direction(x);
    EXPECT_NEAR(glm::dot(w.sim.units.unjam_dir[x], pole_frame::EAST), 1.0, 1e-12);
}

TEST(Locomotion, BusyUnitsAreWorkingOrWaiting) {
    LocomotionWorld w;
    const size_t u = w.add_unit(pole_frame::ORIGIN);
    struct Case {
        const char* name;
        void (*set)(UnitColumns&, size_t);
        bool busy;
    } cases[] = {
        {"walking with a move order", [](UnitColumns& c, size_t i) { c.has_move[i] = 1; }, false},
        {"standing member of a group", [](UnitColumns& c, size_t i) { c.group[i] = 4; }, true},
        {"standing alone", [](UnitColumns&, size_t) {}, false},
        {"status 27", [](UnitColumns& c, size_t i) { c.has_move[i] = 1; c.ustatus[i] = 27; }, true},
        {"status 5", [](UnitColumns& c, size_t i) { c.group[i] = 4; c.has_move[i] = 1; c.ustatus[i] = 5; }, false},
        {"in service", [](UnitColumns& c, size_t i) { c.has_move[i] = 1; c.service[i] = 2; }, true},
        {"walking to a port", [](UnitColumns& c, size_t i) { c.has_move[i] = 1; c.endpoint[i] = 3; }, false},
        {"in a port phase", [](UnitColumns& c, size_t i) { c.has_move[i] = 1; c.endpoint[i] = 3; c.phase[i] = 1; }, true},
        {"at a port", [](UnitColumns& c, size_t i) { c.endpoint[i] = 3; }, true},
        {"queued", [](UnitColumns& c, size_t i) { c.has_move[i] = 1; c.queued[i] = 1; }, true},
        {"building", [](UnitColumns& c, size_t i) { c.has_move[i] = 1; c.build_site[i] = 0; }, true},
    };
    for (const Case& c : cases) {
        UnitColumns& cols = w.sim.units;
        cols.has_move[u] = 0;
        cols.group[u] = 0;
        cols.ustatus[u] = 0;
        cols.service[u] = 0;
        cols.endpoint[u] = -1;
        cols.phase[u] = 0;
        cols.queued[u] = 0;
        cols.build_site[u] = -1;
        c.set(cols, u);
        EXPECT_EQ(w.sim.unit_is_busy(u), c.busy) << c.name;
    }
}

TEST(PathGeometry, NearArcCoversTheArcItsEndsAndDegenerateArcs) {
    const DVec3 a = pole_frame::at(0.0, 0.0);
    const DVec3 b = pole_frame::at(100.0, 0.0);
    struct Case {
        DVec3 a, b, x;
        double r_m;
        bool near;
    } cases[] = {
        {a, b, pole_frame::at(50.0, 2.0), 3.0, true},     // beside the middle
        {a, b, pole_frame::at(50.0, -2.0), 1.5, false},
        {a, b, pole_frame::at(50.0, 2.0), 2.0 * (1.0 + 1e-8), true},   // at the rim, from either side
        {a, b, pole_frame::at(50.0, 2.0), 2.0 * (1.0 - 1e-8), false},
        {a, b, pole_frame::at(102.0, 0.0), 2.0 * (1.0 + 1e-8), true},
        {a, b, pole_frame::at(102.0, 0.0), 2.0 * (1.0 - 1e-8), false},
        {a, b, pole_frame::at(102.0, 0.0), 3.0, true},    // beyond the end, within r of it
        {a, b, pole_frame::at(102.0, 0.0), 1.5, false},
        {a, b, pole_frame::at(-2.0, 1.0), 2.5, true},     // before the start
        {a, a, pole_frame::at(1.0, 0.0), 2.0, true},      // a and b coincide
        {a, a, pole_frame::at(1.0, 0.0), 0.5, false},
        {a, -a, pole_frame::at(1.0, 0.0), 2.0, true},     // opposite points: only a's neighbourhood counts
    };
    for (const Case& c : cases) {
        EXPECT_EQ(simulation::near_arc(c.a, c.b, c.x, c.r_m / R), c.near) << c.r_m;
    }
}

TEST(PathGeometry, StepChunksTakeEveryKthPoint) {
    std::vector<DVec3> points;
    for (int i = 0; i < 10; i++) points.push_back(pole_frame::at(i, 0.0));
    EXPECT_EQ(collect_step_chunks(points, 3), (std::vector<DVec3>{points[0], points[3], points[6], points[9]}));
    EXPECT_EQ(collect_step_chunks(points, 1), points);
    EXPECT_EQ(collect_step_chunks({}, 4), std::vector<DVec3>{});
}

TEST(PathGeometry, SimplifyThinsToEveryFourthOfHundredPoints) {
    Simulation sim;
    std::vector<DVec3> path;
    for (int i = 0; i < 100; i++) path.push_back(pole_frame::at(i, 0.0));

    EXPECT_EQ(sim.simplify_path(path, {}), (std::vector<DVec3>{path[0], path[99]}));
    EXPECT_EQ(sim.simplify_path({}, {}), std::vector<DVec3>{});
    EXPECT_EQ(sim.simplify_path({path[0], path[5]}, {}), (std::vector<DVec3>{path[0], path[5]}));

    // A small circle in the middle of every thinned segment blocks every arc that skips a
    // kept point, so the visibility search keeps all of them: P0, P4, …, P96, P99.
    std::vector<Circle> circles;
    std::vector<DVec3> expected;
    for (int i = 0; i <= 96; i += 4) expected.push_back(path[i]);
    expected.push_back(path[99]);
    for (size_t i = 0; i + 1 < expected.size(); i++) {
        const double mid_m = (ground_distance_m(path[0], expected[i]) + ground_distance_m(path[0], expected[i + 1])) / 2;
        circles.push_back(pole_frame::circle_at(mid_m, 0.0, 0.1));
    }
    sim.stats = {};
    EXPECT_EQ(sim.simplify_path(path, circles), expected);
    // From kept point i, the arcs to i + 2 … 25 are tested, each up to circle i: 300 tests.
    EXPECT_EQ(sim.stats[STAT_PATH_TESTS], 300u);
    EXPECT_EQ(sim.stats[STAT_PATH_CIRCLES], 2600u);
}

TEST(PathGeometry, SimplifyTakesTheFarthestClearPoint) {
    Simulation sim;
    // An L-shaped path round a circle inside its corner. From the start the last clear point
    // is (30, 18) on the second leg (the arc to (30, 20) passes 4.2 m from the centre, within
    // 4.9 m), not the first blocked one; from there the end is in sight.
    std::vector<DVec3> path;
    for (int i = 0; i <= 30; i++) path.push_back(pole_frame::at(i, 0.0));
    for (int i = 1; i <= 30; i++) path.push_back(pole_frame::at(30.0, i));
    const std::vector<Circle> rock{pole_frame::circle_at(15.0, 15.0, 4.0)};
    const std::vector<DVec3> out = sim.simplify_path(path, rock);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out.front(), path.front());
    EXPECT_EQ(out.back(), path.back());
    EXPECT_EQ(out[1], path[48]);
}
