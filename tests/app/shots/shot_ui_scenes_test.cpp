// The interface scenes of a world shot: which scene a value stages, the sample content, the
// readouts' place and the canvas the interface layer leaves.

#include "app/shots/shot_ui_scenes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/app_state.h"
#include "app/shots/shot_interface.h"
#include "core/env.h"

namespace vesk::app {
namespace {

TEST(ShotUiScenes, SceneFromTheValue) {
    struct Case {
        std::string value;
        UiScene scene;
        bool catalogue;
    };
    // Values that match no scene fall back to the workshop instead of failing. "build" stages the
    // workshop as well, but with the catalogue flag set, so the scene alone doesn't tell these two
    // apart; a capitalised "Build" loses the flag.
    const Case cases[] = {
        {"hopper", UiScene::Hopper, false},  {"HOPPER", UiScene::Hopper, false},  // case ignored for the cockpit
        {"bars", UiScene::Bars, false},      {"Bars", UiScene::Workshop, false},  // exact for the panels
        {"factory", UiScene::Factory, false}, {"FACTORY", UiScene::Workshop, false},
        {"build", UiScene::Workshop, true},  {"Build", UiScene::Workshop, false},
        {"", UiScene::Workshop, false},      {"workshop", UiScene::Workshop, false},
    };
    for (const Case& c : cases) {
        const UiTest t = ui_test(c.value);
        EXPECT_EQ(t.scene, c.scene) << c.value;
        EXPECT_EQ(t.catalogue, c.catalogue) << c.value;
    }
}

TEST(ShotUiScenes, ReadoutsBelowTheExpandedHud) {
    // The three terms are 1 %, four times 6 % and 2.4 % of 720. At a height of 200 the 6 % share
    // would be just 12 px, so the 38 px floor applies there and the sum becomes 158.8.
    EXPECT_NEAR(staged_readouts_top(1280, 720, 1.0f), 197.28f, 0.01f);  // 7.2 + 4·43.2 + 17.28
    // Small windows: the 38 px floor of the HUD's base size.
    EXPECT_NEAR(staged_readouts_top(320, 200, 1.0f), 2.0f + 4.0f * 38.0f + 4.8f, 0.01f);
    // Scale 2: min(s, 1.2) caps the share, 38·s wins at 720.
    EXPECT_NEAR(staged_readouts_top(1280, 720, 2.0f), 7.2f + 4.0f * 76.0f + 17.28f, 0.01f);
    // The threshold itself already counts as large.
    EXPECT_TRUE(large_ui(1.5f));
    EXPECT_FALSE(large_ui(1.49f));
}

TEST(ShotUiScenes, SamplePanels) {
    const hud::SelectionPanel workshop = sample_panel(UiScene::Workshop);
    EXPECT_EQ(workshop.title, "Цех");
    EXPECT_EQ(workshop.description, "Цех. Перерабатывает реголит в металл; носильщики возят сырьё и продукцию.");
    // Sizes are asserted, not merely expected, before indexing: a fatal failure leaves the test
    // here, where a non-fatal one would go on to read past the end of the vector.
    ASSERT_EQ(workshop.sections.size(), 2u);
    EXPECT_EQ(workshop.sections[0].title, "ЭНЕРГЕТИКА");
    EXPECT_EQ(workshop.sections[0].rows[0].label, "ПОТРЕБЛЕНИЕ");
    EXPECT_EQ(workshop.sections[0].rows[0].value, "150 ЕД/С");
    EXPECT_EQ(workshop.sections[1].title, "ЦЕХ");
    ASSERT_EQ(workshop.sections[1].rows.size(), 3u);
    EXPECT_EQ(workshop.sections[1].rows[2].label, "НОСИЛЬЩИКИ");
    EXPECT_EQ(workshop.sections[1].rows[2].value, "3");
    ASSERT_EQ(workshop.actions.size(), 4u);
    EXPECT_EQ(workshop.actions[0].label, "ВЫКЛЮЧИТЬ ЦЕХ");
    EXPECT_EQ(workshop.actions[1].label, "ДОБАВИТЬ НОСИЛЬЩИКА");
    EXPECT_EQ(workshop.actions[2].label, "УБРАТЬ НОСИЛЬЩИКА");
    EXPECT_EQ(workshop.actions[3].label, "СНЕСТИ");
    // The workshop shows its content as text rows, so a gauge appearing here would mean the
    // content of two scenes had been mixed.
    EXPECT_TRUE(workshop.gauges.empty());

    const hud::SelectionPanel bars = sample_panel(UiScene::Bars);
    EXPECT_EQ(bars.title, "Электролизёр");
    EXPECT_EQ(bars.gauges_heading, "ЗАПАСЫ");
    ASSERT_EQ(bars.gauges.size(), 3u);
    EXPECT_EQ(bars.gauges[0].label, "ВОДА (ПРИВЕЗЛИ)");
    // Exact comparison works for these floats because whole numbers of this size are represented
    // without rounding.
    EXPECT_EQ(bars.gauges[0].value, 210.0f);
    EXPECT_EQ(bars.gauges[1].label, "ВОДОРОД");
    EXPECT_EQ(bars.gauges[1].value, 96.0f);
    EXPECT_EQ(bars.gauges[2].label, "КИСЛОРОД");
    EXPECT_EQ(bars.gauges[2].value, 264.0f);
    // The gauges share one maximum, so the three bars are filled to 70 %, 32 % and 88 % and differ
    // visibly in length.
    for (const auto& g : bars.gauges) EXPECT_EQ(g.max, 300.0f);
    ASSERT_EQ(bars.actions.size(), 1u);
    EXPECT_EQ(bars.actions[0].label, "СНЕСТИ");

    const hud::SelectionPanel factory = sample_panel(UiScene::Factory);
    EXPECT_EQ(factory.title, "Фабрика тессарин");
    ASSERT_EQ(factory.sections.size(), 3u);
    EXPECT_EQ(factory.sections[1].title, "ПРОИЗВОДИТ");
    EXPECT_EQ(factory.sections[2].rows[0].value, "37 МЕТАЛЛ");
    EXPECT_EQ(factory.sections[2].rows[1].value, "2 ЖДЕТ");
    ASSERT_EQ(factory.steppers.size(), 1u);
    EXPECT_EQ(factory.steppers[0].label, "ПРОИЗВОДСТВО ТЕССАРИН");
    EXPECT_EQ(factory.steppers[0].value, "2");
    // Both ends of the stepper must be present; a count of 2 leaves room to step in either
    // direction.
    EXPECT_TRUE(factory.steppers[0].minus && factory.steppers[0].plus);
    ASSERT_EQ(factory.actions.size(), 3u);
    EXPECT_EQ(factory.actions[0].label, "ТОЧКА СПАВНА");
    EXPECT_EQ(factory.actions[1].label, "УБРАТЬ ТОЧКУ");
}

TEST(ShotUiScenes, SampleCockpit) {
    // The argument is the touch layout flag. It is checked in both states, here as true and at the
    // end of the test as false, so a constant in its place would be noticed.
    const menu::CockpitInputs in = sample_cockpit(true);
    EXPECT_EQ(in.altitude, 138.0f);
    EXPECT_EQ(in.speed, 54.0f);
    EXPECT_EQ(in.climb, 3.0f);
    EXPECT_EQ(in.heading, 78.0f);
    // Fractions such as 0.13 have no exact binary form, yet equality holds as long as the sample
    // stores the same float literal and does no arithmetic on it.
    EXPECT_EQ(in.fuel, 0.13f);
    EXPECT_EQ(in.throttle, 0.62f);
    EXPECT_EQ(in.rcs, 0.4f);
    EXPECT_EQ(in.pitch, 0.11f);
    // The pad is optional, so its presence is asserted before it is dereferenced for bearing and
    // distance.
    ASSERT_TRUE(in.pad);
    EXPECT_EQ(in.pad->bearing, 125.0f);
    EXPECT_EQ(in.pad->distance, 1840.0);
    EXPECT_TRUE(in.auto_horizon);
    EXPECT_TRUE(in.touch_layout);
    EXPECT_FALSE(sample_cockpit(false).touch_layout);
}

// A bare application state for the interface tests: a canvas size for the layout to work with and
// one stale rectangle. Without that rectangle, the check for an empty canvas would pass even if
// nothing had been cleared.
struct Staged {
    AppState s;
    Staged() {
        s.gpu.config.width = 1280;
        s.gpu.config.height = 720;
        s.ui.rects.push_back({});  // left from an earlier screen
    }
};

TEST(ShotUiScenes, WithoutATestTheCanvasIsEmptyAndTheScaleTheDefault) {
    // The variables must be in place before shot_interface runs, since it takes no argument for
    // the test scene or the scale. The last two are set on purpose while the scene is unset, to
    // show that they have no effect on their own.
    env::Override test("VESK_UITEST", std::nullopt), scale("VESK_UISCALE", "3"), collapsed("VESK_HUDCOLLAPSED", "");
    Staged st;
    shot_interface(st.s, WorldSnapshot{}, 30.0f);
    EXPECT_TRUE(st.s.ui.rects.empty());
    EXPECT_TRUE(st.s.ui.buttons.empty());
    EXPECT_EQ(st.s.ui.ui_scale, st.s.platform.ui_scale());  // VESK_UISCALE alone changes nothing
}

TEST(ShotUiScenes, StagedScenesDrawTheirScreens) {
    struct Case {
        std::string value;
        std::optional<std::string> scale;
        bool collapsed, catalogue;
        float want_scale;
    };
    // The rows vary one switch at a time as far as possible: "build" also opens the catalogue, its
    // scale of 9 is cut to 4, and the factory row is the one with a collapsed HUD.
    const Case cases[] = {
        {"hopper", std::nullopt, false, false, 1.0f},
        {"bars", "2", false, false, 2.0f},
        {"build", "9", false, true, 4.0f},
        {"factory", std::nullopt, true, false, 1.0f},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, the overrides are destroyed at the end of each pass, so one
        // row's scale or collapsed state doesn't stay alive into the next.
        env::Override test("VESK_UITEST", c.value), scale("VESK_UISCALE", c.scale);
        // What differs between the rows is whether the variable is present at all: the collapsed
        // row sets it and the others leave it unset.
        env::Override collapsed("VESK_HUDCOLLAPSED", c.collapsed ? std::optional<std::string>("") : std::nullopt);
        Staged st;
        // Rows without a scale expect exactly 1.0, so the platform's factor is fixed here and the
        // result doesn't depend on the display of the machine.
        st.s.platform.dpi_scale = 1.0f;
        shot_interface(st.s, WorldSnapshot{}, 30.0f);
        EXPECT_FALSE(st.s.ui.rects.empty()) << c.value;
        EXPECT_FALSE(st.s.ui.buttons.empty()) << c.value;
        EXPECT_EQ(st.s.ui.ui_scale, c.want_scale) << c.value;
        EXPECT_EQ(st.s.ui.hud_collapsed, c.collapsed) << c.value;
        EXPECT_EQ(st.s.ui.catalogue_open, c.catalogue) << c.value;
    }
}

// The staged HUD shows fixed sample sides whatever the captured world holds.
TEST(ShotUiScenes, StagedHudHasFixedSidesTogglesAndACentredReticle) {
    const hud::HudInputs in = sample_hud_inputs(1280, 720);
    struct Side {
        // A reference into the inputs built above, which outlive the loop; the expected side is
        // held by value.
        const hud::SideSummary& got;
        hud::SideSummary want;
    };
    for (const Side& k : {Side{in.player, {"ИГРОК", 340.0f, 100.0f, 150.0f, 25.0f, 40.0f, 7}},
                          Side{in.opponent, {"ПРОТИВНИК", 220.0f, 60.0f, 90.0f, 0.0f, 5.0f, 3}}}) {
        EXPECT_EQ(k.got.name, k.want.name);
        EXPECT_EQ(k.got.energy, k.want.energy) << k.want.name;
        EXPECT_EQ(k.got.metal, k.want.metal) << k.want.name;
        EXPECT_EQ(k.got.regolith, k.want.regolith) << k.want.name;
        EXPECT_EQ(k.got.water, k.want.water) << k.want.name;
        EXPECT_EQ(k.got.power_balance, k.want.power_balance) << k.want.name;
        EXPECT_EQ(k.got.units, k.want.units) << k.want.name;
    }
    EXPECT_FALSE(in.network_match);
    EXPECT_EQ(in.follow_state, 2);
    EXPECT_EQ(in.first_person_state, 0);
    EXPECT_TRUE(in.bubbles_shown);
    EXPECT_TRUE(in.bars_shown);
    EXPECT_EQ(in.markers.reticle.shown, 1u);
    // The reticle sits at half the width and half the height. Its radius is 5 % of the shorter
    // side: 36 for 1280 x 720, and 30 for the upright 600 x 1000 window, where the width is the
    // shorter one.
    EXPECT_EQ(in.markers.reticle.x, 640.0f);
    EXPECT_EQ(in.markers.reticle.y, 360.0f);
    EXPECT_EQ(in.markers.reticle.r, 36.0f);
    EXPECT_EQ(in.markers.reticle.colour, (Rgba{0.0f, 0.9f, 1.0f, 1.0f}));
    EXPECT_TRUE(in.markers.crosses.empty());
    EXPECT_EQ(sample_hud_inputs(600, 1000).markers.reticle.r, 30.0f);
}

TEST(ShotUiScenes, StagedHudDrawsTheSampleReticle) {
    env::Override test("VESK_UITEST", "factory"), scale("VESK_UISCALE", std::nullopt), collapsed("VESK_HUDCOLLAPSED", std::nullopt);
    Staged st;
    shot_interface(st.s, WorldSnapshot{}, 30.0f);
    // The interface draws many rectangles into one list without names, so the reticle is
    // recognised by its colour. Exact equality holds if the sample colour reaches the instance
    // unchanged; when nothing matches, the search returns the end iterator.
    const auto reticle = std::ranges::find_if(st.s.ui.rects, [](const RectInstance& r) {
        return r.color == Rgba{0.0f, 0.9f, 1.0f, 1.0f};
    });
    EXPECT_NE(reticle, st.s.ui.rects.end());
}

}  // namespace
}  // namespace vesk::app
