#include <gtest/gtest.h>

#include <map>

#include "llm_link/receive.h"

namespace vesk::llm_link {
namespace {

UnitFaction factions(std::map<uint32_t, uint8_t> m) {
    return [m = std::move(m)](uint32_t id) -> std::optional<uint8_t> {
        auto it = m.find(id);
        if (it == m.end()) return std::nullopt;
        return it->second;
    };
}

TEST(LlmReceive, SelectionIsTheSidesOwnAndCarriesAcrossAnswers) {
    const auto lookup = factions({{1, 1}, {2, 1}, {3, 0}, {4, 0}});
    std::vector<uint32_t> selection;
    auto first = apply_llm_batch(1, selection, {cmd::Select{{1, 3, 2, 4, 99}, false}}, lookup);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(std::get<cmd::Select>(first[0].command).ids, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(selection, (std::vector<uint32_t>{1, 2}));
    // A later answer.
    auto second = apply_llm_batch(1, selection, {cmd::Gather{0, {}, 5}, cmd::Move{DVec3(0, 0, 1)}}, lookup);
    ASSERT_EQ(second.size(), 2u);
    const auto& g = std::get<cmd::Gather>(second[0].command);
    EXPECT_EQ(g.faction, 1);
    EXPECT_EQ(g.ids, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(g.deposit, 5u);
    const auto& m = std::get<cmd::MatchOrder>(second[1].command);
    EXPECT_EQ(m.faction, 1);
    EXPECT_EQ(m.ids, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(m.target, DVec3(0, 0, 1));
    for (const auto& c : second) EXPECT_EQ(c.origin, CommandOrigin::remote(101));
}

TEST(LlmReceive, HopperBoardSelectsFirstAndFactionsAreStamped) {
    std::vector<uint32_t> selection{7, 8};
    const std::vector<Command> batch{cmd::HopperBoard{0, 3, {}}, cmd::QueueTessarin{}, cmd::DemolishAt{},
                                     cmd::HopperLaunch{}, cmd::HopperUnload{}, cmd::BuildAt{}};
    auto out = apply_llm_batch(0, selection, batch, factions({}));
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(std::get<cmd::Select>(out[0].command).ids, (std::vector<uint32_t>{7, 8}));
    EXPECT_EQ(std::get<cmd::HopperBoard>(out[1].command).pad_idx, 3u);
    auto side_of = [](const Command& c) {
        return std::visit(
            [](const auto& v) -> int {
                if constexpr (requires { v.faction; }) return v.faction;
                else return -1;
            },
            c);
    };
    auto other = apply_llm_batch(1, selection, batch, factions({}));
    for (size_t i = 1; i < other.size(); ++i) EXPECT_EQ(side_of(other[i].command), 1) << i;
    for (const auto& c : out) EXPECT_EQ(c.origin, CommandOrigin::remote(100));
    // An empty select empties the remembered selection.
    apply_llm_batch(0, selection, {cmd::Select{{}, false}}, factions({}));
    EXPECT_TRUE(selection.empty());
}

TEST(LlmReceive, PicturesOnlyForImageSides) {
    EXPECT_TRUE(cycle_takes_picture(0, true));
    EXPECT_FALSE(cycle_takes_picture(1, true));
    EXPECT_TRUE(cycle_takes_picture(8, true));
    EXPECT_FALSE(cycle_takes_picture(0, false));
    const std::optional<std::string> picture = "QUJD";
    EXPECT_EQ(picture_for_side(true, picture), picture);
    EXPECT_EQ(picture_for_side(false, picture), std::nullopt);
}

}  // namespace
}  // namespace vesk::llm_link
