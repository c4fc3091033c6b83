/*
 * Supplies the GLSL for the dust billboards, both stages in one string, with a VESK_VERTEX or
 * VESK_FRAGMENT define picking the stage. The vertex stage spreads an instance's centre along the
 * uniform block's two axes; the fragment stage turns the kind into a tone and fades it towards the
 * rim. The block must match DustUnif, and the two inputs DustInstance.
 */
#include "dust/dust_shader.h"

namespace vesk::dust {

// The view points at a string literal, so it stays valid for the whole run. A draw must use
// vertices 0 to 5, which index the corners. Alpha falls from full at r = 0.25 to zero at r = 1: r
// = 0.625 gives t = 0.5 and half the alpha.
std::string_view dust_shader() {
    return R"(// Engine dust, flame, smoke and vapour: soft round camera-facing billboards, premultiplied.
layout(std140, binding = 0) uniform Unif {
    mat4 view_proj;
    vec4 right;
    vec4 up;
} U;

#ifdef VESK_VERTEX
layout(location = 0) in vec4 pos_size;
layout(location = 1) in vec4 misc;
layout(location = 0) out vec2 uv;
layout(location = 1) out float alpha;
layout(location = 2) out float phase;
layout(location = 3) out float temp;

void vs_main() {
    vec2 corners[6] = vec2[6](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(1.0, 1.0), vec2(-1.0, -1.0), vec2(1.0, 1.0),
                              vec2(-1.0, 1.0));
    vec2 c = corners[gl_VertexID];
    vec3 world = pos_size.xyz + (U.right.xyz * c.x + U.up.xyz * c.y) * pos_size.w;
    gl_Position = U.view_proj * vec4(world, 1.0);
    uv = c;
    alpha = misc.x;
    phase = misc.y;
    temp = misc.z;
}
#endif

#ifdef VESK_FRAGMENT
layout(location = 0) in vec2 uv;
layout(location = 1) in float alpha;
layout(location = 2) in float phase;
layout(location = 3) in float temp;
layout(location = 0) out vec4 out_colour;

// Hermite step that also runs downhill when e0 > e1 (GLSL leaves that case undefined).
float step_between(float e0, float e1, float x) {
    float t = clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

void fs_main() {
    float r = length(uv);
    float a = alpha * step_between(1.0, 0.25, r);
    vec3 dust = mix(vec3(0.66, 0.42, 0.26), vec3(0.78, 0.53, 0.34), phase);
    float core = step_between(0.7, 0.0, r);
    vec3 flame = mix(vec3(0.95, 0.32, 0.08), vec3(1.0, 0.86, 0.52), core * clamp(1.4 * alpha, 0.0, 1.0));
    vec3 smoke = mix(vec3(0.06, 0.055, 0.05), vec3(0.26, 0.24, 0.22), phase);
    vec3 vapour = mix(vec3(0.72, 0.78, 0.82), vec3(0.94, 0.96, 0.98), phase);
    vec3 tone = mix(dust, flame, clamp(temp, 0.0, 1.0));
    if (temp < -1.5) tone = vapour;
    else if (temp < -0.5) tone = smoke;
    float boost = 1.0 + max(temp, 0.0) * core * 0.45;
    out_colour = vec4(tone * a * boost, a);
}
#endif
)";
}

}  // namespace vesk::dust
