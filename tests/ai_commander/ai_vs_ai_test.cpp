// Two built-in commanders play each other headless from one seed, set up as a world start
// does, until one side is wiped out or twenty minutes have passed.

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "simulation/simulation.h"
#include "simulation/state_hash.h"

using namespace vesk;

namespace {

constexpr uint64_t REPORT_EVERY = 1800;
constexpr uint64_t MATCH_LIMIT = 36'000;
// What this seed's match gives today: its last line and the state hash at its end.
constexpr const char* PINNED_VERDICT =
    "AIVSAI тик 36000: ИИ-0 юнитов 4 зданий 6 колоний 1 М 24.441553 Р 230 [10x3,18x1] стр 0/0 | "
    "ИИ-1 юнитов 4 зданий 6 колоний 1 М 40 Р 90 [12x1,17x1,18x1,19x1] стр 0/0 | война false";
constexpr uint64_t PINNED_END_HASH = 0xfee5e9d9b47498ed;
// Chosen before the first run and kept whatever the match gives.
constexpr uint64_t SEED = 20261216;

struct Match {
    std::vector<std::string> report;  // the AIVSAI lines, in order
    std::string verdict;              // the result line, or the last report at the limit
    uint64_t last_tick = 0;
    size_t colonies[2] = {0, 0};  // most colonies a side kept at once
    bool main_base[2] = {false, false};
    uint64_t end_hash = 0;  // the whole state at the end
};

bool finite(const DVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

template <class T>
bool index_ok(T v, size_t n) {
    return v < 0 || static_cast<size_t>(v) < n;
}

// Every number the match reports finite, every unit index naming something that exists, and
// each commander pointing at one of its own colonies.
void expect_sound(const Simulation& sim) {
    const UnitColumns& u = sim.units;
    ASSERT_TRUE(u.consistent());
    for (size_t i = 0; i < u.size(); i++) {
        ASSERT_TRUE(finite(u.normal[i]) && finite(u.move_target[i]) && std::isfinite(u.health[i])) << "unit " << i;
        ASSERT_TRUE(index_ok(u.attack_unit[i], u.size()) && index_ok(u.attack_building[i], sim.buildings.size()))
            << "unit " << i;
        ASSERT_TRUE(index_ok(u.build_site[i], sim.factions[side_index(u.faction[i])].build_sites.size())) << i;
        ASSERT_TRUE(index_ok(u.gather_deposit[i], sim.deposits.size())) << "unit " << i;
        ASSERT_TRUE(index_ok(u.tow_hopper[i], sim.hoppers.size())) << "unit " << i;
    }
    ASSERT_EQ(sim.building_damage.size(), sim.buildings.size());
    for (const Building& b : sim.buildings) {
        ASSERT_TRUE(finite(b.normal) && std::isfinite(b.health) && std::isfinite(b.state.progress));
    }
    for (const FactionState& f : sim.factions) {
        ASSERT_TRUE(std::isfinite(f.resources.metal) && std::isfinite(f.resources.regolith));
    }
    for (const auto& commander : sim.ai_commanders) {
        ASSERT_TRUE(commander.has_value());
        ASSERT_TRUE(commander->colonies.empty() || commander->colony_index < commander->colonies.size());
        for (const AiColony& c : commander->colonies) ASSERT_TRUE(finite(c.site) && finite(c.deposit));
    }
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    size_t from = 0;
    while (from < text.size()) {
        const size_t end = std::min(text.find('\n', from), text.size());
        out.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return out;
}

// The world start of an AI-against-AI game on flat ground, then the match.
Match play(uint64_t seed) {
    const glm::vec3 site = glm::vec3(normalize(DVec3(0.3, 0.2, 0.9)));
    Simulation sim = Simulation::create(0, seed, site);
    sim.seed = seed;
    sim.rock_seed = seed;
    sim.deposit_obstacles_fixed = 1;
    const DVec3 q = normalize(DVec3(site));
    sim.regen_deposits(q, 15000.0);
    sim.spawn_enemy_side(q);
    sim.setup_ai_vs_ai(q);

    Match m;
    bool over = false;
    while (!over && sim.tick <= MATCH_LIMIT) {
        // Only the match's own lines count: other log lines carry wall-clock stamps.
        testing::internal::CaptureStderr();
        for (uint64_t i = 0; i < REPORT_EVERY && sim.tick <= MATCH_LIMIT; i++) sim.step(1.0f / 30.0f);
        const std::string captured = testing::internal::GetCapturedStderr();
        for (const std::string& line : lines_of(captured)) {
            if (line.rfind("AIVSAI_RESULT", 0) == 0) {
                m.verdict = line;
                over = true;
            } else if (line.rfind("AIVSAI тик", 0) == 0) {
                m.report.push_back(line);
            }
        }
        expect_sound(sim);
        if (testing::Test::HasFatalFailure()) return m;
        for (size_t s = 0; s < 2; s++) m.colonies[s] = std::max(m.colonies[s], sim.ai_commanders[s]->colonies.size());
        for (const Building& b : sim.buildings) {
            if (b.kind == BuildingKind::MainBase) m.main_base[side_index(b.faction)] = true;
        }
    }
    if (m.verdict.empty() && !m.report.empty()) m.verdict = m.report.back();
    m.last_tick = sim.tick;
    m.end_hash = state_hash(sim);
    return m;
}

}  // namespace

TEST(AiVsAi, MatchRunsToAVerdictThatRepeatsFromOneSeed) {
    const Match a = play(SEED);
    if (HasFatalFailure()) return;
    const Match b = play(SEED);
    if (HasFatalFailure()) return;
    ASSERT_FALSE(a.report.empty());
    EXPECT_EQ(a.verdict, b.verdict);
    EXPECT_EQ(a.report, b.report);
    EXPECT_EQ(a.end_hash, b.end_hash);
    // Pinned: a change that moves the match on purpose says why in its commit.
    EXPECT_EQ(a.verdict, PINNED_VERDICT);
    EXPECT_EQ(a.end_hash, PINNED_END_HASH);

    // A report at tick 0 and every 1800 ticks after it, in the report's own format.
    const std::regex side(
        R"(ИИ-[01] юнитов \d+ зданий \d+ колоний \d+ М -?[0-9.e+-]+ Р -?[0-9.e+-]+ \[(\d+x\d+(,\d+x\d+)*)?\] стр \d+/\d+)");
    const std::regex line(std::string(R"(AIVSAI тик (\d+): )") + "(.*) \\| (.*) \\| война (true|false)");
    for (size_t i = 0; i < a.report.size(); i++) {
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(a.report[i], parts, line)) << a.report[i];
        EXPECT_EQ(parts[1].str(), std::to_string(i * REPORT_EVERY)) << a.report[i];
        const std::string left = parts[2].str();
        const std::string right = parts[3].str();
        EXPECT_TRUE(std::regex_match(left, side)) << left;
        EXPECT_TRUE(std::regex_match(right, side)) << right;
    }
    const bool decided = a.verdict.rfind("AIVSAI_RESULT: сторона ", 0) == 0;
    if (!decided) {
        EXPECT_EQ(a.report.size(), MATCH_LIMIT / REPORT_EVERY + 1);
    }
    for (size_t s = 0; s < 2; s++) {
        EXPECT_GE(a.colonies[s], 1u) << s;
        EXPECT_TRUE(a.main_base[s]) << s;
    }
}
