/*
 * Checks how a world snapshot is reduced to what one side's model is told. Hand-placed snapshots,
 * measured in metres east of HOME, pin down sight, deposit order, pad lookup and the choice
 * between two refusals. A pseudo-random field then compares the unit list with a plain pairwise
 * search.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "app/lookups/frame_helpers.h"
#include "app/remote/llm_observe.h"

namespace vesk {
namespace {

const DVec3 HOME = glm::normalize(DVec3(0.2, 0.3, 0.9));

DVec3 llm_observe_east_of(const DVec3& n, double d) { return glm::normalize(n + (d / R) * tangent_basis(n).east); }

// Appends to the parallel arrays together, so a unit's id is its index in all three. State 3 marks
// a dead unit.
void add_unit(WorldSnapshot& s, const DVec3& n, uint8_t faction, uint8_t state = 0) {
    s.normal.push_back(n);
    s.faction.push_back(faction);
    s.state.push_back(state);
}

SnapshotBuilding llm_observe_building(BuildingKind kind, const DVec3& n, uint8_t faction, bool done) {
    SnapshotBuilding b;
    b.kind = kind;
    b.normal = n;
    b.faction = faction;
    b.state.tag = done ? BuildingState::Tag::Operational : BuildingState::Tag::Construction;
    return b;
}

// Side 1 observes. Its living units stand at 0 and 10 m, so the enemy at 650 m is listed and the
// one at 760 m is not; the sight limit falls between them.
TEST(LlmObserve, SightDepositsPadsAndDeny) {
    WorldSnapshot s;
    s.tick = 300;
    add_unit(s, HOME, 1);                     // 0: own
    add_unit(s, llm_observe_east_of(HOME, 650.0), 0);     // 1: seen
    add_unit(s, llm_observe_east_of(HOME, 760.0), 0);     // 2: out of sight
    add_unit(s, llm_observe_east_of(HOME, 5.0), 1, 3);    // 3: own, dead
    add_unit(s, llm_observe_east_of(HOME, 10.0), 1);      // 4: own
    s.buildings = {llm_observe_building(BuildingKind::MainBase, llm_observe_east_of(HOME, 100.0), 1, true),
                   llm_observe_building(BuildingKind::Reactor, llm_observe_east_of(HOME, 2000.0), 0, true),
                   llm_observe_building(BuildingKind::LandingPad, llm_observe_east_of(HOME, 40.0), 1, false),
                   llm_observe_building(BuildingKind::LandingPad, llm_observe_east_of(HOME, 60.0), 1, true)};
    // Deposits run from 1000 m at index 0 down to 100 m at index 9, so list order is the reverse
    // of distance order.
    for (int i = 0; i < 10; ++i) {
        Deposit d;
        d.normal = llm_observe_east_of(HOME, 100.0 * (10 - i));
        d.amount = i == 9 ? 1.0f : 50.0f;  // the nearest is spent
        d.kind = DepositKind::Ice;
        s.deposits.push_back(d);
    }
    SnapshotHopper h;
    h.normal = llm_observe_east_of(HOME, 50.0);
    h.faction = 1;
    s.hoppers = {h};
    SnapshotHopper far = h;
    far.faction = 0;
    far.normal = llm_observe_east_of(HOME, 3000.0);
    s.hoppers.push_back(far);
    s.sides[1].resources.energy = 12.5f;
    s.sides[1].spawn_queue = 3;
    // The world's refusal is from tick 200 and the one passed in from tick 250; the later wins. On
    // equal ticks the world's own is kept, as the second call shows.
    s.placement_refusals[1] = PlacementRefusal{200, "sim"};

    auto obs = app::llm_observation(s, 1, PlacementRefusal{250, "ui"});
    std::vector<uint32_t> ids;
    for (const auto& u : obs.units) ids.push_back(u.id);
    // Ids are snapshot indices, with the dead unit 3 and the unseen unit 2 left out rather than
    // renumbered.
    EXPECT_EQ(ids, (std::vector<uint32_t>{0, 1, 4}));
    ASSERT_EQ(obs.buildings.size(), 3u);  // the far enemy reactor is not seen
    // Of ten deposits the spent one at index 9 drops out and the nearest eight of the rest remain,
    // from index 8 at 200 m to index 1 at 900 m. Index 0 is left out.
    ASSERT_EQ(obs.deposits.size(), 8u);
    EXPECT_EQ(obs.deposits[0].index, 8u);
    EXPECT_EQ(obs.deposits[7].index, 1u);
    EXPECT_EQ(obs.deposits[0].label, "Ледяная залежь");
    ASSERT_EQ(obs.hoppers.size(), 1u);
    // The pad at 40 m is nearer to the hopper at 50 m but still under construction, so building
    // index 3 at 60 m is taken.
    EXPECT_EQ(obs.hoppers[0].pad_idx, 3u);  // the first operational pad of its side within 100 m
    EXPECT_EQ(obs.deny, (std::pair<uint64_t, std::string>{250, "ui"}));
    EXPECT_EQ(obs.queue, 3u);
    EXPECT_EQ(obs.energy, 12.5f);
    EXPECT_EQ(obs.tick, 300u);

    auto equal = app::llm_observation(s, 1, PlacementRefusal{200, "ui"});
    EXPECT_EQ(equal.deny->second, "sim");
    // The stored refusal belongs to side 1, so side 0 gets none.
    auto none = app::llm_observation(s, 0, std::nullopt);
    EXPECT_FALSE(none.deny);
}

// The deposit lies right under the enemy unit, yet with no unit of its own side 1 has nothing to
// see it from.
TEST(LlmObserve, ASideWithoutUnitsSeesNoDeposits) {
    WorldSnapshot s;
    add_unit(s, HOME, 0);
    Deposit d;
    d.normal = HOME;
    d.amount = 100.0f;
    s.deposits.push_back(d);
    auto obs = app::llm_observation(s, 1, std::nullopt);
    EXPECT_TRUE(obs.units.empty());
    EXPECT_TRUE(obs.deposits.empty());
}

TEST(LlmObserve, TheBoxPreTestListsExactlyWhatThePairwiseRuleLists) {
    WorldSnapshot s;
    uint32_t seed = 7;
    // A fixed-seed generator relying on 32-bit wraparound; the top 24 bits divided by 2^24 give a
    // value in [0, 1), the same on each run.
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / 16777216.0;
    };
    const auto basis = tangent_basis(HOME);
    for (int i = 0; i < 600; ++i) {
        const double east = 3000.0 * next() - 1500.0;
        // Even indices are side 0 and stay within 1000 m north, odd ones are side 1 and spread to
        // 3000 m, so part of side 1 lies beyond side 0's sight.
        const double north = (i % 2 == 0 ? 1000.0 : 3000.0) * next();
        add_unit(s, glm::normalize(HOME + (east / R) * basis.east + (north / R) * basis.north), i % 2, i % 7 == 0 ? 3 : 0);
    }
    for (uint8_t side : {uint8_t{0}, uint8_t{1}}) {
        std::vector<DVec3> own;
        for (size_t i = 0; i < s.normal.size(); ++i)
            if (s.state[i] != UNIT_DEAD && s.faction[i] == side) own.push_back(s.normal[i]);
        // The reference list tests each living unit directly against all of the side's own.
        // Ascending index order matters, since the comparison below is element by element.
        std::vector<uint32_t> expected;
        for (uint32_t i = 0; i < s.normal.size(); ++i)
            if (s.state[i] != UNIT_DEAD && app::filter_by_range(i, s.faction, s.normal, side, own, app::LLM_SIGHT_CHORD))
                expected.push_back(i);
        std::vector<uint32_t> listed;
        for (const auto& u : app::llm_observation(s, side, std::nullopt).units) listed.push_back(u.id);
        EXPECT_EQ(listed, expected);
        // Every seventh unit is dead, 86 in all and 43 per side, leaving 257 living units each.
        // More than 300 entries therefore needs at least 44 seen enemies.
        EXPECT_GT(expected.size(), 300u);  // some of the other side are seen, not all
        if (side == 0) {
            // 514 units are alive, so side 0 must miss at least one of them.
            EXPECT_LT(expected.size(), 600u - 86u);  // side 1 reaches farther north
        }
    }
}

}  // namespace
}  // namespace vesk
