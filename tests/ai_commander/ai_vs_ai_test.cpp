#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "simulation/simulation.h"

using namespace vesk;

namespace {

struct Match {
    std::string report;
    size_t colonies[2] = {0, 0};
    bool main_base[2] = {false, false};
};

// Two commanders from one seed on flat ground, stepped for the given ticks.
Match play(uint64_t seed, uint64_t ticks) {
    const glm::vec3 site = glm::vec3(normalize(DVec3(0.3, 0.2, 0.9)));
    Simulation sim = Simulation::create(0, seed, site);
    sim.seed = seed;
    sim.rock_seed = seed;
    const DVec3 q = normalize(DVec3(site));
    sim.regen_deposits(q, 8000.0);
    sim.spawn_enemy_side(q);
    sim.setup_ai_vs_ai(q);
    Match r;
    testing::internal::CaptureStderr();
    for (uint64_t i = 0; i < ticks && !sim.verdict; i++) sim.step(1.0f / 30.0f);
    // Only the match's own lines: other log lines carry wall-clock stamps.
    const std::string all = testing::internal::GetCapturedStderr();
    size_t from = 0;
    while (from < all.size()) {
        const size_t end = std::min(all.find('\n', from), all.size());
        const std::string line = all.substr(from, end - from);
        if (line.rfind("AIVSAI", 0) == 0) r.report += line + "\n";
        from = end + 1;
    }
    for (size_t s = 0; s < 2; s++) {
        if (sim.ai_commanders[s]) r.colonies[s] = sim.ai_commanders[s]->colonies.size();
    }
    for (const Building& b : sim.buildings) {
        if (b.kind == BuildingKind::MainBase) r.main_base[b.faction != 0 ? 1 : 0] = true;
    }
    return r;
}

}  // namespace

TEST(AiVsAi, BothSidesFoundAColonyAndTheReportRepeats) {
    const Match a = play(20261216, 5400);
    const Match b = play(20261216, 5400);
    EXPECT_EQ(a.report, b.report);
    EXPECT_NE(a.report.find("AIVSAI тик 0:"), std::string::npos);
    EXPECT_NE(a.report.find("AIVSAI тик 1800:"), std::string::npos);
    EXPECT_NE(a.report.find("AIVSAI тик 3600:"), std::string::npos);
    for (size_t s = 0; s < 2; s++) {
        EXPECT_GE(a.colonies[s], 1u) << s;
        EXPECT_TRUE(a.main_base[s]) << s;
    }
}
