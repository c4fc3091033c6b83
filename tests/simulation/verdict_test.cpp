#include <gtest/gtest.h>

#include <string>

#include "core/log.h"
#include "simulation/simulation.h"

using namespace vesk;

namespace {

const glm::vec3 VERDICT_SITE{0.3f, 0.5f, 0.8f};
constexpr float VERDICT_DT = 1.0f / 30.0f;

Simulation match_world(uint64_t per_side) {
    Simulation w = Simulation::create(per_side, 7, VERDICT_SITE);
    w.match_mode = 1;
    w.match_limit_ticks = 36000;
    return w;
}

void kill_side(Simulation& w, uint8_t faction) {
    for (size_t i = 0; i < w.units.size(); i++) {
        if (w.units.faction[i] == faction) w.units.state[i] = UNIT_DEAD;
    }
}

}  // namespace

TEST(Verdict, FixedOnceWhenASideIsWipedOut) {
    Simulation w = match_world(2);
    log::Capture capture;
    w.step(VERDICT_DT);
    EXPECT_FALSE(w.verdict.has_value());
    EXPECT_EQ(w.both_sides_had_units, 1);
    kill_side(w, 1);
    w.step(VERDICT_DT);
    ASSERT_TRUE(w.verdict.has_value());
    EXPECT_EQ(*w.verdict, (MatchVerdict{2, 2, 0}));
    EXPECT_TRUE(capture.contains("МАТЧ: вердикт зафиксирован sim на тике 2 — живых 2:0"));
    // Never rewritten.
    kill_side(w, 0);
    w.step(VERDICT_DT);
    EXPECT_EQ(*w.verdict, (MatchVerdict{2, 2, 0}));
}

TEST(Verdict, BothSidesLostInOneTickGiveZeroZero) {
    Simulation w = match_world(2);
    w.units.faction[2] = 7;  // any byte other than 0 counts for side 1
    w.units.faction[3] = 7;
    w.step(VERDICT_DT);
    EXPECT_EQ(w.both_sides_had_units, 1);
    w.units.state[2] = UNIT_DEAD;
    w.units.state[3] = UNIT_DEAD;
    kill_side(w, 0);
    kill_side(w, 1);
    w.step(VERDICT_DT);
    ASSERT_TRUE(w.verdict.has_value());
    EXPECT_EQ(*w.verdict, (MatchVerdict{2, 0, 0}));
}

TEST(Verdict, ASideThatNeverHadUnitsIsDecidedByTheLimit) {
    Simulation w = match_world(2);
    kill_side(w, 1);
    w.match_limit_ticks = 40;
    w.tick = 30;
    for (int k = 0; k < 9; k++) w.step(VERDICT_DT);
    EXPECT_FALSE(w.verdict.has_value());
    w.step(VERDICT_DT);
    ASSERT_TRUE(w.verdict.has_value());
    EXPECT_EQ(*w.verdict, (MatchVerdict{40, 2, 0}));
    EXPECT_EQ(w.both_sides_had_units, 0);
}

TEST(Verdict, NoVerdictOutsideMatchMode) {
    Simulation w = Simulation::create(1, 7, VERDICT_SITE);
    w.match_limit_ticks = 1;
    kill_side(w, 1);
    w.step(VERDICT_DT);
    w.step(VERDICT_DT);
    EXPECT_FALSE(w.verdict.has_value());
}

TEST(Report, StatusHistogramCountsLiveUnitsByCode) {
    Simulation w = Simulation::create(8, 7, VERDICT_SITE);
    for (size_t i = 0; i < w.units.size(); i++) w.units.ustatus[i] = 20;
    w.units.state[0] = UNIT_DEAD;  // 7 live units of side 0 remain
    EXPECT_EQ(w.status_histogram(0), "20x7");
    w.units.ustatus[8] = 29;
    w.units.ustatus[9] = 40;
    w.units.ustatus[10] = 0;
    w.units.ustatus[11] = 3;
    EXPECT_EQ(w.status_histogram(1), "0x1,3x1,20x4,29x2");
    kill_side(w, 1);
    EXPECT_EQ(w.status_histogram(1), "");
}

// Side 0 has two build sites: unit 0 stands on the stand point of site 0 (8.4 m east of it,
// radius 6 m + 2.4 m for a site without a building), unit 1 is busy and never drafted, so
// one site of two is ready. Side 1 stands at its home site, 150 m off, without a stance.
TEST(Report, AiVsAiLineEvery1800TicksAndTheResultLine) {
    Simulation w = Simulation::create(2, 7, VERDICT_SITE);
    w.rebuild_obstacles();
    const DVec3 site = w.home_sites[0];
    const TangentBasis b = tangent_basis(site);
    auto at = [&](double east_m, double north_m) { return offset_on_sphere(site, b.east, b.north, east_m / R, north_m / R); };
    w.units.normal[0] = at(8.4, 0.0);
    w.units.normal[1] = at(0.0, -40.0);
    w.units.busy_until[1] = UINT64_MAX;
    w.units.normal[2] = at(150.0, 0.0);
    w.units.normal[3] = at(150.0, 5.0);
    w.home_sites[1] = w.units.normal[2];
    w.aggressive_stance[1] = 0;
    w.ai_commanders[0] = AiCommander::create(5, w.home_sites[0], false);
    w.ai_commanders[0]->next_think_tick = UINT64_MAX;  // keep it from thinking
    w.factions[0].resources.metal = 12.5f;
    w.factions[0].build_sites = {site, at(0.0, 1000.0)};
    w.war = 1;
    ::testing::internal::CaptureStderr();
    for (int k = 0; k <= 1800; k++) w.step(VERDICT_DT);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Statuses are read after this step's defaults: the builder on its stand point shows 6,
    // the others the idle 20.
    for (const char* t : {"0", "1800"}) {
        const std::string line = std::string("AIVSAI тик ") + t +
                                 ": ИИ-0 юнитов 2 зданий 0 колоний 0 М 12.5 Р 230 [6x1,20x1] стр 1/2 | ИИ-1 юнитов 2 "
                                 "зданий 0 колоний 0 М 250 Р 230 [20x2] стр 0/0 | война true\n";
        EXPECT_NE(err.find(line), std::string::npos) << line << err;
    }
    EXPECT_EQ(err.find("AIVSAI тик 1799"), std::string::npos);
    EXPECT_EQ(err.find("AIVSAI тик 1801"), std::string::npos);
    EXPECT_EQ(err.find("AIVSAI_RESULT"), std::string::npos);

    // Side 1 without units or buildings: the result line names it.
    kill_side(w, 1);
    w.tick = 3600;
    ::testing::internal::CaptureStderr();
    w.step(VERDICT_DT);
    const std::string result = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(result.find("AIVSAI_RESULT: сторона 1 уничтожена на тике 3600\n"), std::string::npos) << result;

    // Both sides gone: side 0 is named, and only side 0.
    kill_side(w, 0);
    w.tick = 5400;
    ::testing::internal::CaptureStderr();
    w.step(VERDICT_DT);
    const std::string both = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(both.find("AIVSAI_RESULT: сторона 0 уничтожена на тике 5400\n"), std::string::npos) << both;
    EXPECT_EQ(both.find("сторона 1 уничтожена"), std::string::npos);
}
