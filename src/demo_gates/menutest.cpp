/*
 * Clicks one menu control and judges it by comparing readings taken after the click with what that
 * control should have changed. Menutest_step counts menu frames, opens the settings tab first for
 * the two controls that need preparation, then clicks, checks and finishes in a single call. The
 * waiting frames matter because a control can be clicked only where it is drawn.
 */
#include "demo_gates/menutest.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/log.h"

namespace vesk::demo_gates {
namespace {

constexpr uint8_t GENERAL_TAB = 0;
constexpr uint8_t CONTROLS_TAB = 2;
constexpr uint8_t FILES_REFUSED = 0;
constexpr uint8_t FILES_GRANTED = 1;

void menutest_finish(GatePort& port, UiButton target, bool ok) {
    const std::string line = fmt::format("MENUTEST_RESULT {} => {}", debug_text(target), ok ? "OK" : "FAIL");
    auto& lg = log::target("vesk");
    if (lg.should_log(log::Level::info)) lg.info("{}", line);
    port.end({line, ResultStream::StdErr, std::nullopt, std::nullopt, ok ? EXIT_OK : EXIT_FAIL});
}

// The effect of the click, read right after it; the inertia check clicks twice more.
bool effect_seen(UiButton target, GatePort& port, MenuHost& host) {
    using K = UiButtonKind;
    // Each case accepts one exact outcome; a control without a case fails even when its click
    // landed.
    const MenuReadings r = host.read();
    switch (target.kind) {
        case K::MenuPlay: return r.playing;
        case K::MenuExit: return r.quit;
        case K::FilesAllowYes: return !r.storage_question_open && r.files_access == FILES_GRANTED;
        case K::FilesAllowNo: return !r.storage_question_open && r.files_access == FILES_REFUSED;
        case K::SettingsGrantAccess: return r.files_access == FILES_GRANTED;
        // The target's own click has already been made, so two more steps of 10 are expected,
        // capped at 100: a first reading of 60 must become 80 with the camera at 0.80, and 90 must
        // become 100. The sum is formed as an int, so it cannot wrap before the cap.
        case K::SettingsPanInertiaUp: {
            const uint8_t first = r.pan_inertia;
            port.click(target);
            port.click(target);
            const MenuReadings after = host.read();
            const uint8_t expected = static_cast<uint8_t>(std::min(first + 20, 100));
            port.print_err(inertia_line(first, after.pan_inertia, after.camera_inertia, expected));
            return after.pan_inertia == expected && std::abs(after.camera_inertia - expected / 100.0) < 1e-9;
        }
        case K::SettingsRenderScaleAuto:
            port.print_err(fmt::format("MENUTEST разрешение: после «АВТО» настройка {} %, rscale рендера {:.2f}, адаптив {}",
                                       r.render_scale, r.scene_scale, r.adaptive_scale));
            // Automatic mode is stored as 0. The scene must then either be under adaptive control
            // or render at full scale.
            return r.render_scale == 0 && (r.adaptive_scale || std::abs(r.scene_scale - 1.0f) < 0.000001f);
        default: return false;
    }
}

}  // namespace

std::string inertia_line(uint8_t first, uint8_t now, double camera, uint8_t expected) {
    // Takes the first click's 10 back off to show the starting value, without going below zero.
    return fmt::format("MENUTEST инерция: было {}% → стало {}% (камера {:.2f}), ожидалось {}%",
                       first < 10 ? 0 : first - 10, now, camera, expected);
}

void menutest_step(MenuTestGate& g, std::optional<UiButton> target, GatePort& port, MenuHost& host) {
    const uint32_t n = ++g.frames;
    if (!target) return;
    // The scale is first set to manual and raised three times, so that the automatic button has
    // something to undo. Frame 3 opens the tab, frame 4 makes the manual clicks and frame 5 goes
    // on to the real one.
    if (target->kind == UiButtonKind::SettingsRenderScaleAuto) {
        if (n == 3) host.open_settings(GENERAL_TAB);
        if (n == 4) {
            port.click(UiButton::SettingsRenderScaleManual);
            for (int i = 0; i < 3; ++i) port.click(UiButton::SettingsRenderScaleUp);
            const MenuReadings r = host.read();
            port.print_err(fmt::format("MENUTEST разрешение: ручной режим {} %, rscale рендера {:.2f}", r.render_scale,
                                       r.scene_scale));
        }
        if (n < 5) return;
    } else if (target->kind == UiButtonKind::SettingsPanInertiaUp && n == 3) {
        host.open_settings(CONTROLS_TAB);
        // The next call counts 5, which passes both this branch and the waiting one below.
        g.frames = 4;  // the click follows in the next menu frame
        return;
    } else if (n < 3) {
        return;
    }
    // A click that did not land is a failure in itself, and no effect is read.
    if (!port.click(*target)) return menutest_finish(port, *target, false);
    menutest_finish(port, *target, effect_seen(*target, port, host));
}

}  // namespace vesk::demo_gates
