/*
 * Turns a finished warm-up into what the on-screen readouts display: frames and seconds become a
 * rate, the camera's focus becomes longitude and latitude, and both go to the HUD digits once the
 * interface has begun its frame.
 */
#include "app/shot_interface.h"

#include <algorithm>
#include <cmath>

#include "app/app_state.h"
#include "app/shot_switches.h"
#include "core/log.h"

namespace vesk::app {
namespace {

constexpr double DEGREES = 57.29577951308232;
constexpr double MIN_WARMUP_SECONDS = 0.000001;

}  // namespace

float shot_fps(int frames, double seconds) {
    // The floor on seconds avoids a division by zero: 90 frames in 1.5 s give 60, and in 0 s give
    // 90,000,000.
    return static_cast<float>(static_cast<double>(frames) / std::max(seconds, MIN_WARMUP_SECONDS));
}

HudReadings shot_hud_readings(uint32_t width, uint32_t height, float fps, const Camera& camera, float ui_scale,
                              float bottom) {
    HudReadings r;
    r.width = width;
    r.height = height;
    r.fps = fps;
    r.average_fps = fps;
    r.altitude_m = camera.distance;
    const DVec3 f = camera.focus;
    r.longitude_deg = std::atan2(f.x, f.z) * DEGREES;
    // Rounding can leave y just outside ±1, where asin returns NaN, hence the clamp.
    r.latitude_deg = std::asin(std::clamp(f.y, -1.0, 1.0)) * DEGREES;
    r.ui_scale = ui_scale;
    r.top = bottom;
    return r;
}

void shot_interface(AppState& s, float fps) {
    const uint32_t w = s.gpu.config.width, h = s.gpu.config.height;
    s.ui.begin(w, h);
    s.ui.ui_scale = shot_ui_scale(std::nullopt, s.platform.ui_scale());
    if (!s.hud_digits) return;
    // Only a staged interface scene collapses the HUD or hides the readouts.
    s.hud_digits->visible = true;
    if (auto r = s.hud_digits->update(s.gpu.queue, shot_hud_readings(w, h, fps, s.camera, s.ui.ui_scale, 0.0f)); !r)
        log::target("vesk").error("hud digits: {}", r.error().to_string());
}

}  // namespace vesk::app
