/*
 * Pins the parts of a command that other code and logs can depend on: its tag number, its name,
 * whether it counts as a world command, and its debug text. Tags are written as plain numbers, so
 * inserting or moving a variant alternative breaks the test instead of silently renumbering the
 * ones after it. The origin that travels with a command gets the same text and equality checks.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "command/command.h"
#include "command/origin.h"

using namespace vesk;

namespace {

// Holds the tag as a literal, not as command_tag_of, because a computed value would move along
// with the variant and hide a change of order.
struct TagCase {
    Command command;
    uint8_t tag;
    std::string_view name;
};

TEST(Command, TagsFollowTheVariantOrder) {
    EXPECT_EQ(COMMAND_VARIANT_COUNT, 60u);
    // A sample across the range, not the full list. The first and last alternatives, 0 and 59, are
    // included, so an insertion anywhere between them shifts at least the last one.
    const TagCase cases[] = {
        {cmd::Select{}, 0, "Select"},
        {cmd::ClearSelection{}, 1, "ClearSelection"},
        {cmd::Move{}, 2, "Move"},
        {cmd::SetDeposits{}, 16, "SetDeposits"},
        {cmd::GatherAt{}, 24, "GatherAt"},
        {cmd::PlaceBuilding{}, 31, "PlaceBuilding"},
        {cmd::DemolishAt{}, 33, "DemolishAt"},
        {cmd::HopperBoard{}, 34, "HopperBoard"},
        {cmd::LlmInput{}, 41, "LlmInput"},
        {cmd::SetBuildingRally{}, 44, "SetBuildingRally"},
        {cmd::CameraPanBegin{}, 45, "CameraPanBegin"},
        {cmd::CameraSetAltitude{}, 50, "CameraSetAltitude"},
        {cmd::UiPress{}, 51, "UiPress"},
        {cmd::BuildMove{}, 56, "BuildMove"},
        {cmd::BuildAt{}, 59, "BuildAt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(command_tag(c.command), c.tag) << c.name;
        EXPECT_EQ(command_name(c.command), c.name);
        // The name can be looked up from a command or from its bare tag, and both ways must agree.
        EXPECT_EQ(command_name(c.tag), c.name);
    }
    EXPECT_EQ(command_tag_of<cmd::UiPress>, 51);
    // Valid tags run from 0 to 59, so 60 is the first one without a name and gives a question
    // mark.
    EXPECT_EQ(command_name(60), "?");
}

TEST(Command, WorldCommandsAreTags0To44ButDemolishAtAndLlmInput) {
    for (size_t tag = 0; tag < COMMAND_VARIANT_COUNT; ++tag) {
        // The two exceptions lie inside the 0 to 44 range, so a plain upper limit is not enough:
        // 43 of the 60 tags are world commands.
        const bool world = tag <= 44 && tag != 33 && tag != 41;
        EXPECT_EQ(is_world_tag(tag), world) << command_name(tag);
    }
    EXPECT_TRUE(is_world(cmd::Move{}));
    EXPECT_TRUE(is_world(cmd::SetBuildingRally{}));
    EXPECT_FALSE(is_world(cmd::DemolishAt{}));
    EXPECT_FALSE(is_world(cmd::LlmInput{}));
    EXPECT_FALSE(is_world(cmd::BuildAt{}));
}

struct TextCase {
    Command command;
    std::string text;
};

TEST(Command, DebugText) {
    // The fractions 12.5 and 250.5 are exact in binary, so the expected text doesn't hang on
    // rounding.
    Deposit ore;
    ore.normal = {0, 0, 1};
    ore.radius_m = 12.5;
    ore.kind = DepositKind::Ore;
    ore.max = 400;
    ore.amount = 250.5f;
    ore.cell = {3, -4};

    // Commands without fields print as a bare name. Vectors and lists use square brackets, while
    // cells and the grouped values of gates and workshops use round ones. Optional values read
    // None or Some(...). Whole numbers carry no decimal point or exponent, as in 8000000, and
    // quotes inside text are escaped.
    const TextCase cases[] = {
        {cmd::Move{{0, 1, 0}}, "Move { target: [0, 1, 0] }"},
        {cmd::ClearSelection{}, "ClearSelection"},
        {cmd::BuildConfirm{}, "BuildConfirm"},
        {cmd::UiPress{UiButton::save_load_slot(3)}, "UiPress { id: SaveLoadSlot(3) }"},
        {cmd::UiPress{UiButton::BuildLandingPad}, "UiPress { id: BuildLandingPad }"},
        {cmd::UiValue{UiButton::HopperThrottle, 0.25f}, "UiValue { id: HopperThrottle, value: 0.25 }"},
        {cmd::Select{{4, 7}, true}, "Select { ids: [4, 7], additive: true }"},
        {cmd::Select{{}, false}, "Select { ids: [], additive: false }"},
        {cmd::AvatarCtl{9, -1, 1, 0.5f, -0.25f}, "AvatarCtl { id: 9, fwd: -1, strafe: 1, turn: 0.5, pitch: -0.25 }"},
        {cmd::PlaceBuilding{1, BuildingKind::Reactor, {1, 0, 0}, {0, 0, -1}},
         "PlaceBuilding { faction: 1, kind: Reactor, normal: [1, 0, 0], heading: [0, 0, -1] }"},
        {cmd::GatherAt{0, {2}, {3, -4}, {0, 1, 0}},
         "GatherAt { faction: 0, ids: [2], cell: (3, -4), normal: [0, 1, 0] }"},
        {cmd::SetFactories{1, {{{0, 1, 0}, {1, 0, 0}}}},
         "SetFactories { faction: 1, gates: [([0, 1, 0], [1, 0, 0])] }"},
        {cmd::SetWorkshops{0, {{{0, 1, 0}, true, 3}}},
         "SetWorkshops { faction: 0, workshops: [([0, 1, 0], true, 3)] }"},
        {cmd::SetBuildingRally{1, 5, std::nullopt}, "SetBuildingRally { faction: 1, idx: 5, rally: None }"},
        {cmd::SetBuildingRally{1, 5, DVec3{0, 0, 1}}, "SetBuildingRally { faction: 1, idx: 5, rally: Some([0, 0, 1]) }"},
        {cmd::SelectBuilding{std::nullopt}, "SelectBuilding { idx: None }"},
        {cmd::SelectDeposit{12}, "SelectDeposit { idx: Some(12) }"},
        {cmd::CameraPanDrag{{0.5f, -0.75f}}, "CameraPanDrag { ndc: [0.5, -0.75] }"},
        {cmd::CameraSetAltitude{8000000}, "CameraSetAltitude { meters: 8000000 }"},
        {cmd::SetDeposits{{ore}},
         "SetDeposits { deposits: [Deposit { normal: [0, 0, 1], radius_m: 12.5, kind: Ore, max: 400, "
         "amount: 250.5, cell: (3, -4) }] }"},
        {cmd::BuildAt{0, BuildingKind::Sabatier, {0, 1, 0}}, "BuildAt { faction: 0, kind: Sabatier, normal: [0, 1, 0] }"},
        {cmd::LlmInput{2, "gpt \"mini\""}, "LlmInput { field: 2, text: \"gpt \\\"mini\\\"\" }"},
        {cmd::LlmInput{1, "https://example.org/v1"}, "LlmInput { field: 1, text: \"https://example.org/v1\" }"},
    };
    for (const auto& c : cases) EXPECT_EQ(debug_text(c.command), c.text);
}

TEST(Command, KeyTextNeverReachesTheDebugForm) {
    // The cases above print the text of fields 1 and 2 in full. These three fields must give the
    // fixed mask instead, and 255 shows that this also holds for a number far from the ones in use
    // there.
    for (uint8_t field : {uint8_t{0}, uint8_t{3}, uint8_t{255}}) {
        const std::string text = debug_text(cmd::LlmInput{field, "sk-secret-key"});
        // to_string promotes the uint8_t to int, so the field appears as digits and not as a
        // character.
        EXPECT_EQ(text, "LlmInput { field: " + std::to_string(field) + ", text: <скрыто> }");
    }
}

TEST(CommandOrigin, DebugTextAndEquality) {
    const std::pair<CommandOrigin, std::string_view> cases[] = {
        {CommandOrigin::pc(), "Pc"},
        {CommandOrigin::mobile(), "Mobile"},
        {CommandOrigin::ai(1), "Ai { id: 1 }"},
        {CommandOrigin::remote(101), "Remote { peer: 101 }"},
        {CommandOrigin::replay(), "Replay"},
        {CommandOrigin::system(), "System"},
    };
    for (const auto& [origin, text] : cases) EXPECT_EQ(debug_text(origin), text);

    EXPECT_EQ(CommandOrigin::ai(1), CommandOrigin::ai(1));
    EXPECT_NE(CommandOrigin::ai(0), CommandOrigin::ai(1));
    // The same number under a different kind is a different origin: equality compares the kind as
    // well as the id.
    EXPECT_NE(CommandOrigin::ai(1), CommandOrigin::remote(1));
    EXPECT_EQ(CommandOrigin::ai(1).ai_id(), 1u);
    EXPECT_EQ(CommandOrigin::remote(2).remote_peer(), 2u);
    // ai_id is empty for an origin that is not an AI, so callers have to test it before using the
    // value.
    EXPECT_FALSE(CommandOrigin::pc().ai_id());
}

}  // namespace
