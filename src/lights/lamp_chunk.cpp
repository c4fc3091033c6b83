/*
 * Holds the lamp lighting twice: as GLSL text for the shaders and as a C++ twin that follows it
 * step by step. A change to one must be made in the other, or the comparison between them loses
 * its meaning.
 */
#include "lights/lamp_chunk.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace vesk::lights {

// The text repeats 48 and the block layout by hand, since GLSL cannot see the C++ constants. Under
// std140 the items start at byte 16 and take 32 bytes each, 1552 in all, matching LampBlock.
std::string_view lamp_chunk() {
    return R"(// Night lamps of the colony: the lamps of the frame and the light they add to a lit point.
struct Lamp {
    vec4 pos;
    vec4 color;
};
const uint LAMP_MAX = 48u;
layout(std140, binding = 16) uniform Lamps {
    vec4 count;
    Lamp items[48];
} LAMPS;
const float LAMP_CORE_M = 1.6;

vec3 lamp_light(vec3 rel_pos, vec3 normal) {
    uint n = uint(LAMPS.count.x);
    if (n == 0u) return vec3(0.0);
    vec3 nn = normalize(normal);
    vec3 sum = vec3(0.0);
    for (uint i = 0u; i < n && i < LAMP_MAX; ++i) {
        Lamp lamp = LAMPS.items[i];
        vec3 d = lamp.pos.xyz - rel_pos;
        float dist = length(d);
        float r = max(lamp.pos.w, 1.0);
        if (dist > r) continue;
        float dd = max(dist, LAMP_CORE_M);
        float falloff = (LAMP_CORE_M * LAMP_CORE_M) / (dd * dd);
        float x = dist / r;
        float window = clamp(1.0 - x * x * x * x, 0.0, 1.0);
        float ndl = max(dot(nn, d / max(dist, 1e-4)), 0.0);
        sum += lamp.color.rgb * (lamp.color.w * falloff * window * window * ndl);
    }
    return sum;
}
)";
}

glm::vec3 lamp_light_reference(const LampBlock& block, const glm::vec3& rel_pos, const glm::vec3& normal) {
    constexpr float CORE = 1.6f;
    auto n = static_cast<uint32_t>(block.count.x);
    if (n == 0) return glm::vec3(0.0f);
    glm::vec3 nn = glm::normalize(normal);
    glm::vec3 sum(0.0f);
    for (uint32_t i = 0; i < n && i < LAMP_MAX; ++i) {
        const Lamp& lamp = block.items[i];
        glm::vec3 d = glm::vec3(lamp.pos) - rel_pos;
        float dist = glm::length(d);
        float r = std::max(lamp.pos.w, 1.0f);
        if (dist > r) continue;
        float dd = std::max(dist, CORE);
        // Inverse square, held at 1 inside 1.6 m; at 3.2 m it is 0.25.
        float falloff = (CORE * CORE) / (dd * dd);
        float x = dist / r;
        // Brings the light smoothly to zero at the radius, so the cut-off above leaves no edge. At
        // half the radius the squared window is still about 0.88.
        float window = std::clamp(1.0f - x * x * x * x, 0.0f, 1.0f);
        // The floor on dist avoids 0/0 when the point sits exactly on the lamp, which then adds
        // nothing.
        float ndl = std::max(glm::dot(nn, d / std::max(dist, 1e-4f)), 0.0f);
        sum += glm::vec3(lamp.color) * (lamp.color.w * falloff * window * window * ndl);
    }
    return sum;
}

}  // namespace vesk::lights
