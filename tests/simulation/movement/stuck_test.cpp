#include <gtest/gtest.h>

#include <cmath>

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

// A walking unit at the end of its first stuck window: 16 m walked, 3 m from where the
// window began, 50 m from its target at the start and 49.5 m now.
struct Walker {
    Simulation sim = Simulation::create(0, 5, STUCK_SITE);
    size_t u = 0;
    Walker() {
        sim.units.state[0] = UNIT_DEAD;
        const DVec3 anchor = normalize(DVec3(STUCK_SITE));
        const DVec3 p = stuck_east_of(anchor, 3.0);
        UnitRecord r;
        r.normal = p;
        r.prev_normal = p;
        r.unjam_anchor = p;
        r.move_target = stuck_east_of(p, 49.5);
        r.stuck_target = r.move_target;
        r.best_remaining = 50.0f;
        r.stuck_anchor = anchor;
        r.travel = 16.0f;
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
