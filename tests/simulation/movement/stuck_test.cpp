#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "command/command.h"
#include "simulation/simulation.h"
#include "simulation/status.h"
#include "simulation/movement/stuck.h"

using namespace vesk;

namespace {

constexpr float STUCK_DT = 1.0f / 30.0f;
const glm::vec3 STUCK_SITE{0.3f, 0.5f, 0.8f};

DVec3 stuck_east_of(const DVec3& p, double metres) {
    const double a = metres / R;
    return normalize(p * std::cos(a) + tangent_basis(p).east * std::sin(a));
}

// A walking unit at the end of its first stuck window: `travel_m` walked (16 m unless given),
// `displacement_m` from where the window began (3 m), 50 m from its target at the start and
// 49.5 m now.
struct Walker {
    Simulation sim = Simulation::create(0, 5, STUCK_SITE);
    size_t u = 0;
    Walker() : Walker(16.0f, 3.0) {}
    Walker(float travel_m, double displacement_m) {
        sim.units.state[0] = UNIT_DEAD;
        const DVec3 anchor = normalize(DVec3(STUCK_SITE));
        const DVec3 p = stuck_east_of(anchor, displacement_m);
        UnitRecord r;
        r.normal = p;
        r.prev_normal = p;
        r.unjam_anchor = p;
        r.move_target = stuck_east_of(p, 49.5);
        r.stuck_target = r.move_target;
        r.best_remaining = 50.0f;
        r.stuck_anchor = anchor;
        r.travel = travel_m;
        r.stuck_since = 0;
        r.heading = tangent_basis(p).east;
        sim.units.push(r);
        u = sim.units.size() - 1;
        sim.tick = 150;
    }
};

bool has_unjam_dir(const Simulation& sim, size_t u) {
    const DVec3 d = sim.units.unjam_dir[u];
    return d.x != 0.0 || d.y != 0.0 || d.z != 0.0;
}

}  // namespace

TEST(StuckMonitor, WalkingWithoutProgressStartsUnjamming) {
    Walker w;
    simulation::run_stuck_monitor(w.sim, STUCK_DT);
    EXPECT_EQ(w.sim.units.ustatus[w.u], status::UNJAMMING);
    EXPECT_TRUE(has_unjam_dir(w.sim, w.u));
    EXPECT_EQ(w.sim.units.travel[w.u], 0.0f);
    EXPECT_EQ(w.sim.units.stuck_since[w.u], 150u);
}

// The travel rule: a unit that walked far enough and came less than 1 m closer to an unchanged
// target is stuck; an unknown progress (a target moved by more than 5 m starts a fresh measure,
// a unit without a move order has none) is not a lack of it, so only the small-displacement
// rule can catch such a unit. A unit with a port may walk twice as far.
TEST(StuckMonitor, StuckByTravelOnlyWhenItKnowablyCameNoCloser) {
    enum class Target { Same, Moved, None };
    struct Row {
        const char* name;
        float travel_m;
        double displacement_m;
        Target target;
        bool with_port;
        bool stuck;
    };
    const Row rows[] = {
        {"unchanged target, 0.5 m closer", 16.0f, 3.0, Target::Same, false, true},
        {"back and forth", 7.0f, 1.0, Target::Same, false, true},
        {"target moved over 5 m", 20.0f, 10.0, Target::Moved, false, false},
        {"target moved over 5 m, stayed put", 20.0f, 1.0, Target::Moved, false, true},
        {"target moved over 5 m, short walk", 12.0f, 10.0, Target::Moved, false, false},
        {"no move order, pushed", 16.0f, 10.0, Target::None, false, false},
        {"unit with a port, 0.5 m closer", 20.0f, 3.0, Target::Same, true, false},
    };
    for (const Row& row : rows) {
        Walker w(row.travel_m, row.displacement_m);
        auto& c = w.sim.units;
        if (row.target == Target::Moved) {
            // The window began with a target 20 m from the unit, about 30 m from today's.
            c.stuck_target[w.u] = stuck_east_of(c.normal[w.u], -20.0);
            c.best_remaining[w.u] = 20.0f;
        }
        if (row.target == Target::None) c.has_move[w.u] = 0;
        if (row.with_port) c.endpoint[w.u] = 0;
        simulation::run_stuck_monitor(w.sim, STUCK_DT);
        EXPECT_EQ(c.ustatus[w.u] == status::UNJAMMING, row.stuck) << row.name;
        EXPECT_EQ(has_unjam_dir(w.sim, w.u), row.stuck) << row.name;
        EXPECT_EQ(c.unjam_attempts[w.u], row.stuck ? 1 : 0) << row.name;
        EXPECT_EQ(c.travel[w.u], 0.0f) << row.name;
    }
}

// A unit given a new target every 1.5 s, by turns two points 30 m apart some 300 m to its north
// (an outside program re-aiming it), walks on without ever being taken for stuck.
TEST(StuckMonitor, AUnitRedirectedWhileWalkingIsNeverStuck) {
    Simulation w = Simulation::create(1, 77, STUCK_SITE);
    w.seed = 77;
    uint32_t unit = 0;
    while (unit < w.units.size() && w.units.faction[unit] != 0) unit++;
    ASSERT_LT(unit, w.units.size());
    const DVec3 start = w.units.normal[unit];
    const double a = 300.0 / R;
    const DVec3 ahead = normalize(start * std::cos(a) + tangent_basis(start).north * std::sin(a));
    const std::array<DVec3, 2> ends = {stuck_east_of(ahead, 15.0), stuck_east_of(ahead, -15.0)};
    w.apply(std::vector<Command>{cmd::Select{{unit}, false}});
    uint32_t unjamming = 0;
    double walked_m = 0.0;
    for (uint64_t k = 0; k < 900; k++) {
        if (k % 45 == 0) w.apply(std::vector<Command>{cmd::Move{ends[(k / 45) % 2]}});
        const DVec3 before = w.units.normal[unit];
        w.step(STUCK_DT);
        walked_m += ground_distance_m(before, w.units.normal[unit]);
        if (w.units.ustatus[unit] == status::UNJAMMING) unjamming++;
    }
    EXPECT_EQ(unjamming, 0u);
    EXPECT_GT(walked_m, 120.0) << "it walked the whole 30 s";
}

TEST(StuckMonitor, AfterThreeAttemptsTheOrderIsGivenUp) {
    Walker w;
    w.sim.units.unjam_attempts[w.u] = 3;
    w.sim.units.group[w.u] = 9;
    simulation::run_stuck_monitor(w.sim, STUCK_DT);
    EXPECT_EQ(w.sim.units.ustatus[w.u], status::PATH_BLOCKED);
    EXPECT_EQ(status::label(status::PATH_BLOCKED), "ПУТЬ ПЕРЕКРЫТ");
    EXPECT_EQ(w.sim.units.has_move[w.u], 0);
    EXPECT_EQ(w.sim.units.group[w.u], 0u);
    EXPECT_EQ(w.sim.units.move_target[w.u], w.sim.units.normal[w.u]);
    EXPECT_EQ(w.sim.units.unjam_attempts[w.u], 0);
    EXPECT_FALSE(has_unjam_dir(w.sim, w.u));
}

TEST(StuckMonitor, NotStuckWithProgressOrBeforeTheWindowEnds) {
    {
        Walker w;  // 2 m closer: progress counts
        w.sim.units.move_target[w.u] = stuck_east_of(w.sim.units.normal[w.u], 48.0);
        w.sim.units.stuck_target[w.u] = w.sim.units.move_target[w.u];
        simulation::run_stuck_monitor(w.sim, STUCK_DT);
        EXPECT_NE(w.sim.units.ustatus[w.u], status::UNJAMMING);
    }
    {
        Walker w;
        w.sim.tick = 149;
        simulation::run_stuck_monitor(w.sim, STUCK_DT);
        EXPECT_NE(w.sim.units.ustatus[w.u], status::UNJAMMING);
        EXPECT_EQ(w.sim.units.travel[w.u], 16.0f);
    }
}

TEST(StuckMonitor, StandingStillOverTwentyFiveSecondsDropsTheTask) {
    struct Row {
        uint32_t still_before;
        uint8_t status_before;
        bool dropped;
    };
    const Row rows[] = {
        {760, status::NONE, true},  // 761 ticks: above 25 s
        {740, status::NONE, false},
        {750, status::GIVING_WAY, false},
        {750, status::QUEUE_LOAD, false},
        {750, status::QUEUE_UNLOAD, false},
        {750, status::LOADING, false},
        {750, status::UNLOADING, false},
    };
    for (const Row& row : rows) {
        Walker w;
        w.sim.tick = 10;  // inside the stuck window
        w.sim.units.gather_deposit[w.u] = 0;
        w.sim.units.still_ticks[w.u] = row.still_before;
        w.sim.units.ustatus[w.u] = row.status_before;
        simulation::run_stuck_monitor(w.sim, STUCK_DT);
        const auto& c = w.sim.units;
        if (row.dropped) {
            EXPECT_EQ(c.busy_until[w.u], 10u + 1800u);
            EXPECT_EQ(w.sim.abandoned_tasks[0], 1u);
            EXPECT_EQ(c.has_move[w.u], 0);
            EXPECT_EQ(c.gather_deposit[w.u], -1);
            EXPECT_EQ(c.still_ticks[w.u], 0u);
        } else {
            EXPECT_EQ(c.busy_until[w.u], 0u) << int(row.status_before) << " " << row.still_before;
            EXPECT_EQ(w.sim.abandoned_tasks[0], 0u);
            EXPECT_EQ(c.has_move[w.u], 1);
        }
        if (row.status_before != status::NONE) {
            EXPECT_EQ(c.ustatus[w.u], row.status_before);
        }
    }
}

TEST(StuckMonitor, StandingStillOverTwelveSecondsShowsPathBlockedUnlessQueued) {
    for (const uint8_t before : {status::NONE, status::QUEUE_LOAD}) {
        Walker w;
        w.sim.tick = 10;
        w.sim.units.still_ticks[w.u] = 400;
        w.sim.units.ustatus[w.u] = before;
        simulation::run_stuck_monitor(w.sim, STUCK_DT);
        EXPECT_EQ(w.sim.units.ustatus[w.u], before == status::NONE ? status::PATH_BLOCKED : before);
    }
}
