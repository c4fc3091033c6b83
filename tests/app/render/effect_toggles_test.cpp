// The HUD, status-window and bar toggles of the interface dispatcher, on renderers without GPU
// objects: what they flip, what they empty at once and what they log.

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/render/effect_renderers.h"
#include "bars/bar_renderer.h"
#include "bubbles/bubble_renderer.h"
#include "core/log.h"
#include "hud/hud_digits.h"

namespace vesk {
namespace {

void effect_toggles_press(AppState& s, UiButton id) { s.apply_ui_action(id, CommandOrigin::pc()); }

TEST(EffectToggles, HudTogglePairsTheReadoutsWithTheExpandedHud) {
    AppState s;
    s.hud_digits = HudDigits::cpu_only();
    EXPECT_TRUE(s.ui.hud_collapsed);
    EXPECT_TRUE(s.hud_digits->visible);  // collapsed at start, readouts shown
    effect_toggles_press(s, UiButton::HudToggle);
    EXPECT_FALSE(s.ui.hud_collapsed);
    EXPECT_TRUE(s.hud_digits->visible);
    effect_toggles_press(s, UiButton::HudToggle);
    EXPECT_TRUE(s.ui.hud_collapsed);
    EXPECT_FALSE(s.hud_digits->visible);
}

TEST(EffectToggles, StatusWindowsHideAtOnceAndLog) {
    log::Capture cap;
    AppState s;
    s.bubble_renderer.emplace();
    s.bubble_renderer->count = 12;
    effect_toggles_press(s, UiButton::StatusBubblesToggle);
    EXPECT_TRUE(s.bubble_renderer->scene.hidden);
    EXPECT_EQ(s.bubble_renderer->count, 0u);
    EXPECT_TRUE(cap.contains("Статусные окна над тессаринами: скрыты"));
    effect_toggles_press(s, UiButton::StatusBubblesToggle);
    EXPECT_FALSE(s.bubble_renderer->scene.hidden);
    EXPECT_TRUE(cap.contains("Статусные окна над тессаринами: показаны"));
}

TEST(EffectToggles, HiddenBarsAreNeitherUpdatedNorDrawn) {
    log::Capture cap;
    AppState s;
    s.bar_renderer.emplace();
    s.bar_renderer->count = 3;
    effect_toggles_press(s, UiButton::BuildingBarsToggle);
    EXPECT_TRUE(s.bar_renderer->hidden);
    EXPECT_EQ(s.bar_renderer->count, 0u);
    EXPECT_TRUE(cap.contains("Прогрессбары над зданиями: скрыты"));

    // A producing factory right under a close camera: the hidden renderer leaves it alone.
    WorldSnapshot snap;
    snap.terrain = std::make_shared<const Terrain>(Terrain::flat_terrain());
    SnapshotBuilding f;
    f.kind = BuildingKind::TessFactory;
    f.normal = s.camera.focus;
    f.production = 0.5f;
    snap.buildings = {f};
    s.camera.distance = 200.0;
    app::bars_step(s, snap);
    EXPECT_EQ(s.bar_renderer->count, 0u);
    EXPECT_TRUE(s.bar_renderer->instances.empty());

    effect_toggles_press(s, UiButton::BuildingBarsToggle);
    EXPECT_FALSE(s.bar_renderer->hidden);
    EXPECT_TRUE(cap.contains("Прогрессбары над зданиями: показаны"));
}

}  // namespace
}  // namespace vesk
