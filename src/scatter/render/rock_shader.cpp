/*
 * Supplies the GLSL source that draws the rock instances, with a vertex and a fragment stage
 * selected by defines, placed behind the lamp code it calls.
 */
#include "scatter/render/rock_shader.h"

#include "lights/lamp_chunk.h"

namespace vesk::scatter {
namespace {

// Attributes 3 to 5 follow the field order of RockDraw. Adding anchor minus eye gives eye-relative
// positions, so kept instances need only a new uniform as the camera moves. The reference axis
// switches near the poles because a cross product of parallel vectors is zero and cannot be
// normalized. Sunlight fades out at a sine of 0.15 below the horizon; a face turned to a high sun
// gets 0.30 + 0.90 + 0.16 = 1.36, and night leaves 0.30 plus the lamps.
constexpr const char* ROCK = R"(
// Rocks: one low-poly mesh instanced per rock, scaled, turned about the surface normal and
// tinted grey, lit by the sun and the night lamps.
layout(std140, binding = 0) uniform Unif {
    mat4 view_proj;
    vec4 sun_dir;
    vec4 params;  // xyz: anchor minus eye
} U;

#ifdef VESK_VERTEX
layout(location = 0) in vec3 pos;
layout(location = 1) in vec3 vnormal;
layout(location = 2) in vec3 vcolor;
layout(location = 3) in vec4 pos_scale;
layout(location = 4) in vec4 up_rot;
layout(location = 5) in vec4 tint;
layout(location = 0) out vec3 v_normal;
layout(location = 1) out vec3 v_up;
layout(location = 2) out vec3 v_color;
layout(location = 3) out vec3 v_rel;

void vs_main() {
    vec3 n = normalize(up_rot.xyz);
    vec3 reference = abs(n.y) > 0.92 ? vec3(1.0, 0.0, 0.0) : vec3(0.0, 1.0, 0.0);
    vec3 right = normalize(cross(reference, n));
    vec3 fwd = normalize(cross(right, n));
    float c = cos(up_rot.w), s = sin(up_rot.w);
    vec3 r2 = right * c + fwd * s;
    vec3 f2 = -right * s + fwd * c;
    vec3 local = r2 * pos.x + n * pos.y + f2 * pos.z;
    vec3 world_rel = pos_scale.xyz + U.params.xyz + local * pos_scale.w;
    gl_Position = U.view_proj * vec4(world_rel, 1.0);
    v_normal = r2 * vnormal.x + n * vnormal.y + f2 * vnormal.z;
    v_up = n;
    v_color = vcolor * tint.rgb;
    v_rel = world_rel;
}
#endif

#ifdef VESK_FRAGMENT
layout(location = 0) in vec3 v_normal;
layout(location = 1) in vec3 v_up;
layout(location = 2) in vec3 v_color;
layout(location = 3) in vec3 v_rel;
layout(location = 0) out vec4 out_colour;

void fs_main() {
    vec3 L = normalize(U.sun_dir.xyz);
    float day = clamp(dot(normalize(v_up), L) + 0.15, 0.0, 1.0);
    vec3 N = normalize(v_normal);
    float diffuse = max(dot(N, L), 0.0);
    float shade = 0.30 + 0.90 * diffuse * day + 0.16 * day;
    vec3 lamp = lamp_light(v_rel, N);
    out_colour = vec4(v_color * shade + v_color * lamp, 1.0);
}
#endif
)";

}  // namespace

// The chunk goes first because ROCK calls lamp_light without defining it, and GLSL needs a
// function declared before its use.
std::string rock_shader() { return std::string(lights::lamp_chunk()) + ROCK; }

}  // namespace vesk::scatter
