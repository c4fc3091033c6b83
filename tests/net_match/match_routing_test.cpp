/*
 * Checks how a command turns into the payload texts of a match. Each test hands
 * route_match_command a selection, the client's side and a snapshot, then compares the payloads
 * with strings built by the writers of payloads.h, or expects none. The unit rules read the
 * faction and state tables of the small world made by snapshot(). Selection edits change the
 * caller's vector in place, so the steps of a test depend on their order.
 */
#include <gtest/gtest.h>

#include "net_match/match_routing.h"
#include "net_match/payloads.h"

namespace vesk::net_match {
namespace {

// Units 0, 1 of side 1, unit 2 of side 0, unit 3 of side 1 but dead; one building.
WorldSnapshot snapshot() {
    WorldSnapshot s;
    // Unit 2 and the building share the normal {1, 0, 0}, so Attack{2} and AttackBuilding{0} below
    // lead to the same point.
    s.normal = {{0.0, 0.0, 1.0}, {0.0, 1.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 0.0, -1.0}};
    s.faction = {1, 1, 0, 1};
    s.state = {0, 0, 0, 3};
    SnapshotBuilding b;
    b.normal = {1.0, 0.0, 0.0};
    s.buildings.push_back(b);
    return s;
}

TEST(MatchRouting, SelectionEditsStayInTheMatchSelection) {
    std::vector<uint32_t> sel{5};
    // With true the ids are added: 5 is already there, so only 4 is appended and the old order
    // stays. Selection edits need no snapshot, hence the null.
    EXPECT_TRUE(route_match_command(cmd::Select{{4, 5}, true}, sel, 1, nullptr).payloads.empty());
    EXPECT_EQ(sel, (std::vector<uint32_t>{5, 4}));
    // With false the new ids replace the whole selection.
    route_match_command(cmd::Select{{7}, false}, sel, 1, nullptr);
    EXPECT_EQ(sel, std::vector<uint32_t>{7});
    route_match_command(cmd::ClearSelection{}, sel, 1, nullptr);
    EXPECT_TRUE(sel.empty());
}

TEST(MatchRouting, OrdersBecomePayloadsForOwnLiveUnits) {
    const WorldSnapshot s = snapshot();
    // Of these five, 2 belongs to the other side, 3 is dead and 9 is past the table of four units,
    // which leaves {0, 1}.
    std::vector<uint32_t> sel{0, 2, 3, 9, 1};
    const DVec3 t{0.0, 0.0, 1.0};
    EXPECT_EQ(route_match_command(cmd::Move{t}, sel, 1, &s).payloads, std::vector<std::string>{move_payload({0, 1}, t)});
    // An attack goes out as a plain move to the place where the target stands in the snapshot.
    EXPECT_EQ(route_match_command(cmd::Attack{2}, sel, 1, &s).payloads,
              std::vector<std::string>{move_payload({0, 1}, s.normal[2])});
    EXPECT_TRUE(route_match_command(cmd::Attack{3}, sel, 1, &s).payloads.empty());  // dead enemy
    EXPECT_EQ(route_match_command(cmd::AttackBuilding{0}, sel, 1, &s).payloads,
              std::vector<std::string>{move_payload({0, 1}, s.buildings[0].normal)});
    // Index 1 is one past the only building, so there is no target and no payload.
    EXPECT_TRUE(route_match_command(cmd::AttackBuilding{1}, sel, 1, &s).payloads.empty());
    EXPECT_EQ(route_match_command(cmd::MatchOrder{1, {}, t}, sel, 1, &s).payloads.size(), 1u);
    // The order names side 0 but the client plays side 1. That alone drops it: a move for the own
    // side goes out even when no unit is left in it.
    EXPECT_TRUE(route_match_command(cmd::MatchOrder{0, {2}, t}, sel, 1, &s).payloads.empty());
    // With no ids of its own the command takes the selection, filtered to {0, 1} in the same way.
    EXPECT_EQ(route_match_command(cmd::Gather{1, {}, 4}, sel, 1, &s).payloads,
              std::vector<std::string>{gather_payload({0, 1}, 4)});
    std::vector<uint32_t> none;
    EXPECT_TRUE(route_match_command(cmd::Gather{1, {}, 4}, none, 1, &s).payloads.empty());
    EXPECT_TRUE(route_match_command(cmd::Move{t}, none, 1, &s).debug_no_selection);
    // Building needs no selected unit. The point is brought to unit length before it is written:
    // {0, 3, 0} becomes {0, 1, 0}.
    EXPECT_EQ(route_match_command(cmd::BuildAt{1, BuildingKind::Sabatier, {0.0, 3.0, 0.0}}, none, 1, &s).payloads,
              std::vector<std::string>{build_payload(BuildingKind::Sabatier, {0.0, 1.0, 0.0})});
}

// A command port hands over a module's selection as sent: 5,000 ids, most of them another
// side's, dead, past the unit table or repeated. The payloads carry the side's own live units,
// each once, in the order given.
TEST(MatchRouting, OutsideIdsShrinkToTheSidesOwnLiveUnitsBeforeThePayload) {
    const WorldSnapshot s = snapshot();
    std::vector<uint32_t> flood;
    for (uint32_t i = 0; i < 5000; ++i) flood.push_back(5000 - 1 - i);  // ... 3, 2, 1, 0
    flood.push_back(1);
    const DVec3 t{0.0, 1.0, 0.0};
    // An empty selection, so the units in the payloads can come only from the ids in the command.
    std::vector<uint32_t> sel;
    // The ids fall from 4999 to 0, so 1 comes before 0, and the extra 1 at the end is a repeat
    // that must not appear again.
    EXPECT_EQ(route_match_command(cmd::MatchOrder{1, flood, t}, sel, 1, &s).payloads,
              std::vector<std::string>{move_payload({1, 0}, t)});
    EXPECT_EQ(route_match_command(cmd::Gather{1, flood, 2}, sel, 1, &s).payloads,
              std::vector<std::string>{gather_payload({1, 0}, 2)});
    EXPECT_EQ(route_match_command(cmd::MatchOrder{0, flood, t}, sel, 0, &s).payloads,
              std::vector<std::string>{move_payload({2}, t)});
    // Nothing of the side among them: the move still goes out, empty; the gather does not.
    EXPECT_EQ(route_match_command(cmd::MatchOrder{1, {2, 3, 4}, t}, sel, 1, &s).payloads,
              std::vector<std::string>{move_payload({}, t)});
    EXPECT_TRUE(route_match_command(cmd::Gather{1, {2, 3, 4}, 2}, sel, 1, &s).payloads.empty());
}

TEST(MatchRouting, CommandsThatWouldChangeOneWorldOnlyAreDropped) {
    const WorldSnapshot s = snapshot();
    // Unit 0 is alive and on side 1, so an empty result below cannot be due to a lack of units to
    // order.
    std::vector<uint32_t> sel{0};
    const Command dropped[] = {cmd::UnqueueTessarin{}, cmd::HopperAutoLand{}, cmd::FactionStance{},
                               cmd::PlaceBuilding{},   cmd::RemoveBuilding{},  cmd::HopperBoard{},
                               cmd::GrantResources{},  cmd::DeclareWar{},      cmd::SetMatchMode{true},
                               cmd::SetBuildingEnabled{}};
    for (const auto& c : dropped) EXPECT_TRUE(route_match_command(c, sel, 1, &s).payloads.empty()) << command_name(c);
    EXPECT_EQ(sel, std::vector<uint32_t>{0});
}

}  // namespace
}  // namespace vesk::net_match
