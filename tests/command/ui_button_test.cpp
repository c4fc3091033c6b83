/*
 * Pins how UI buttons are numbered, named and compared. A kind's number is its enum value, so a
 * kind inserted in the middle shifts those after it and breaks the table of fixed numbers. Names
 * and numbers convert both ways, and bad input gives an empty result.
 */
#include <gtest/gtest.h>

#include <string>

#include "command/ui_button.h"
#include "world/records.h"

using namespace vesk;

namespace {

TEST(UiButton, NumbersOfTheNamedControls) {
    // Valid numbers run from 0 to 136, so the count itself can stand for no button. It must
    // convert to an empty result, as checked after the table.
    EXPECT_EQ(UI_BUTTON_COUNT, 137);
    EXPECT_EQ(UI_BUTTON_NONE, 137);
    const std::pair<UiButtonKind, int> cases[] = {
        {UiButton::MenuPlay, 0},
        {UiButton::MenuExit, 1},
        {UiButton::FilesAllowYes, 5},
        {UiButton::FilesAllowNo, 6},
        {UiButton::HopperCamNose, 18},
        {UiButton::HopperCamDown, 22},
        {UiButton::BrowseItem, 29},
        {UiButton::BuildMainBase, 35},
        {UiButton::BuildSabatier, 45},
        {UiButton::HopperThrottle, 54},
        {UiButton::SaveLoadSlot, 62},
        {UiButton::SettingsPanInertiaUp, 64},
        {UiButton::LlmRow0, 88},
        {UiButton::SettingsGrantAccess, 102},
        {UiButton::SettingsPack0, 103},
        {UiButton::SettingsRenderScaleAuto, 118},
        {UiButton::NetJoin0, 131},
        {UiButton::ReconnectWait, 136},
    };
    for (const auto& [kind, number] : cases) {
        EXPECT_EQ(static_cast<int>(kind), number) << debug_name(kind);
        EXPECT_EQ(ui_button_kind_from_number(static_cast<uint8_t>(number)), kind);
    }
    EXPECT_FALSE(ui_button_kind_from_number(UI_BUTTON_NONE));
    // The build buttons follow the building kinds.
    for (BuildingKind k : ALL_BUILDING_KINDS) {
        // A building kind with value 10 maps to 35 + 10 = 45, which the table gives as
        // BuildSabatier. Reordering the building kinds without the buttons fails here.
        auto b = ui_button_kind_from_number(static_cast<uint8_t>(35 + static_cast<int>(k)));
        ASSERT_TRUE(b);
        EXPECT_EQ(debug_name(*b), "Build" + std::string(debug_name(k)));
    }
}

TEST(UiButton, NamesRoundTrip) {
    for (uint8_t n = 0; n < UI_BUTTON_COUNT; ++n) {
        const auto kind = static_cast<UiButtonKind>(n);
        EXPECT_EQ(ui_button_kind_from_name(debug_name(kind)), kind);
    }
    EXPECT_EQ(debug_name(UiButton::SettingsRenderScaleManual), "SettingsRenderScaleManual");
    // The lookup is case-sensitive.
    EXPECT_FALSE(ui_button_kind_from_name("menuplay"));
}

TEST(UiButton, IndexOnlyCountsForBrowseItemAndSaveLoadSlot) {
    EXPECT_EQ(debug_text(UiButton::browse_item(3)), "BrowseItem(3)");
    EXPECT_EQ(debug_text(UiButton::save_load_slot(0)), "SaveLoadSlot(0)");
    // The stray 9 is left out of the text, because HopperHelp carries no index.
    EXPECT_EQ(debug_text(UiButton{UiButton::HopperHelp, 9}), "HopperHelp");
    EXPECT_NE(UiButton::browse_item(3), UiButton::browse_item(4));
    EXPECT_NE(UiButton::browse_item(3), UiButton::save_load_slot(3));
    // A stray index must not make two buttons of the same kind differ.
    EXPECT_EQ(UiButton(UiButton::Demolish, 5), UiButton(UiButton::Demolish));
    EXPECT_EQ(UiButton(UiButton::Demolish), UiButton::Demolish);
}

}  // namespace
