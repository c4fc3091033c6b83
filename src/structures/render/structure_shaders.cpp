/*
 * Holds the GLSL for buildings, pillars and rings and joins each program from the lamp chunk, the
 * common block and its own part. Both stages live in one string, and VESK_VERTEX or VESK_FRAGMENT
 * selects which is compiled. Each vertex stage builds the building's axes and adds a local offset
 * to pos_base, which is relative to the eye, so view_proj has to expect eye-relative positions.
 * The instance mode is passed on to the fragment stage, which decides there what to discard. Input
 * locations and the uniform block must match the renderer's vertex layouts and StructureUnif.
 */
#include "structures/render/structure_shaders.h"

#include "lights/lamp_chunk.h"

namespace vesk::structures {
namespace {

// The uniform block, the instance inputs and the building frame shared by all three shaders.
constexpr const char* COMMON = R"GLSL(
layout(std140, binding = 0) uniform Unif {
    mat4 view_proj;
    vec4 sun_dir;
    vec4 params;
} u;

#ifdef VESK_VERTEX
layout(location = 0) in vec3 pos;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec3 color;
layout(location = 7) in vec4 anim;
layout(location = 3) in vec4 pos_base;
layout(location = 4) in vec4 up_in;
layout(location = 5) in vec4 fwd_in;
layout(location = 6) in vec4 tint_in;
layout(location = 8) in vec4 extra;
layout(location = 9) in vec4 scale2;
layout(location = 10) in vec4 gate_a;
layout(location = 11) in vec4 gate_b;

// Up along the building's normal, forward along its heading about it.
void building_frame(out vec3 n, out vec3 f, out vec3 r) {
    n = normalize(up_in.xyz);
    f = fwd_in.xyz - n * dot(fwd_in.xyz, n);
    if (length(f) < 1e-4) {
        vec3 axis = abs(n.x) > 0.9 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
        f = axis - n * dot(axis, n);
    }
    f = normalize(f);
    r = normalize(cross(n, f));
}
#endif
)GLSL";

// The mesh's anim drives moving parts. anim.z picks the opening that lifts a vertex: 10 is the
// first loading port, 14 the first unloading port. anim.w of 1 spins at 3 radians per second, 2 at
// 0.38. anim.y is glow; above 1, only the excess counts, and only at night. anim.x is a build
// phase: above 1.5 the part shows only on a site up to progress 0.985, otherwise once progress +
// 0.015 reaches it. A 20 m kind at progress 0.5 is cut above 10.05 m, measured before any gate
// lift.
constexpr const char* BUILDING = R"GLSL(
// Draws buildings camera-relative in metres, +Y along the surface normal and the heading about
// it; they grow bottom-up during construction behind a neon build front, luminous parts glow,
// and the placement ghost is a translucent red or green copy.

#ifdef VESK_VERTEX
out vec3 v_normal;
out vec3 v_up;
out vec3 v_color;
out vec4 v_info;
out vec4 v_tint;
out float v_powered;
out float v_phase;
out vec3 v_rel;

float gate_lift(float m) {
    if (m > 16.5) return gate_b.w * 3.15;
    if (m > 15.5) return gate_b.z * 3.15;
    if (m > 14.5) return gate_b.y * 3.15;
    if (m > 13.5) return gate_b.x * 3.15;
    if (m > 12.5) return gate_a.w * 3.15;
    if (m > 11.5) return gate_a.z * 3.15;
    if (m > 10.5) return gate_a.y * 3.15;
    if (m > 9.5) return gate_a.x * 3.15;
    if (m > 2.5) return scale2.y * 3.15;
    if (m > 1.5) return extra.z * 3.15;
    if (m > 0.5) return extra.z * 5.4;
    return 0.0;
}

void vs_main() {
    vec3 n, f, r;
    building_frame(n, f, r);
    vec3 p = pos;
    vec3 nm = normal;
    p.y += gate_lift(anim.z);
    if (anim.w > 0.5) {
        float a = u.params.x * (anim.w > 1.5 ? 0.38 : 3.0);
        float c = cos(a), s = sin(a);
        p = vec3(p.x * c - p.z * s, p.y, p.x * s + p.z * c);
        nm = vec3(nm.x * c - nm.z * s, nm.y, nm.x * s + nm.z * c);
    }
    float hs = scale2.x, vs = extra.y;
    vec3 local = r * (p.x * hs) + n * (p.y * vs) + f * (p.z * hs);
    vec3 world = pos_base.xyz + local;
    gl_Position = u.view_proj * vec4(world, 1.0);
    v_normal = r * nm.x + n * nm.y + f * nm.z;
    v_up = n;
    v_color = color;
    v_info = vec4(pos.y * vs, pos_base.w, up_in.w, fwd_in.w);
    v_tint = vec4(tint_in.rgb, anim.y);
    v_powered = extra.w;
    v_phase = max(anim.x, 0.0);
    v_rel = world;
}
#endif

#ifdef VESK_FRAGMENT
in vec3 v_normal;
in vec3 v_up;
in vec3 v_color;
in vec4 v_info;
in vec4 v_tint;
in float v_powered;
in float v_phase;
in vec3 v_rel;
layout(location = 0) out vec4 out_color;

void fs_main() {
    float local_h = v_info.x;
    float progress = v_info.z;
    float mode = v_info.w;
    float built = progress * v_info.y;
    float t = u.params.x;
    float pulse = 0.6 + 0.4 * sin(3.0 * t);
    bool building_site = abs(mode - 1.0) < 0.5;
    if (v_phase > 1.5) {
        if (!(building_site && progress <= 0.985)) discard;
    } else if (building_site) {
        if (local_h > built + 0.05) discard;
        if (progress + 0.015 < v_phase) discard;
    }
    vec3 L = normalize(u.sun_dir.xyz);
    float up_l = dot(normalize(v_up), L);
    float day = clamp(up_l + 0.15, 0.0, 1.0);
    float diffuse = max(dot(normalize(v_normal), L), 0.0);
    vec3 col = v_color * (0.34 + 0.8 * diffuse * day + 0.16 * day);
    float night = 1.0 - smoothstep(-0.05, 0.15, up_l);
    float tag = v_tint.w;
    float strength = tag > 1.0 ? tag - 1.0 : tag;
    float gate = tag > 1.0 ? night : 1.0;
    col += v_color * strength * gate * (0.5 + 0.7 * pulse) * (1.0 + 3.0 * night);
    col += vec3(1.0, 0.82, 0.55) * strength * gate * night * 0.35 * pulse;
    if (building_site) {
        float d = abs(local_h - built);
        if (d < 0.4) col = mix(col, vec3(0.3, 0.9, 1.0), 0.9 * (1.0 - d / 0.4));
        if (v_phase > 0.0) {
            float born = 1.0 - smoothstep(v_phase, v_phase + 0.055, progress);
            col = mix(col, vec3(0.28, 0.88, 1.0), 0.72 * born);
        }
    }
    if (mode > 1.5) {
        out_color = vec4(mix(col * 0.4, v_tint.rgb, 0.8) + v_tint.rgb * 0.25 * pulse, 0.42);
        return;
    }
    if (mode < 0.5 && v_powered < 0.5) {
        out_color = vec4(col * 0.34 + vec3(0.9, 0.12, 0.10) * (0.35 + 0.35 * pulse), 1.0);
        return;
    }
    out_color = vec4(col + v_color * lamp_light(v_rel, normalize(v_normal)), 1.0);
}
#endif
)GLSL";

// The footprint radius scales the mesh sideways and scale2.z scales it along the building's up, so
// the kind's own scales play no part. With a depth of 4.5, a vertex at y = -1 ends 4.5 m below the
// base. Ghosts go through the vertex stage like other records because the draw covers them all;
// modes 2 and 3 are then discarded per fragment. Brightness runs from 0.35 on faces turned from
// the sun to 1.0 on those facing it, without lamp light.
constexpr const char* PILLARS = R"GLSL(
// Foundation pillars under the corners of a building on a slope; ghosts have none.

#ifdef VESK_VERTEX
out vec3 v_normal;
out vec3 v_color;
out float v_mode;

void vs_main() {
    vec3 n, f, r;
    building_frame(n, f, r);
    float radius = tint_in.w;
    float depth = scale2.z;
    vec3 local = r * (pos.x * radius) + n * (pos.y * depth) + f * (pos.z * radius);
    gl_Position = u.view_proj * vec4(pos_base.xyz + local, 1.0);
    v_normal = normalize(r * normal.x + n * normal.y + f * normal.z);
    v_color = color;
    v_mode = fwd_in.w;
}
#endif

#ifdef VESK_FRAGMENT
in vec3 v_normal;
in vec3 v_color;
in float v_mode;
layout(location = 0) out vec4 out_color;

void fs_main() {
    if (v_mode > 1.5) discard;
    out_color = vec4(v_color * (0.35 + 0.65 * max(dot(v_normal, normalize(u.sun_dir.xyz)), 0.0)), 1.0);
}
#endif
)GLSL";

// anim.x serves as the position round the ring and is compared with growth: at 0.25 only the first
// quarter survives, and the MIN_GROWTH floor leaves a new site a 2% arc. The distance to the spark
// wraps at the seam: with the head at 0.95, a fragment at 0.05 is 0.1 away, not 0.9. extra.x is at
// least 0.5, so the ring floats at least 1.1 m above the base along the up vector. Records in any
// mode but construction are discarded.
constexpr const char* RING = R"GLSL(
// The neon progress ring around a construction site, filled from the heading as it advances,
// with a spark running round it every two seconds.

#ifdef VESK_VERTEX
out float v_frac;
out float v_progress;
out float v_mode;

void vs_main() {
    vec3 n, f, r;
    building_frame(n, f, r);
    float radius = tint_in.w * 1.02;
    float lift = 0.6 + extra.x;
    vec3 local = r * (pos.x * radius) + n * lift + f * (pos.z * radius);
    gl_Position = u.view_proj * vec4(pos_base.xyz + local, 1.0);
    v_frac = anim.x;
    v_progress = up_in.w;
    v_mode = fwd_in.w;
}
#endif

#ifdef VESK_FRAGMENT
in float v_frac;
in float v_progress;
in float v_mode;
layout(location = 0) out vec4 out_color;

void fs_main() {
    if (abs(v_mode - 1.0) > 0.5) discard;
    if (v_frac > v_progress) discard;
    float head = fract(0.5 * u.params.x);
    float d = abs(v_frac - head);
    d = min(d, 1.0 - d);
    float spark = exp(-26.0 * d);
    float front = exp(-30.0 * abs(v_frac - v_progress));
    vec3 col = vec3(0.22, 0.85, 1.0) * (0.7 + spark + 1.3 * front);
    out_color = vec4(col, clamp(0.5 + spark + front, 0.0, 1.0));
}
#endif
)GLSL";

}  // namespace

// The order matters, since GLSL needs a declaration before its use: BUILDING calls lamp_light,
// which COMMON does not define, and relies on COMMON for the uniform block, the inputs and
// building_frame.
std::string structure_shader() { return std::string(lights::lamp_chunk()) + COMMON + BUILDING; }
// PILLARS does not call lamp_light, but it still needs COMMON ahead of it for building_frame and
// the sun direction.
std::string pillars_shader() { return std::string(lights::lamp_chunk()) + COMMON + PILLARS; }
std::string ring_shader() { return std::string(lights::lamp_chunk()) + COMMON + RING; }

}  // namespace vesk::structures
