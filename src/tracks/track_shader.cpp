/*
 * Supplies the GLSL that draws each footprint as a six-vertex quad. The vertex stage picks a
 * corner by gl_VertexID, lays it in the plane across the print's normal and derives the fade from
 * the birth time in pos.w; the fragment stage cuts the rounded, banded shape.
 */
#include "tracks/track_shader.h"

namespace vesk::tracks {

// The text defines vs_main and fs_main and has no version line, so the code that compiles it must
// add those parts and define VESK_VERTEX or VESK_FRAGMENT. With a life of 6000 s, a print fades
// between 4500 s and 6000 s.
std::string_view track_shader() {
    return R"(// Footprints: dark rounded rectangles with tread bands, turned along the step's heading,
// fading out over the last quarter of their life.
layout(std140, binding = 0) uniform Unif {
    mat4 view_proj;
    vec4 params;  // x: seconds since start, y: print life
} U;

const float FOOT_W = 0.16;
const float FOOT_L = 0.30;

#ifdef VESK_VERTEX
layout(location = 0) in vec4 pos;
layout(location = 1) in vec4 axis;
layout(location = 2) in vec4 up;
layout(location = 0) out vec2 uv;
layout(location = 1) out float alpha;

void vs_main() {
    float xs[6] = float[6](-1.0, 1.0, -1.0, -1.0, 1.0, 1.0);
    float zs[6] = float[6](-1.0, -1.0, 1.0, 1.0, -1.0, 1.0);
    float x = xs[gl_VertexID];
    float z = zs[gl_VertexID];
    vec3 n = normalize(up.xyz);
    vec3 f = normalize(axis.xyz - n * dot(axis.xyz, n));
    vec3 r = normalize(cross(n, f));
    vec3 world = pos.xyz + r * (x * FOOT_W) + f * (z * FOOT_L);
    gl_Position = U.view_proj * vec4(world, 1.0);
    uv = vec2(x, z);
    float age = (U.params.x - pos.w) / max(U.params.y, 1.0);
    alpha = 1.0 - smoothstep(0.75, 1.0, clamp(age, 0.0, 1.0));
}
#endif

#ifdef VESK_FRAGMENT
layout(location = 0) in vec2 uv;
layout(location = 1) in float alpha;
layout(location = 0) out vec4 out_colour;

void fs_main() {
    vec2 q = abs(uv) - vec2(0.46, 0.72);
    float d = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0);
    float boot = 1.0 - smoothstep(0.05, 0.24, d);
    if (boot <= 0.003 || alpha <= 0.003) discard;
    float tread = 0.78 + 0.22 * step(0.30, abs(fract(1.8 * uv.y + 0.5) - 0.5));
    out_colour = vec4(0.05, 0.03, 0.02, alpha * boot * 0.30 * tread);
}
#endif
)";
}

}  // namespace vesk::tracks
