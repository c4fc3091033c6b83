#pragma once
// Both sides' resource rows across the top of the HUD (the player's right of the HUD toggle,
// the opponent's ending left of the menu button), shrunk together by one factor until they
// fit, and the ping line under the player's row in a network match.

#include <cstdint>
#include <vector>

#include "hud/game_hud.h"
#include "hud/widgets.h"

namespace vesk::hud {

struct ReadoutLayout {
    float R = 0.0f;    // right limit
    float xp = 0.0f;   // the player's row
    float k = 1.0f;    // fit factor
    float wp = 0.0f;   // the player's drawn width
    float xo = 0.0f;   // the opponent's row
    float wo = 0.0f;   // the opponent's width
};

// Digits of a value the way the rows count them (from the single-precision logarithm).
uint32_t readout_digits(uint32_t v);
// The unscaled width of a row for digit pixel size p and button size b.
float readout_row_width(const std::vector<HudStat>& items, float p, float b);
// The colour of the ping text: green below 80 ms, yellow below 150 ms, else red.
Rgba ping_colour(uint32_t ping_ms);

ReadoutLayout draw_resource_readouts(UiCanvas& c, const HudMetrics& k, const HudInputs& in);

}  // namespace vesk::hud
