/*
 * Turns the cascade state into the values the globe shades with, where strength 0 switches a layer
 * off and a negative near strength carries the mask request.
 */
#include "shadow_map/globe_shadow.h"

#include <algorithm>

namespace vesk::shadow_map {

LayerShading near_shading(const Cascades& c, bool show_mask) {
    float strength = c.near_active ? 0.85f : 0.0f;
    if (show_mask) strength = -std::max(strength, 0.85f);
    return {c.near_view_proj, strength, 1.0f / 2048.0f, float(1.0 / NEAR_DEPTH_M), 0.03f};
}

LayerShading far_shading(const Cascades& c, bool shadows_on) {
    float strength = 0.0f;
    // Full strength holds up to a sun height of 0.44; at 0.53 half is left, 0.31.
    if (c.far_active && shadows_on)
        strength = 0.62f * static_cast<float>(std::clamp((0.62 - c.sun_height) / 0.18, 0.0, 1.0));
    return {c.far_view_proj, strength, 0.0f, float(1.0 / FAR_DEPTH_M), c.far_extent_m / 2048.0f};
}

}  // namespace vesk::shadow_map
