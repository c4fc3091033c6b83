/*
 * Holds the GLSL of both deposit stages in one string, split by VESK_VERTEX and VESK_FRAGMENT. The
 * vertex stage passes the camera-relative position on, so its negation is the direction to the
 * eye.
 */
#include "deposits_render/deposit_shader.h"

namespace vesk::deposits_render {

std::string_view deposit_shader() {
    return R"(// Deposit patches: a glossy patch in the kind's colour with a soft edge, and near the camera a
// stock ring whose arc shows the remaining share, bright at its front and slowly pulsing.
layout(std140, binding = 0) uniform Unif {
    mat4 view_proj;
    vec4 sun_dir;
    vec4 params;  // x: seconds since start
} U;

#ifdef VESK_VERTEX
layout(location = 0) in vec4 pos_kind;
layout(location = 1) in vec4 normal_frac;
layout(location = 2) in vec4 color_left;
layout(location = 0) out vec3 v_rel;
layout(location = 1) out vec3 v_normal;
layout(location = 2) out vec3 v_misc;
layout(location = 3) out vec3 v_color;

void vs_main() {
    gl_Position = U.view_proj * vec4(pos_kind.xyz, 1.0);
    v_rel = pos_kind.xyz;
    v_normal = normal_frac.xyz;
    v_misc = vec3(pos_kind.w, normal_frac.w, color_left.w);
    v_color = color_left.rgb;
}
#endif

#ifdef VESK_FRAGMENT
layout(location = 0) in vec3 v_rel;
layout(location = 1) in vec3 v_normal;
layout(location = 2) in vec3 v_misc;
layout(location = 3) in vec3 v_color;
layout(location = 0) out vec4 out_colour;

void fs_main() {
    vec3 n = normalize(v_normal);
    vec3 s = normalize(U.sun_dir.xyz);
    vec3 v = normalize(-v_rel);
    vec3 h = normalize(s + v);
    float ndh = max(dot(n, h), 0.0);
    float spec = pow(ndh, 14.0) * 0.30 + pow(ndh, 60.0) * 0.35;
    vec3 spec_colour = mix(vec3(1.0), v_color, 0.45);
    float diffuse = 0.55 + 0.45 * max(dot(n, s), 0.0);
    if (v_misc.x < 0.5) {
        vec3 c = v_color * diffuse + spec_colour * spec * 0.35;
        out_colour = vec4(c, 0.90 * (1.0 - smoothstep(0.86, 1.0, v_misc.y)));
        return;
    }
    if (v_misc.y > v_misc.z) discard;
    float front = exp(-abs(v_misc.y - v_misc.z) * 40.0);
    float pulse = 0.85 + 0.15 * sin(2.0 * U.params.x);
    vec3 c = v_color * (1.05 * pulse + 0.9 * front) + spec_colour * spec * 0.4;
    out_colour = vec4(c, 0.92);
}
#endif
)";
}

}  // namespace vesk::deposits_render
