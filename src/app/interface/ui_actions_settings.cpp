// The settings screen's presses: every change is kept in the state's record, written to
// settings.json at once, applied where it acts immediately and logged "НАСТРОЙКИ: …".

#include "app/interface/ui_actions_menus.h"
#include "audio/audio_system.h"

#include <algorithm>

#include "core/log.h"
#include "map_pack/pack_candidates.h"
#include "settings/settings.h"

namespace vesk::app {

namespace {

log::Target& ui_actions_settings_lg() { return log::target("vesk"); }

// The step of pan inertia as well, since it also goes through percent_step.
constexpr uint8_t VOLUME_STEP = 10;
constexpr uint32_t LONGPRESS_STEP_MS = 50;
constexpr uint32_t LONGPRESS_MIN_MS = 150;
constexpr uint32_t LONGPRESS_MAX_MS = 1000;
// The percent taken when automatic scaling is left by any of the down, up or manual buttons.
constexpr uint8_t RENDER_SCALE_FIRST = 60;
constexpr uint8_t RENDER_SCALE_MIN = 40;

const char* on_off(bool on) { return on ? "ВКЛ" : "ВЫКЛ"; }

// Moves a percent by one step and keeps it within 0..100. The sum is computed as int, so it cannot
// wrap before it is capped: 95 up gives 105, then 100. Going down, a value of 10 or less becomes 0
// instead of wrapping round.
uint8_t percent_step(uint8_t value, bool up) {
    return up ? static_cast<uint8_t>(std::min(value + VOLUME_STEP, 100))
              : static_cast<uint8_t>(value > VOLUME_STEP ? value - VOLUME_STEP : 0);
}

// The four volumes are sent together, so a change to one also repeats the current values of the
// others.
void apply_volumes(AppState& app) {
    const settings::Settings& s = app.settings;
    app.audio->set_volumes(s.music_vol, s.wind_vol, s.steps_vol, s.fx_vol);
}

// The member pointer picks which volume to change, so all eight volume buttons share the same
// clamp, save, apply and log steps.
void volume(AppState& app, uint8_t settings::Settings::*field, bool up, std::string_view what) {
    app.settings.*field = percent_step(app.settings.*field, up);
    settings::save(app.settings);
    apply_volumes(app);
    ui_actions_settings_lg().info("НАСТРОЙКИ: громкость {} = {}%", what, app.settings.*field);
}

void pan_inertia(AppState& app, bool up) {
    app.settings.pan_inertia_near = percent_step(app.settings.pan_inertia_near, up);
    settings::save(app.settings);
    // The camera keeps its own fraction, 70 becoming 0.7, with the same conversion as at start-up.
    // Without this line the change would wait for the next start.
    app.camera.pan_inertia_near = static_cast<double>(app.settings.pan_inertia_near) / 100.0;
    ui_actions_settings_lg().info("НАСТРОЙКИ: инерция панорамы вблизи = {}%", app.settings.pan_inertia_near);
}

// The delay stays within 150..1000 ms: 980 up gives 1030, then 1000, and 180 down gives 130, then
// 150.
void longpress(AppState& app, bool up) {
    uint32_t& ms = app.settings.longpress_ms;
    if (up) ms = std::min(ms + LONGPRESS_STEP_MS, LONGPRESS_MAX_MS);
    else ms = std::max(ms > LONGPRESS_STEP_MS ? ms - LONGPRESS_STEP_MS : 0, LONGPRESS_MIN_MS);
    settings::save(app.settings);
    ui_actions_settings_lg().info("НАСТРОЙКИ: задержка рамки выделения = {} мс", ms);
}

// 0 is automatic; a percent never goes below 40.
void render_scale(AppState& app, UiButtonKind kind) {
    using K = UiButtonKind;
    const uint8_t old = app.settings.render_scale;
    uint8_t next = old;
    switch (kind) {
        case K::SettingsRenderScaleDown:
            // Leaving automatic lands on 60 without taking a step as well. Otherwise 45 down gives
            // 35, which is raised to 40.
            next = old == 0 ? RENDER_SCALE_FIRST
                            : std::max<uint8_t>(old > 10 ? old - 10 : 0, RENDER_SCALE_MIN);
            break;
        case K::SettingsRenderScaleUp:
            // The sum is an int, so 95 up gives 105 and is cut to 100 before narrowing.
            next = old == 0 ? RENDER_SCALE_FIRST : static_cast<uint8_t>(std::min(old + 10, 100));
            break;
        // Zero overwrites the percent, so it is not remembered: 80, then automatic, then manual
        // gives 60.
        case K::SettingsRenderScaleAuto: next = 0; break;
        // An existing percent is kept, so pressing manual twice ends at the equality test below.
        case K::SettingsRenderScaleManual: next = old == 0 ? RENDER_SCALE_FIRST : old; break;
        default: break;
    }
    // At a limit, such as down at 40 or up at 100, nothing is written and the scene targets are
    // left alone.
    if (next == old) return;
    app.settings.render_scale = next;
    settings::save(app.settings);
    // Without a GPU device there is no scene to resize; the next start reads the setting.
    if (app.gpu.device.state()) app.set_scene_resolution();
}

// The level is stored as it is and indexes the three names, so it must be 0, 1 or 2; the three
// shadow buttons pass just these.
void shadows(AppState& app, uint8_t level) {
    static constexpr const char* NAMES[3] = {"ВЫКЛ", "ПЯТНА", "ПОЛНЫЕ"};
    app.settings.shadows = level;
    settings::save(app.settings);
    ui_actions_settings_lg().info("НАСТРОЙКИ: тени = {}", NAMES[level]);
}

// The list depends on the saved pack path and fixes the rows that choose_pack later indexes. It is
// rebuilt when the screen opens, when pack quality is chosen and when access is granted.
void rebuild_candidates(AppState& app) {
    app.settings_screen.pack_candidates = settings::pack_candidates(app.settings.pack_path);
}

void choose_pack(AppState& app, size_t i) {
    // There are five pack buttons but possibly fewer candidates; a press on a row without one
    // changes nothing.
    if (i >= app.settings_screen.pack_candidates.size()) return;
    app.settings.pack_path = app.settings_screen.pack_candidates[i];
    // Picking a pack also turns pack quality on, so the player needs no second press.
    app.settings.quality = true;
    settings::save(app.settings);
    ui_actions_settings_lg().info("НАСТРОЙКИ: выбран пак {}", *app.settings.pack_path);
    // Opening reads the path from the settings, so it has to follow the assignments above.
    app.pack = AppState::open_pack(app.settings);
}

}  // namespace

// The last link in the menu chain: false tells the caller that neither the menu screens nor this
// one knew the kind.
bool apply_settings_action(AppState& app, UiButton id) {
    using K = UiButtonKind;
    using S = settings::Settings;
    switch (id.kind) {
        case K::MenuSettings:
            // Built before the screen opens, so the pack rows match the current path from its
            // first frame.
            rebuild_candidates(app);
            app.settings_open = true;
            return true;
        case K::SettingsBack:
            settings::save(app.settings);
            app.settings_open = false;
            return true;
        // The tab is screen state, not a setting, so switching it writes nothing to disk.
        case K::SettingsTabGeneral: app.settings_screen.tab = 0; return true;
        case K::SettingsTabAudio: app.settings_screen.tab = 1; return true;
        case K::SettingsTabControls: app.settings_screen.tab = 2; return true;
        case K::SettingsTabExperimental: app.settings_screen.tab = 3; return true;

        case K::SettingsVolMusicDown: volume(app, &S::music_vol, false, "музыки"); return true;
        case K::SettingsVolMusicUp: volume(app, &S::music_vol, true, "музыки"); return true;
        case K::SettingsVolWindDown: volume(app, &S::wind_vol, false, "ветра"); return true;
        case K::SettingsVolWindUp: volume(app, &S::wind_vol, true, "ветра"); return true;
        case K::SettingsVolStepsDown: volume(app, &S::steps_vol, false, "шагов"); return true;
        case K::SettingsVolStepsUp: volume(app, &S::steps_vol, true, "шагов"); return true;
        case K::SettingsVolFxDown: volume(app, &S::fx_vol, false, "эффектов"); return true;
        case K::SettingsVolFxUp: volume(app, &S::fx_vol, true, "эффектов"); return true;
        case K::SettingsPanInertiaDown: pan_inertia(app, false); return true;
        case K::SettingsPanInertiaUp: pan_inertia(app, true); return true;
        case K::SettingsLongpressDown: longpress(app, false); return true;
        case K::SettingsLongpressUp: longpress(app, true); return true;

        case K::SettingsRenderScaleDown:
        case K::SettingsRenderScaleUp:
        case K::SettingsRenderScaleAuto:
        case K::SettingsRenderScaleManual: render_scale(app, id.kind); return true;

        case K::SettingsVsync:
            app.settings.vsync = !app.settings.vsync;
            settings::save(app.settings);
            // The value goes through settings::vsync, as in AppState::create, so the toggle and
            // the next start follow the same rule.
            app.gpu.set_vsync(settings::vsync(app.settings));
            ui_actions_settings_lg().info("НАСТРОЙКИ: вертикальная синхронизация = {}", on_off(app.settings.vsync));
            return true;
        case K::SettingsTiltBuildings:
            app.settings.tilt_buildings = !app.settings.tilt_buildings;
            settings::save(app.settings);
            ui_actions_settings_lg().info("НАСТРОЙКИ: наклон зданий по рельефу = {}", on_off(app.settings.tilt_buildings));
            return true;
        case K::SettingsShadowsOff: shadows(app, 0); return true;
        case K::SettingsShadowsBlobs: shadows(app, 1); return true;
        case K::SettingsShadowsFull: shadows(app, 2); return true;

        case K::SettingsQualityLegacy:
            // An already open pack is kept, so returning to pack quality does not open it again.
            app.settings.quality = false;
            settings::save(app.settings);
            ui_actions_settings_lg().info("НАСТРОЙКИ: качество карт = СТАРОЕ (лёгкие ассеты)");
            return true;
        case K::SettingsQualityPack:
            app.settings.quality = true;
            settings::save(app.settings);
            ui_actions_settings_lg().info("НАСТРОЙКИ: качество карт = НАУЧНОЕ (пак VeskPack)");
            rebuild_candidates(app);
            // Opened only when none is held, and stored only if opening gave one.
            if (!app.pack) {
                if (VeskPackRef pack = AppState::open_pack(app.settings)) app.pack = std::move(pack);
            }
            return true;
        case K::SettingsPack0:
        case K::SettingsPack1:
        case K::SettingsPack2:
        case K::SettingsPack3:
        case K::SettingsPack4:
            // The row is the button's distance from SettingsPack0, which itself gives 0. This
            // holds only while the five kinds are numbered in a row, in this order.
            choose_pack(app, static_cast<size_t>(id.number() - UiButton(UiButton::SettingsPack0).number()));
            return true;
        case K::SettingsGrantAccess:
            // Access is stored and logged only when it was not yet allowed; the folder line and
            // the pack list are refreshed either way.
            if (settings::files_access() != settings::FILES_ACCESS_ALLOWED) {
                settings::set_files_access(true);
                ui_actions_settings_lg().info("СОХРАНЕНИЯ: доступ выдан из настроек, перенесено слотов: {}", 0);
            }
            app.show_saves_folder();
            rebuild_candidates(app);
            return true;
        default: return false;
    }
}

}  // namespace vesk::app
