#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "core/env.h"
#include "core/log.h"
#include "simulation/simulation.h"

using namespace vesk;

namespace {

const glm::vec3 STEP_SITE{0.3f, 0.5f, 0.8f};
constexpr float STEP_DT = 1.0f / 30.0f;

// The phases the table says run on a step starting at `tick`, for the given world flags.
std::vector<StepPhase> expected_phases(uint64_t tick, const Simulation& w, bool census, bool nosync,
                                       bool verdict_pending) {
    using P = StepPhase;
    std::vector<P> p;
    if (census && tick % 1800 < 8) p.push_back(P::RoleCensus);
    for (P x : {P::PropellantChain, P::HopperRefuelling, P::HopperFlight, P::HopperTowing, P::CockpitFlight,
                P::StatusReset, P::Clusters}) {
        p.push_back(x);
    }
    if (w.contacts_needed()) p.push_back(P::Contacts);
    for (P x : {P::GroundSlope, P::DepositRegrowth, P::AiCameras, P::AiTurns}) p.push_back(x);
    if (tick % 30 == 0 && w.match_mode == 0) p.push_back(P::ColonyManagement);
    if (!nosync) p.push_back(P::StoreSync);
    for (P x : {P::Jobs, P::MinersDrive, P::BuilderAssignment}) p.push_back(x);
    if (w.scripted_enemy == 1 && w.match_mode == 0) p.push_back(P::ScriptedEnemy);
    for (P x : {P::Construction, P::GroupBookkeeping, P::GroupSwaps, P::SavePositions, P::UnitLoop, P::Damage,
                P::Facing, P::Separation, P::ColonyEconomy}) {
        p.push_back(x);
    }
    if (w.enemy_ai_on == 1) p.push_back(P::EnemyWaves);
    p.push_back(P::Timings);
    p.push_back(P::StuckMonitor);
    if (tick % 15 == 0) p.push_back(P::AiViewRefresh);
    if (tick % 1800 == 0 && w.ai_commanders[0]) p.push_back(P::AiVsAiReport);
    p.push_back(P::TickAdvance);
    if (w.match_mode != 0 && verdict_pending) p.push_back(P::MatchVerdict);
    return p;
}

void run_and_compare(Simulation& w, uint64_t ticks, bool census, bool nosync) {
    std::vector<StepPhase> trace;
    w.phase_trace = &trace;
    for (uint64_t k = 0; k < ticks; k++) {
        const uint64_t t = w.tick;
        const bool pending = !w.verdict.has_value();
        const auto want = expected_phases(t, w, census, nosync, pending);
        trace.clear();
        w.step(STEP_DT);
        ASSERT_EQ(trace, want) << "tick " << t;
        ASSERT_EQ(w.tick, t + 1);
    }
    w.phase_trace = nullptr;
}

}  // namespace

TEST(Step, PhasesRunInTableOrderUnderTheirGuards) {
    struct Case {
        const char* name;
        uint8_t match_mode, scripted_enemy, enemy_ai_on;
        bool obstacles, nosync;
    };
    const Case cases[] = {
        {"play", 0, 0, 0, true, false},
        {"scripted enemy with waves", 0, 1, 1, true, false},
        {"match mode", 1, 1, 1, true, false},
        {"no obstacles, no sync", 0, 0, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env::Override aidbg("VESK_AIDBG", std::nullopt);
        env::Override nosync("VESK_NOSYNC", c.nosync ? std::optional<std::string>("") : std::nullopt);
        Simulation w = Simulation::create(3, 7, STEP_SITE);
        w.match_mode = c.match_mode;
        w.scripted_enemy = c.scripted_enemy;
        w.enemy_ai_on = c.enemy_ai_on;
        w.match_limit_ticks = 1'000'000;
        if (!c.obstacles) {
            w.rebuild_obstacles();
            ASSERT_FALSE(w.contacts_needed());
        }
        run_and_compare(w, 62, false, c.nosync);
    }
}

TEST(Step, StoreSyncFollowsTheSwitchAsItWasWhenTheWorldWasCreated) {
    const auto set = [](bool on) { return on ? std::optional<std::string>("") : std::nullopt; };
    for (const bool at_creation : {false, true}) {
        SCOPED_TRACE(at_creation ? "set at creation, cleared after" : "clear at creation, set after");
        env::Override aidbg("VESK_AIDBG", std::nullopt);
        const auto created = [&] {
            env::Override nosync("VESK_NOSYNC", set(at_creation));
            return Simulation::create(3, 7, STEP_SITE);
        };
        Simulation w = created();
        env::Override later("VESK_NOSYNC", set(!at_creation));
        run_and_compare(w, 2, false, at_creation);
    }
}

TEST(Step, RoleCensusRunsOnTheFirstEightTicksOfEachMinute) {
    env::Override aidbg("VESK_AIDBG", "");
    Simulation w = Simulation::create(2, 7, STEP_SITE);
    w.units.gather_deposit[0] = 0;  // mining
    w.units.group[1] = 4;           // marching in a group: counted as building
    w.units.has_move[1] = 1;
    ::testing::internal::CaptureStderr();
    run_and_compare(w, 10, true, false);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ROLES t0 f0: живых 2 | РАБОТА 2 (добыча 1, возит 0, строит 1) | охрана 0 | без дела 0 | "
                       "война false\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("ROLES t7 f1: живых 2 |"), std::string::npos);
    EXPECT_EQ(err.find("ROLES t8 "), std::string::npos);
}

TEST(Step, VerdictComesAfterTheTickAdvances) {
    Simulation w = Simulation::create(2, 7, STEP_SITE);
    w.match_mode = 1;
    w.match_limit_ticks = 5;
    run_and_compare(w, 8, false, false);
    ASSERT_TRUE(w.verdict.has_value());
    EXPECT_EQ(w.verdict->tick, 5u);
}

TEST(Step, StatusCodesAreResetAndDefaultedEveryStep) {
    Simulation w = Simulation::create(3, 7, STEP_SITE);
    w.units.has_move[0] = 1;
    w.units.guard[1] = 1;
    w.units.workshop_shift[2] = 0;
    w.units.attack_unit[3] = 4;
    w.units.state[5] = UNIT_DEAD;
    w.units.ustatus[5] = 9;
    w.step(STEP_DT);
    EXPECT_EQ(w.units.ustatus[0], 21);
    EXPECT_EQ(w.units.ustatus[1], 24);
    EXPECT_EQ(w.units.ustatus[2], 29);
    EXPECT_EQ(w.units.ustatus[3], 22);
    EXPECT_EQ(w.units.ustatus[4], 20);
    EXPECT_EQ(w.units.ustatus[5], 0);
}

// Units 30 m apart with nothing to touch: the only counter the step itself adds to is the
// separation's, one neighbour (the unit itself) per live unit and pass.
TEST(Step, TimingsAndCountersArePublished) {
    Simulation w = Simulation::create(3, 7, STEP_SITE);
    w.rebuild_obstacles();
    ASSERT_FALSE(w.contacts_needed());
    const DVec3 base = w.home_sites[0];
    const TangentBasis b = tangent_basis(base);
    for (size_t i = 0; i < w.units.size(); i++) {
        w.units.normal[i] = offset_on_sphere(base, b.east, b.north, 30.0 * static_cast<double>(i) / R, 0.0);
    }
    w.stats = {1, 2, 3, 4, 5, 6, 7};
    w.units.has_move[0] = 1;  // walking to a target thousands of km away
    w.units.has_move[1] = 1;
    w.units.state[1] = UNIT_DEAD;
    w.step(STEP_DT);
    const uint64_t live = w.units.size() - 1;
    EXPECT_EQ(w.last_stats, (std::array<uint64_t, 8>{1, 1, 2, 3, 4, 5 + 2 * live, 6, 7}));
    EXPECT_EQ(w.stats, (std::array<uint64_t, 7>{}));
    for (float t : w.timings_ms) EXPECT_TRUE(std::isfinite(t));
    EXPECT_EQ(w.timings_ms[TIMING_STEP_PEAK], w.timings_ms[TIMING_STEP_TOTAL]);  // tick 0 starts a window
    // The rest is the total less each section in turn; summing the sections first rounds
    // differently when they nearly cancel the total.
    const float rest = w.timings_ms[TIMING_STEP_TOTAL] - w.timings_ms[TIMING_ROLES] - w.timings_ms[TIMING_ANCHOR] -
                       w.timings_ms[TIMING_MOVEMENT] - w.timings_ms[TIMING_SEPARATION];
    EXPECT_EQ(w.timings_ms[TIMING_REST], std::max(rest, 0.0f));

    // The peak holds the largest total since the last multiple of 30 and restarts there.
    w.timings_ms[TIMING_STEP_PEAK] = 1.0e6f;
    w.step(STEP_DT);  // tick 1
    EXPECT_EQ(w.timings_ms[TIMING_STEP_PEAK], 1.0e6f);
    w.tick = 30;
    w.step(STEP_DT);
    EXPECT_EQ(w.timings_ms[TIMING_STEP_PEAK], w.timings_ms[TIMING_STEP_TOTAL]);
}

TEST(Step, AiCamerasPanByAltitudeAndSettle) {
    struct Case {
        double altitude_m;
        double expected_travel_m;
    };
    // Below 450 m altitude the floor of 900 m/s applies; above it twice the altitude per second.
    for (const Case c : {Case{100.0, 30.0}, Case{10'000.0, 20'000.0 / 30.0}}) {
        Simulation w = Simulation::create(1, 7, STEP_SITE);
        AiLookCamera& cam = w.ai_cameras[0];
        const DVec3 start = cam.focus;
        const TangentBasis b = tangent_basis(start);
        cam.target = normalize(start * std::cos(10'000.0 / R) + b.north * std::sin(10'000.0 / R));
        cam.altitude_m = c.altitude_m;
        cam.target_altitude_m = c.altitude_m;
        w.step(STEP_DT);
        EXPECT_NEAR(ground_distance_m(start, cam.focus), c.expected_travel_m, 1e-3) << c.altitude_m;
        EXPECT_NEAR(ground_distance_m(cam.focus, cam.target), 10'000.0 - c.expected_travel_m, 1e-3);
        EXPECT_FALSE(cam.settled_since_tick.has_value());
    }
    // A camera already there settles at the current tick and keeps that tick.
    Simulation w = Simulation::create(1, 7, STEP_SITE);
    AiLookCamera& cam = w.ai_cameras[1];
    cam.settled_since_tick.reset();
    cam.target = cam.focus;
    cam.altitude_m = 600.0;
    cam.target_altitude_m = 600.04;  // within the snap distance
    w.tick = 40;
    w.step(STEP_DT);
    EXPECT_EQ(cam.altitude_m, 600.04);
    ASSERT_TRUE(cam.settled_since_tick.has_value());
    EXPECT_EQ(*cam.settled_since_tick, 40u);
    w.step(STEP_DT);
    EXPECT_EQ(*cam.settled_since_tick, 40u);
}

TEST(Step, AiTurnsThinkOnlyWhenDueAndStoreTheView) {
    Simulation w = Simulation::create(2, 7, STEP_SITE);
    w.ai_commanders[1] = AiCommander::create(99, w.home_sites[1], false);
    w.ai_commanders[1]->next_think_tick = 0;
    w.step(STEP_DT);
    ASSERT_TRUE(w.ai_commanders[1].has_value());
    ASSERT_TRUE(w.ai_views[1].has_value());
    EXPECT_EQ(w.ai_views[1]->tick, 0u);
    EXPECT_EQ(w.ai_views[1]->faction, 1);
    const uint64_t next = w.ai_commanders[1]->next_think_tick;
    EXPECT_GE(next, 8u);
    EXPECT_LE(next, 12u);
    // Not due: taken out and put back unchanged; the old view stays.
    const uint64_t rng_before = w.ai_commanders[1]->rng;
    w.step(STEP_DT);
    EXPECT_EQ(w.ai_commanders[1]->rng, rng_before);
    EXPECT_EQ(w.ai_views[1]->tick, 0u);
}

// A side played by an outside program: its built-in commander neither thinks nor orders while
// it stands aside, keeps its state, and takes the side back once the standby is cleared.
TEST(Step, AStandingAsideCommanderSkipsItsTurnsUntilItTakesTheSideBack) {
    log::Capture cap;
    Simulation w = Simulation::create(2, 7, STEP_SITE);
    w.ai_commanders[1] = AiCommander::create(99, w.home_sites[1], false);
    w.ai_commanders[1]->next_think_tick = 0;
    w.ai_look_commanded = {0, 1};
    w.set_ai_standby(1, true);
    EXPECT_TRUE(cap.contains("ИИ стороны 1: сторону ведёт внешний командир — встроенный ИИ ждёт (тик 0)"));
    const uint64_t rng_before = w.ai_commanders[1]->rng;
    for (int i = 0; i < 600; ++i) w.step(STEP_DT);
    ASSERT_TRUE(w.ai_commanders[1].has_value());
    EXPECT_EQ(w.ai_commanders[1]->rng, rng_before);
    EXPECT_EQ(w.ai_commanders[1]->next_think_tick, 0u);
    // Meanwhile the side's view is refreshed like that of a side without a commander.
    ASSERT_TRUE(w.ai_views[1].has_value());
    EXPECT_EQ(w.ai_views[1]->tick, 585u);
    w.set_ai_standby(1, false);
    EXPECT_TRUE(cap.contains("ИИ стороны 1: внешний командир ушёл — сторону снова ведёт встроенный ИИ (тик 600)"));
    w.step(STEP_DT);
    EXPECT_EQ(w.ai_views[1]->tick, 600u);  // its own turn, due at once
    EXPECT_GE(w.ai_commanders[1]->next_think_tick, 608u);
    // A side without a commander logs nothing.
    w.set_ai_standby(0, true);
    EXPECT_FALSE(cap.contains("ИИ стороны 0"));
}

// The side starts below its store cap (the economy caps regolith at 230 + warehouses) and
// has no store buildings, so the delivered regolith is credited in full and stays.
TEST(Step, ColonyChoresDropIceAtFullWaterAndDeliverLooseLoads) {
    Simulation w = Simulation::create(2, 7, STEP_SITE);
    Deposit ice;
    ice.kind = DepositKind::Ice;
    ice.normal = w.units.normal[0];
    w.deposits.push_back(ice);
    FactionState& side = w.factions[0];
    const float full_water = 230.0f + side.warehouse_capacity;
    side.resources.water = full_water;
    side.resources.regolith = 100.0f;
    side.regolith_produce = 0.0f;
    w.units.gather_deposit[0] = 0;
    w.units.load[0] = 4.0f;
    w.units.load_kind[0] = 2;
    w.units.load_full[0] = 1;
    // A unit of the same side holding regolith without any task.
    w.units.load[1] = 3.0f;
    w.units.load_kind[1] = 0;
    w.units.load_full[1] = 1;
    w.step(STEP_DT);  // tick 0 is a colony tick
    EXPECT_EQ(w.units.gather_deposit[0], -1);
    EXPECT_EQ(w.units.load[0], 0.0f);
    EXPECT_EQ(w.units.load_full[0], 0);
    EXPECT_EQ(side.resources.water, full_water);  // the ice is lost, not delivered
    EXPECT_EQ(w.units.load[1], 0.0f);
    EXPECT_EQ(w.units.load_full[1], 0);
    EXPECT_FLOAT_EQ(side.resources.regolith, 103.0f);
}

TEST(Step, ColonyChoresWaitForAColonyTickAndStayOffInMatchMode) {
    for (const uint8_t match : {uint8_t{0}, uint8_t{1}}) {
        Simulation w = Simulation::create(2, 7, STEP_SITE);
        w.match_mode = match;
        w.match_limit_ticks = 1'000'000;
        w.tick = match == 0 ? 1 : 30;  // off a colony tick / on one, but in a match
        w.units.load[1] = 3.0f;
        w.step(STEP_DT);
        EXPECT_EQ(w.units.load[1], 3.0f) << int(match);
    }
}

TEST(Step, ViewsOfCameraSteeredSidesRefreshEveryFifteenTicks) {
    Simulation w = Simulation::create(2, 7, STEP_SITE);
    w.ai_look_commanded = {1, 1};
    w.ai_commanders[1] = AiCommander::create(3, w.home_sites[1], false);
    w.ai_commanders[1]->next_think_tick = UINT64_MAX;  // never thinks here
    w.tick = 14;
    w.step(STEP_DT);
    EXPECT_FALSE(w.ai_views[0].has_value());
    w.step(STEP_DT);  // tick 15
    ASSERT_TRUE(w.ai_views[0].has_value());
    EXPECT_EQ(w.ai_views[0]->tick, 15u);
    // Side 1 has a built-in commander: its view comes only from its own turns.
    EXPECT_FALSE(w.ai_views[1].has_value());
    w.ai_commanders[1].reset();
    w.tick = 30;
    w.step(STEP_DT);
    ASSERT_TRUE(w.ai_views[1].has_value());
    EXPECT_EQ(w.ai_views[1]->faction, 1);
}
