// The settings screen's presses: steps and their limits, what is applied at once, the log
// lines, and that settings.json holds every change as soon as it is made.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/app_state.h"
#include "audio/audio_system.h"
#include "core/env.h"
#include "core/log.h"
#include "savegame/support.h"
#include "settings/settings.h"

namespace vesk {
namespace {

// Calls the dispatcher directly instead of queueing on the bus, so a press has taken effect by the
// next statement and no bus_exec is needed.
void ui_actions_settings_press(AppState& s, UiButton id) { s.apply_ui_action(id, CommandOrigin::pc()); }

// Tells only that the file exists, not which press made it, so it proves a save only in a root
// where nothing was saved before.
bool written(const test::TempDataRoot& root) { return std::filesystem::exists(root.path() / settings::SETTINGS_FILE); }

TEST(SettingsPresses, MusicStepsStopAtTheirLimitsAndAllFourGainsFollow) {
    test::TempDataRoot root;
    log::Capture cap;
    AppState s;
    // The cell starts at 0, so the 1.0 read further down can only have come from a press.
    s.audio->music_gain = audio::make_gain_cell(0.0f);
    s.settings.music_vol = 95;
    // These three go straight into the settings, which tells the audio nothing. The music press
    // then has to carry all four volumes over as percent / 100: 30 becomes 0.3, 70 becomes 0.7 and
    // 20 becomes 0.2.
    s.settings.wind_vol = 30;
    s.settings.steps_vol = 70;
    s.settings.fx_vol = 20;
    ui_actions_settings_press(s, UiButton::SettingsVolMusicUp);
    EXPECT_EQ(s.settings.music_vol, 100);
    EXPECT_EQ(settings::load(), s.settings);  // on disk at once
    ui_actions_settings_press(s, UiButton::SettingsVolMusicUp);
    EXPECT_EQ(s.settings.music_vol, 100);
    EXPECT_TRUE(cap.contains("НАСТРОЙКИ: громкость музыки = 100%"));
    EXPECT_FLOAT_EQ(s.audio->music_gain->load(), 1.0f);
    EXPECT_FLOAT_EQ(s.audio->wind_volume, 0.3f);
    EXPECT_FLOAT_EQ(s.audio->steps_volume, 0.7f);
    EXPECT_FLOAT_EQ(s.audio->fx_volume, 0.2f);
    // The lower end: one step down from 5 rests at 0, and the gain becomes exactly silent.
    s.settings.fx_vol = 5;
    ui_actions_settings_press(s, UiButton::SettingsVolFxDown);
    EXPECT_EQ(s.settings.fx_vol, 0);
    EXPECT_FLOAT_EQ(s.audio->fx_volume, 0.0f);
    EXPECT_TRUE(cap.contains("НАСТРОЙКИ: громкость эффектов = 0%"));
    EXPECT_EQ(settings::load(), s.settings);
}

TEST(SettingsPresses, LongPressAndPanInertia) {
    test::TempDataRoot root;
    AppState s;
    // Already the shortest time allowed, so Down leaves it alone. At the other end 980 goes to
    // 1000 and a further press stays there.
    s.settings.longpress_ms = 150;
    ui_actions_settings_press(s, UiButton::SettingsLongpressDown);
    EXPECT_EQ(s.settings.longpress_ms, 150u);
    s.settings.longpress_ms = 980;
    ui_actions_settings_press(s, UiButton::SettingsLongpressUp);
    EXPECT_EQ(s.settings.longpress_ms, 1000u);
    ui_actions_settings_press(s, UiButton::SettingsLongpressUp);
    EXPECT_EQ(s.settings.longpress_ms, 1000u);
    EXPECT_EQ(settings::load().longpress_ms, 1000u);
    // Kept as a percentage but used by the camera as a fraction: one step takes 30 to 40, and the
    // camera holds 0.4 after the same press.
    s.settings.pan_inertia_near = 30;
    ui_actions_settings_press(s, UiButton::SettingsPanInertiaUp);
    EXPECT_DOUBLE_EQ(s.camera.pan_inertia_near, 0.4);
}

TEST(SettingsPresses, RenderScaleStepsAndWhenNothingIsSaved) {
    struct Case {
        uint8_t from;
        UiButtonKind kind;
        uint8_t to;
        bool saved;
    };
    using K = UiButtonKind;
    // Zero is the automatic setting; from it either step, or Manual, lands on 60. Other values
    // stay within 40 to 100. The saved column is false exactly where the value does not change,
    // such as Down at 40 or Manual at 70: a press without effect writes no file.
    const Case cases[] = {
        {0, K::SettingsRenderScaleUp, 60, true},      {0, K::SettingsRenderScaleDown, 60, true},
        {45, K::SettingsRenderScaleDown, 40, true},   {40, K::SettingsRenderScaleDown, 40, false},
        {95, K::SettingsRenderScaleUp, 100, true},    {100, K::SettingsRenderScaleUp, 100, false},
        {70, K::SettingsRenderScaleManual, 70, false}, {0, K::SettingsRenderScaleManual, 60, true},
        {0, K::SettingsRenderScaleAuto, 0, false},    {70, K::SettingsRenderScaleAuto, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.from) << " " << debug_name(k.kind));
        // A new root for each row, because a file left by an earlier row would make written() true
        // whatever this press did.
        test::TempDataRoot root;
        AppState s;
        s.settings.render_scale = k.from;
        ui_actions_settings_press(s, UiButton(k.kind));
        EXPECT_EQ(s.settings.render_scale, k.to);
        EXPECT_EQ(written(root), k.saved);
    }
}

TEST(SettingsPresses, APackBeyondTheCandidatesDoesNothing) {
    test::TempDataRoot root;
    AppState s;
    // Two candidates serve the first two pack buttons, so the third points past the end. The press
    // has to give up before it touches the path, the quality or the file.
    s.settings_screen.pack_candidates = {"/a", "/b"};
    ui_actions_settings_press(s, UiButton::SettingsPack3);
    EXPECT_FALSE(s.settings.pack_path);
    EXPECT_FALSE(s.settings.quality);
    EXPECT_FALSE(written(root));
}

TEST(SettingsPresses, VsyncFlipsAndLogsTheStoredValueWhileTheSwitchKeepsItOn) {
    test::TempDataRoot root;
    env::Override on("VESK_VSYNC", "1");
    log::Capture cap;
    AppState s;
    s.settings.vsync = false;
    ui_actions_settings_press(s, UiButton::SettingsVsync);
    EXPECT_TRUE(s.settings.vsync);
    EXPECT_TRUE(cap.contains("НАСТРОЙКИ: вертикальная синхронизация = ВКЛ"));
    EXPECT_TRUE(s.gpu.vsync);
    ui_actions_settings_press(s, UiButton::SettingsVsync);
    // The stored setting and the one in force are separate: this press turns off settings.vsync
    // and the saved value, while gpu.vsync stays on under VESK_VSYNC=1.
    EXPECT_FALSE(s.settings.vsync);
    EXPECT_TRUE(cap.contains("НАСТРОЙКИ: вертикальная синхронизация = ВЫКЛ"));
    EXPECT_TRUE(s.gpu.vsync);  // presentation stays synchronised
    EXPECT_FALSE(settings::load().vsync);
}

TEST(SettingsPresses, SwitchesTabsAndShadows) {
    test::TempDataRoot root;
    log::Capture cap;
    AppState s;
    ui_actions_settings_press(s, UiButton::MenuSettings);
    EXPECT_TRUE(s.settings_open);
    ui_actions_settings_press(s, UiButton::SettingsVolWindUp);  // no audio device: the volumes are kept all the same
    // The default wind volume raised by one step, so changing either of them changes this number.
    EXPECT_FLOAT_EQ(s.audio->wind_volume, 0.2f);
    ui_actions_settings_press(s, UiButton::SettingsTabExperimental);
    EXPECT_EQ(s.settings_screen.tab, 3);
    ui_actions_settings_press(s, UiButton::SettingsShadowsBlobs);
    EXPECT_EQ(s.settings.shadows, 1);
    EXPECT_TRUE(cap.contains("НАСТРОЙКИ: тени = ПЯТНА"));
    ui_actions_settings_press(s, UiButton::SettingsTiltBuildings);
    EXPECT_TRUE(cap.contains("НАСТРОЙКИ: наклон зданий по рельефу = ВКЛ"));
    ui_actions_settings_press(s, UiButton::SettingsQualityLegacy);
    EXPECT_TRUE(cap.contains("НАСТРОЙКИ: качество карт = СТАРОЕ (лёгкие ассеты)"));
    // Comparing the whole struct covers the wind volume, shadows, tilt and quality presses above
    // in one check.
    EXPECT_EQ(settings::load(), s.settings);
    ui_actions_settings_press(s, UiButton::SettingsBack);
    EXPECT_FALSE(s.settings_open);
    EXPECT_EQ(s.settings_screen.tab, 3);  // kept for the next opening
}

}  // namespace
}  // namespace vesk
