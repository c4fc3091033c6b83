// What the frame hands the HUD: side totals from the stores, labels, toggle states.

#include "app/hud_handover.h"

#include <gtest/gtest.h>

namespace vesk::app {
namespace {

// The amounts are given in the order metal, regolith, water, which the totals read from feed_a,
// store and feed_b.
SnapshotBuilding store(BuildingKind kind, uint8_t faction, float feed_a, float store, float feed_b,
                       BuildingState state = BuildingState::operational()) {
    SnapshotBuilding b;
    b.kind = kind;
    b.faction = faction;
    b.feed_a = feed_a;
    b.store = store;
    b.feed_b = feed_b;
    b.state = state;
    return b;
}

TEST(HudHandover, SideTotalsAreAtLeastWhatTheStoresHold) {
    WorldSnapshot snap;
    snap.sides[0].resources = {10.0f, 500.0f, 77.0f, 1.0f};
    snap.sides[0].power_balance = -3.0f;
    snap.alive = {12, 4};
    snap.buildings = {
        store(BuildingKind::MainBase, 0, 30.0f, 100.0f, 5.0f),
        store(BuildingKind::Warehouse, 0, 40.0f, -20.0f, 2.0f),  // negative counts as 0
        store(BuildingKind::Warehouse, 0, 900.0f, 900.0f, 900.0f, BuildingState::construction(0.5f)),
        store(BuildingKind::Reactor, 0, 900.0f, 900.0f, 900.0f),
        store(BuildingKind::MainBase, 1, 900.0f, 900.0f, 900.0f),
    };
    // Each total is the larger of the side's resource and the sum of its stores: metal max(10, 30
    // + 40) = 70, regolith max(500, 100 + 0) = 500, water max(1, 5 + 2) = 7. Energy is passed on
    // unchanged. The 900s mark the buildings that must not count: unfinished, not a storage, or
    // the other side's.
    const hud::SideSummary s = side_summary(snap, 0, "ИГРОК");
    EXPECT_EQ(s.metal, 70.0f);
    EXPECT_EQ(s.regolith, 500.0f);
    EXPECT_EQ(s.water, 7.0f);
    EXPECT_EQ(s.energy, 77.0f);
    EXPECT_EQ(s.power_balance, -3.0f);
    EXPECT_EQ(s.units, 12u);
    EXPECT_EQ(side_summary(snap, 1, "X").metal, 900.0f);
}

TEST(HudHandover, LabelsAndToggleStates) {
    AppState s;
    WorldSnapshot snap;
    // Following is available up to a distance of 600, so 601 gives state 2 and 600 with the mode
    // on gives 1. First person also gives 2 without a selection, and again in a network match even
    // with three units selected.
    s.camera.distance = 601.0;
    hud::HudInputs in = hud_inputs(s, snap);
    EXPECT_EQ(in.player.name, "ИГРОК");
    EXPECT_EQ(in.opponent.name, "ПРОТИВНИК");
    EXPECT_EQ(in.follow_state, 2);
    EXPECT_EQ(in.first_person_state, 2);  // nothing selected
    s.camera.distance = 600.0;
    s.follow_mode = true;
    snap.selected_count = 3;
    in = hud_inputs(s, snap);
    EXPECT_EQ(in.follow_state, 1);
    EXPECT_EQ(in.first_person_state, 0);
    EXPECT_TRUE(in.has_selection);
    s.match_flag = true;
    s.own_side = 1;
    snap.alive = {5, 9};
    in = hud_inputs(s, snap);
    EXPECT_EQ(in.opponent.name, "СЕТЕВОЙ ПРОТИВНИК");
    EXPECT_EQ(in.player.units, 9u);  // the local side comes first
    EXPECT_EQ(in.first_person_state, 2);
    s.match_flag = false;
    s.game_mode = GameMode::AiVsAi;
    in = hud_inputs(s, snap);
    EXPECT_EQ(in.player.name, "ИИ-КОМАНДИР 1");
    EXPECT_EQ(in.opponent.name, "ИИ-КОМАНДИР 2");
}

TEST(HudHandover, StrategicHudOpensTheFramesInterface) {
    AppState s;
    s.gpu.config.width = 1280;
    s.gpu.config.height = 720;
    s.ui.add_button(0, 0, 10, 10, UiButton::MenuPlay);  // last frame's menu
    s.ui.hud_collapsed = false;
    // Drawing must drop the buttons left from the previous frame before adding its own, so the HUD
    // toggle comes first in the list and the menu's button is gone. The canvas takes its width
    // from the surface configuration.
    draw_strategic_hud(s, WorldSnapshot{});
    EXPECT_TRUE(s.hud_readouts_visible);
    ASSERT_FALSE(s.ui.buttons.empty());
    EXPECT_EQ(s.ui.buttons[0].id, UiButton(UiButton::HudToggle));
    EXPECT_EQ(s.ui.width, 1280.0f);
}

}  // namespace
}  // namespace vesk::app
