/*
 * Draws the first-person overlay from the snapshot's health and the touch stick, and draws nothing
 * in a cockpit or in the strategic view.
 */
#include "app/interface/overlay_screens.h"

#include "menu/fp_overlay.h"

namespace vesk::app {

float avatar_health(const WorldSnapshot& snap, uint32_t avatar) {
    return avatar < snap.health.size() ? snap.health[avatar] / 100.0f : 0.0f;
}

std::optional<menu::StickDrag> move_stick_pixels(const AppState& s) {
    if (!s.touch.move_stick) return std::nullopt;
    const float w = static_cast<float>(s.gpu.config.width), h = static_cast<float>(s.gpu.config.height);
    // Maps -1..1 with y up to pixels with y down: in an 800 by 600 window (0.5, 0.5) becomes (600,
    // 150).
    const auto pixels = [&](glm::vec2 p) { return glm::vec2{(p.x * 0.5f + 0.5f) * w, (0.5f - p.y * 0.5f) * h}; };
    return menu::StickDrag{pixels(s.touch.stick_origin), pixels(s.touch.stick_current)};
}

void draw_view_overlays(AppState& s, const WorldSnapshot& snap) {
    if (s.cockpit || s.view_mode == ViewMode::Strategic) return;
    menu::draw_fp_overlay(s.ui, s.gpu.config.width, s.gpu.config.height, avatar_health(snap, s.avatar),
                          s.ui.touch_layout, move_stick_pixels(s));
}

}  // namespace vesk::app
