#pragma once
// What the frame's shadow step hands the globe for each layer: matrix, strength, PCF step,
// metres-to-depth scale and the bias scale (near) or texel size (far).

#include <glm/mat4x4.hpp>

#include "shadow_map/cascades.h"

namespace vesk::shadow_map {

struct LayerShading {
    glm::mat4 view_proj{1.0f};
    float strength = 0.0f;
    float step = 0.0f;
    float depth_scale = 0.0f;
    float extra = 0.0f;  // near: bias scale in metres; far: texel size in metres
};

// Near: 0.85 while in use (negated to at least 0.85 when `show_mask`, VESK_SHADOWVIS).
LayerShading near_shading(const Cascades& c, bool show_mask);
// Far: 0.62 fading out as the sun climbs to 0.62, while in use and shadows are on.
LayerShading far_shading(const Cascades& c, bool shadows_on);

}  // namespace vesk::shadow_map
