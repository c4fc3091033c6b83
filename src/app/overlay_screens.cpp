/*
 * Draws the first-person overlay with the avatar's health, where 75 becomes 0.75, and draws
 * nothing in a cockpit or in the strategic view.
 */
#include "app/overlay_screens.h"

#include "menu/fp_overlay.h"

namespace vesk::app {

float avatar_health(const WorldSnapshot& snap, uint32_t avatar) {
    return avatar < snap.health.size() ? snap.health[avatar] / 100.0f : 0.0f;
}

void draw_view_overlays(AppState& s, const WorldSnapshot& snap) {
    if (s.cockpit || s.view_mode == ViewMode::Strategic) return;
    menu::draw_fp_overlay(s.ui, s.gpu.config.width, s.gpu.config.height, avatar_health(snap, s.avatar),
                          s.ui.touch_layout, std::nullopt);
}

}  // namespace vesk::app
