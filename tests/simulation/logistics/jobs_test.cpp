/*
 * Checks the per-unit bookkeeping around jobs: how a job is set or dropped, when a unit counts as
 * free, and which timers release a unit that cannot get rid of its load. The tests write unit
 * columns directly, call one Simulation method and read the columns back.
 */
#include <gtest/gtest.h>

#include "simulation/simulation.h"
#include "simulation/site_world.h"

using namespace vesk;

namespace {

struct JobsWorld : vesk::fixtures::SiteWorld {
    JobsWorld() {
        sim.spawn_unit(c, c, 0, 5.0);
        sim.units.has_move[0] = 0;
    }
};

}  // namespace

// Avoidance is cleared by the countdown reaching 0, not by a counter that is already 0: unit 0
// goes from 1 to 0 and forgets store 2, while unit 1 starts at 0 and keeps store 3.
TEST(JobsStep, StoreAvoidanceEndsWhenItsTicksRunOut) {
    JobsWorld w;
    w.sim.spawn_unit(w.c, w.c, 0, 5.0);
    w.sim.units.avoid_store[0] = 2;
    w.sim.units.avoid_store_ticks[0] = 1;
    w.sim.units.avoid_store[1] = 3;
    w.sim.units.avoid_store_ticks[1] = 0;
    w.sim.jobs_step();
    EXPECT_EQ(w.sim.units.avoid_store[0], -1);
    EXPECT_EQ(w.sim.units.avoid_store_ticks[0], 0);
    EXPECT_EQ(w.sim.units.avoid_store[1], 3);
}

// Repeating a job keeps the service progress of 30 but still resets the idle count. Clearing the
// job does the reverse: service and detour are wiped, while the idle count of 9 survives.
TEST(JobsStep, SetJobRestartsTheVisitOnlyForADifferentJob) {
    JobsWorld w;
    Simulation& s = w.sim;
    s.set_job(0, 2, 1);
    s.units.service[0] = 30;
    s.units.shift_idle_ticks[0] = 9;
    s.set_job(0, 2, 1);
    EXPECT_EQ(s.units.service[0], 30);
    EXPECT_EQ(s.units.shift_idle_ticks[0], 0);
    s.units.shift_idle_ticks[0] = 9;
    s.units.detour_port[0] = 4;
    s.set_job(0, 0, -1);
    EXPECT_EQ(s.units.service[0], 0);
    EXPECT_EQ(s.units.detour_port[0], -1);
    EXPECT_EQ(s.units.shift_idle_ticks[0], 9);
}

// The loop makes 1799 calls, after which the load is still whole; the next call drops it, ends the
// shift and stops the unit where it stands.
TEST(JobsStep, QueuedCarrierDropsItsLoadOnThe1800thTick) {
    JobsWorld w;
    Simulation& s = w.sim;
    s.units.queued[0] = 1;
    s.units.load[0] = 30.0f;
    s.units.has_move[0] = 1;
    s.units.workshop_shift[0] = 0;
    for (int t = 1; t < 1800; t++) s.stuck_load_watchdog();
    EXPECT_FLOAT_EQ(s.units.load[0], 30.0f);
    EXPECT_EQ(s.units.stuck_load_ticks[0], 1799);
    s.stuck_load_watchdog();
    EXPECT_FLOAT_EQ(s.units.load[0], 0.0f);
    EXPECT_EQ(s.units.queued[0], 0);
    EXPECT_EQ(s.units.has_move[0], 0);
    EXPECT_EQ(s.units.move_target[0], s.units.normal[0]);
    EXPECT_EQ(s.units.workshop_shift[0], -1);
    EXPECT_EQ(s.units.ustatus[0], 20);
    EXPECT_EQ(s.units.unstick_cooldown[0], 450);
    EXPECT_EQ(s.units.stuck_load_ticks[0], 0);
}

// Status 4 makes the counter run without queueing, but a remnant of 0.0005 is treated as no load.
TEST(JobsStep, StoreFullStatusCountsOnlyAPresentLoad) {
    struct Case {
        float load;
        uint16_t want;
    };
    for (const Case& c : {Case{0.002f, 1}, Case{0.0005f, 0}}) {
        JobsWorld w;
        w.sim.units.queued[0] = 0;
        w.sim.units.ustatus[0] = 4;
        w.sim.units.load[0] = c.load;
        w.sim.stuck_load_watchdog();
        EXPECT_EQ(w.sim.units.stuck_load_ticks[0], c.want) << c.load;
    }
}

// The rider flag is cleared before the guard flag is set, so each is shown to block on its own.
TEST(JobsStep, ARiderIsNeverFree) {
    JobsWorld w;
    w.sim.units.busy_until[0] = 0;
    ASSERT_TRUE(w.sim.unit_is_free(0));
    w.sim.units.aboard[0] = 1;
    EXPECT_FALSE(w.sim.unit_is_free(0));
    w.sim.units.aboard[0] = 0;
    w.sim.units.guard[0] = 1;
    EXPECT_FALSE(w.sim.unit_is_free(0));
}

TEST(JobsStep, EndingAShiftLosesTheLoad) {
    JobsWorld w;
    Simulation& s = w.sim;
    s.units.workshop_shift[0] = 1;
    s.units.load[0] = 12.0f;
    s.set_job(0, 2, 1);
    s.units.endpoint[0] = 3;
    s.units.has_move[0] = 1;
    s.end_workshop_shift(0);
    EXPECT_EQ(s.units.workshop_shift[0], -1);
    EXPECT_FLOAT_EQ(s.units.load[0], 0.0f);
    EXPECT_EQ(s.units.job_kind[0], 0);
    EXPECT_EQ(s.units.job_target[0], -1);
    EXPECT_EQ(s.units.endpoint[0], -1);
    EXPECT_EQ(s.units.has_move[0], 0);
}
