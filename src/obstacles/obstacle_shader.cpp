/*
 * Holds one GLSL source for both stages, with VESK_VERTEX or VESK_FRAGMENT selecting the part that
 * is compiled. Its locations and uniform block must match the vertex layouts and ObstacleUnif in
 * the renderer.
 */
#include "obstacles/obstacle_shader.h"

namespace vesk::obstacles {

// The vertex stage builds a basis around the normal, switching the reference axis to x once |n.y|
// exceeds 0.92, since a cross product of near-parallel vectors vanishes. Shade runs from 0.35 at
// night to 0.35 + 0.8 + 0.15 = 1.3 for a face turned to an overhead sun.
std::string_view obstacle_shader() {
    return R"(// Obstacle cylinders: the unit cylinder stood on the surface normal, scaled by the circle's
// radius, lit by the sun only.
layout(std140, binding = 0) uniform Unif {
    mat4 view_proj;
    vec4 sun_dir;
    vec4 params;
} U;

#ifdef VESK_VERTEX
layout(location = 0) in vec3 pos;
layout(location = 1) in vec3 vnormal;
layout(location = 2) in vec3 vcolor;
layout(location = 3) in vec4 pos_scale;
layout(location = 4) in vec4 up_in;
layout(location = 0) out vec3 v_normal;
layout(location = 1) out vec3 v_up;
layout(location = 2) out vec3 v_color;

void vs_main() {
    vec3 n = normalize(up_in.xyz);
    vec3 reference = abs(n.y) > 0.92 ? vec3(1.0, 0.0, 0.0) : vec3(0.0, 1.0, 0.0);
    vec3 right = normalize(cross(reference, n));
    vec3 fwd = normalize(cross(right, n));
    vec3 local = right * pos.x + n * pos.y + fwd * pos.z;
    vec3 world_rel = pos_scale.xyz + local * pos_scale.w;
    gl_Position = U.view_proj * vec4(world_rel, 1.0);
    v_normal = right * vnormal.x + n * vnormal.y + fwd * vnormal.z;
    v_up = n;
    v_color = vcolor;
}
#endif

#ifdef VESK_FRAGMENT
layout(location = 0) in vec3 v_normal;
layout(location = 1) in vec3 v_up;
layout(location = 2) in vec3 v_color;
layout(location = 0) out vec4 out_colour;

void fs_main() {
    vec3 L = normalize(U.sun_dir.xyz);
    float day = clamp(dot(normalize(v_up), L) + 0.15, 0.0, 1.0);
    float diffuse = max(dot(normalize(v_normal), L), 0.0);
    float shade = 0.35 + 0.8 * diffuse * day + 0.15 * day;
    out_colour = vec4(v_color * shade, 1.0);
}
#endif
)";
}

}  // namespace vesk::obstacles
