// What the frame hands the HUD: side totals from the stores, labels, toggle states.

#include "app/hud/hud_handover.h"
#include "app/network_match.h"
#include "app/model_sides.h"
#include "bars/bar_renderer.h"
#include "bubbles/bubble_renderer.h"
#include "hud/hud_digits.h"
#include "llm_link/commander.h"

#include <gtest/gtest.h>

namespace vesk::app {
namespace {

using test::model_side;

// The three amounts follow the order of the building's fields: feed_a counts towards metal, store
// towards regolith and feed_b towards water. The state defaults to operational, since a store
// still under construction is left out of the totals.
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
    // Each total is the larger of the side's own figure and what its working stores hold. Metal is
    // 30 + 40 = 70 against 10, water 5 + 2 = 7 against 1, while regolith keeps 500 because the
    // stores hold far less. The unfinished warehouse, the reactor and the other side's base would
    // each add 900 if they were counted.
    const hud::SideSummary s = side_summary(snap, 0, "ИГРОК");
    EXPECT_EQ(s.metal, 70.0f);
    EXPECT_EQ(s.regolith, 500.0f);
    EXPECT_EQ(s.water, 7.0f);
    // Energy and power balance come straight from the side's record; no store adds to them.
    EXPECT_EQ(s.energy, 77.0f);
    EXPECT_EQ(s.power_balance, -3.0f);
    EXPECT_EQ(s.units, 12u);
    EXPECT_EQ(side_summary(snap, 1, "X").metal, 900.0f);
}

TEST(HudHandover, LabelsAndToggleStates) {
    AppState s;
    WorldSnapshot snap;
    // Following is unavailable (2) at a distance of 601 and can be on (1) at 600, so the limit
    // lies between the two values.
    s.camera.distance = 601.0;
    hud::HudInputs in = hud_inputs(s, snap);
    EXPECT_EQ(in.player.name, "ИГРОК");
    EXPECT_EQ(in.opponent.name, "ПРОТИВНИК");
    EXPECT_EQ(in.follow_state, 2);
    EXPECT_EQ(in.first_person_state, 2);  // no live unit
    s.camera.distance = 600.0;
    s.follow_mode = true;
    // The selection count drives has_selection, while first person becomes available (0) through
    // the live unit set on the next line.
    snap.selected_count = 3;
    snap.alive = {1, 0};
    in = hud_inputs(s, snap);
    EXPECT_EQ(in.follow_state, 1);
    EXPECT_EQ(in.first_person_state, 0);
    EXPECT_TRUE(in.has_selection);
    // As side 1 the player sees alive[1], so 9 units and not 5. First person turns unavailable
    // although those units live, because a network match rules it out.
    test::join_network_match(s, 1);
    snap.alive = {5, 9};
    in = hud_inputs(s, snap);
    EXPECT_EQ(in.opponent.name, "СЕТЕВОЙ ПРОТИВНИК");
    EXPECT_EQ(in.player.units, 9u);  // the local side comes first
    EXPECT_EQ(in.first_person_state, 2);
    EXPECT_EQ(in.player.name, "ИГРОК");
}

// A side played by a language model is labelled with its model's name; the AI-against-AI
// labels follow the observer flag, whatever mode the menu last chose.
TEST(HudHandover, SideLabelsNameModelsAndTheObservedCommanders) {
    // In first and second, the pair holds the side a model plays and its full name. They fill
    // record slots 0 and 1, and the side inside the record decides which label changes: the beta
    // case sits in slot 0 but names the opponent, side 1.
    struct Case {
        const char* what;
        bool observer;
        GameMode mode;
        bool network;
        std::optional<std::pair<uint8_t, const char*>> first, second;
        const char* player;
        const char* opponent;
        bool match_switch = false;  // VESK_MATCH: the command ports' fog of war, no match
    };
    // A model's label is the part after the last slash, so a/b/one becomes one and a name without
    // a slash stays whole. The observer flag wins over a model's name, and AiVsAi without that
    // flag gives the ordinary labels.
    const Case cases[] = {
        {"offline", false, GameMode::PlayerVsAi, false, {}, {}, "ИГРОК", "ПРОТИВНИК"},
        {"model against the AI", false, GameMode::LlmVsAi, false, {{0, "vendor/alpha"}}, {}, "alpha", "ПРОТИВНИК"},
        {"player against a model", false, GameMode::PlayerVsLlm, false, {{1, "beta"}}, {}, "ИГРОК", "beta"},
        {"two models", false, GameMode::LlmVsLlm, false, {{0, "a/b/one"}}, {{1, "x/two"}}, "one", "two"},
        {"network", false, GameMode::PlayerVsAi, true, {}, {}, "ИГРОК", "СЕТЕВОЙ ПРОТИВНИК"},
        {"local match switch", false, GameMode::PlayerVsAi, false, {}, {}, "ИГРОК", "ПРОТИВНИК", true},
        {"observer", true, GameMode::PlayerVsAi, false, {}, {}, "ИИ-КОМАНДИР 1", "ИИ-КОМАНДИР 2"},
        {"observer of a model", true, GameMode::LlmVsAi, false, {{0, "m/alpha"}}, {}, "ИИ-КОМАНДИР 1", "ИИ-КОМАНДИР 2"},
        {"mode without observer", false, GameMode::AiVsAi, false, {}, {}, "ИГРОК", "ПРОТИВНИК"},
    };
    for (const Case& k : cases) {
        // A new state for each case keeps a joined match or a model record from reaching the next
        // one.
        AppState s;
        s.ai_vs_ai_observer = k.observer;
        s.game_mode = k.mode;
        if (k.network) test::join_network_match(s, 0);
        // The flag is also set without a joined match, to show that it does not by itself make the
        // opponent a network one.
        s.match_flag = k.network || k.match_switch;
        if (k.first) s.llm_side_records[0] = model_side(k.first->first, k.first->second);
        if (k.second) s.llm_side_records[1] = model_side(k.second->first, k.second->second);
        const hud::HudInputs in = hud_inputs(s, WorldSnapshot{});
        EXPECT_EQ(in.player.name, k.player) << k.what;
        EXPECT_EQ(in.opponent.name, k.opponent) << k.what;
    }
}

TEST(HudHandover, ALocalSideOneInANetworkMatchIsLabelledByItsOwnModel) {
    AppState s;
    test::join_network_match(s, 1);
    // The record is in slot 0 but belongs to side 1, the local side here, so the player gets the
    // name. Looking it up by slot would miss it or put it on the opponent.
    s.llm_side_records[0] = model_side(1, "vendor/mine");
    const hud::HudInputs in = hud_inputs(s, WorldSnapshot{});
    EXPECT_EQ(in.player.name, "mine");
    EXPECT_EQ(in.opponent.name, "СЕТЕВОЙ ПРОТИВНИК");
}

// First person needs a live unit of the player's own side, selected or not.
TEST(HudHandover, FirstPersonIsUnavailableWithoutALiveUnitOfThePlayer) {
    // The alive counts are indexed by side, and own_side is used just for the network cases, since
    // an offline player is side 0. State 0 means first person can be entered and 2 that it is
    // unavailable.
    struct Case {
        bool network;
        uint8_t own_side;
        std::array<uint64_t, 2> alive;
        uint32_t selected;
        uint8_t state;
        bool match_switch = false;
    };
    // The second case has two units selected but none alive on side 0, so the selection does not
    // help. The last network case has four live units of its own and still gives 2.
    const Case cases[] = {
        {false, 0, {4, 9}, 0, 0},  // units but nothing selected
        {false, 0, {0, 9}, 2, 2},  // a selection of the enemy's units
        {false, 0, {1, 0}, 0, 0},
        {true, 1, {4, 0}, 0, 2},   // network match
        {true, 1, {0, 4}, 0, 2},
        {false, 0, {4, 0}, 0, 0, true},  // the local match switch is no network match
    };
    for (const Case& k : cases) {
        AppState s;
        if (k.network) test::join_network_match(s, k.own_side);
        s.match_flag = k.network || k.match_switch;
        WorldSnapshot snap;
        snap.alive = k.alive;
        snap.selected_count = k.selected;
        EXPECT_EQ(hud_inputs(s, snap).first_person_state, k.state) << k.alive[0] << " " << k.selected;
    }
}

// The two view toggles show whether the status windows and the production bars are hidden.
TEST(HudHandover, ViewTogglesFollowTheHiddenRenderers) {
    AppState s;
    // With no renderers created yet, both toggles read as shown.
    hud::HudInputs in = hud_inputs(s, WorldSnapshot{});
    EXPECT_TRUE(in.bubbles_shown);
    EXPECT_TRUE(in.bars_shown);
    s.bubble_renderer.emplace();
    s.bar_renderer.emplace();
    // All four combinations are tried, so a toggle that read the other renderer's flag would fail
    // where the two differ.
    for (const bool bubbles_hidden : {false, true})
        for (const bool bars_hidden : {false, true}) {
            s.bubble_renderer->scene.hidden = bubbles_hidden;
            s.bar_renderer->hidden = bars_hidden;
            in = hud_inputs(s, WorldSnapshot{});
            EXPECT_EQ(in.bubbles_shown, !bubbles_hidden);
            EXPECT_EQ(in.bars_shown, !bars_hidden);
        }
}

TEST(HudHandover, StrategicHudOpensTheFramesInterface) {
    AppState s;
    s.gpu.config.width = 1280;
    s.gpu.config.height = 720;
    // Drawing must clear this button first: the check below expects the HUD toggle at index 0,
    // where a leftover menu button would sit.
    s.ui.add_button(0, 0, 10, 10, UiButton::MenuPlay);  // last frame's menu
    s.ui.hud_collapsed = false;
    draw_strategic_hud(s, WorldSnapshot{});
    ASSERT_FALSE(s.ui.buttons.empty());
    EXPECT_EQ(s.ui.buttons[0].id, UiButton(UiButton::HudToggle));
    EXPECT_EQ(s.ui.width, 1280.0f);
}

// The readouts' visibility is the digits' own flag, set only by the HUD toggle: drawing the
// strategic HUD leaves it as it is, whether or not the HUD is collapsed.
TEST(HudHandover, StrategicHudLeavesTheReadoutsVisibilityToTheirToggle) {
    AppState s;
    s.gpu.config.width = 1280;
    s.gpu.config.height = 720;
    s.hud_digits = HudDigits::cpu_only();
    struct Case {
        bool collapsed;
        bool visible;
    };
    // The flags are crossed so that visible differs from the collapsed state in some cases and
    // equals it in others. Code that derived one from the other would fail in at least one of
    // them.
    for (const Case k : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
        s.ui.hud_collapsed = k.collapsed;
        s.hud_digits->visible = k.visible;
        draw_strategic_hud(s, WorldSnapshot{});
        EXPECT_EQ(s.hud_digits->visible, k.visible) << k.collapsed;
        EXPECT_EQ(s.ui.hud_collapsed, k.collapsed);
    }
}

TEST(HudHandover, ProjectionsBecomeTheHudsMarkers) {
    HudProjections proj;
    // Empty projections leave the reticle switched off, so nothing is marked without a selection.
    EXPECT_EQ(screen_markers(proj).reticle.shown, 0u);
    proj.selection = {true, {640.0f, 360.0f}, 33.0f, {0.35f, 0.85f, 1.0f, 1.0f}};
    proj.power = {{10.0f, 20.0f, 36.0f}};
    proj.headquarters = {{"", {100.0f, 200.0f}, {0.97f, 0.98f, 1.0f, 0.98f}}};
    proj.eta = {{{5.0f, 6.0f}, "ХОППЕР - 2М 05С"}};
    // Each kind of projection goes to its own list: power to crosses, headquarters to pins and eta
    // to labels. The third number of a power entry arrives as the cross's z.
    const hud::ScreenMarkers m = screen_markers(proj);
    EXPECT_EQ(m.reticle.shown, 1u);
    EXPECT_EQ(m.reticle.x, 640.0f);
    EXPECT_EQ(m.reticle.y, 360.0f);
    EXPECT_EQ(m.reticle.r, 33.0f);
    EXPECT_EQ(m.reticle.colour, (Rgba{0.35f, 0.85f, 1.0f, 1.0f}));
    ASSERT_EQ(m.crosses.size(), 1u);
    EXPECT_EQ(m.crosses[0].z, 36.0f);
    ASSERT_EQ(m.pins.size(), 1u);
    EXPECT_EQ(m.pins[0].x, 100.0f);
    // A pin keeps its colour and its opacity apart, so the four-part colour is split into rgb and
    // a.
    EXPECT_EQ(m.pins[0].rgb, (std::array{0.97f, 0.98f, 1.0f}));
    EXPECT_EQ(m.pins[0].a, 0.98f);
    ASSERT_EQ(m.labels.size(), 1u);
    EXPECT_EQ(m.labels[0].text, "ХОППЕР - 2М 05С");
    EXPECT_EQ(m.labels[0].y, 6.0f);
}

TEST(HudHandover, SelectedBuildingsPanelReachesTheHud) {
    AppState s;
    s.gpu.config.width = 1280;
    s.gpu.config.height = 720;
    s.frame_buildings = {Building::create(BuildingKind::Reactor, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}, BuildingState::operational())};
    // The selection is an index into frame_buildings, so 0 picks the reactor and 5 lies past the
    // single entry.
    s.selected_building = 0;
    draw_strategic_hud(s, WorldSnapshot{});
    // The panel's one action, after the HUD's own controls.
    ASSERT_FALSE(s.ui.buttons.empty());
    EXPECT_EQ(s.ui.buttons.back().id, UiButton(UiButton::Demolish));
    // Each draw rebuilds the rectangles, so the later count can be compared with this one: it has
    // to be smaller once the panel is gone.
    const size_t with_panel = s.ui.rects.size();
    s.selected_building = 5;  // past the list: no panel
    draw_strategic_hud(s, WorldSnapshot{});
    EXPECT_NE(s.ui.buttons.back().id, UiButton(UiButton::Demolish));
    EXPECT_LT(s.ui.rects.size(), with_panel);
    // Without a panel there is nothing for the clear-selection button to clear.
    for (const UiRect& r : s.ui.buttons) EXPECT_NE(r.id, UiButton(UiButton::ClearSelect));
}

}  // namespace
}  // namespace vesk::app
