/*
 * Holds the GLSL for both stages of the unit pipelines and joins it to the lamp code. The vertex
 * stage sorts vertices by their anim attribute: a negative anim.x marks the body, arms and cargo,
 * while 0 to 3 picks a leg. It poses each part in the unit's own frame, then scales and turns it
 * into place relative to the eye. The fragment stage lights the result and adds glow, highlight
 * and lamp light. Nothing is carried between frames, as the pose follows from the instance record
 * and the shader time alone.
 */
#include "units/render/unit_shader.h"

#include "lights/lamp_chunk.h"

namespace vesk::units {
namespace {

constexpr const char* UNIT_SHADER_UNIT = R"GLSL(
// Walking units: the hull sways and bobs with the gait, each leg is a two-bone chain solved
// toward its foot's ground contact, arms swing while walking and work while building, and the
// cargo variant that matches the instance's code is the one left with area.
layout(std140, binding = 0) uniform Unif {
    mat4 view_proj;
    vec4 sun_dir;
    vec4 params;
} u;

const float TAU = 6.2831853;
const float DUTY = 0.6;
const float LEG_THIGH_LENGTH = 0.30;
const float LEG_SHIN_LENGTH = 0.34;
const float ROLL_AMP = 0.035;
const float PITCH_AMP = 0.026;

#ifdef VESK_VERTEX
layout(location = 0) in vec3 pos;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec3 color;
layout(location = 7) in vec4 anim;
layout(location = 3) in vec4 pos_scale;
layout(location = 4) in vec4 up_in;
layout(location = 5) in vec4 fwd_in;
layout(location = 6) in vec4 team;
layout(location = 8) in vec4 contact_in;
layout(location = 9) in vec4 cargo_in;
out vec3 v_normal;
out vec3 v_up;
out vec3 v_color;
out float v_selected;
out float v_emissive;
out vec3 v_view;
out vec3 v_rel;

vec3 rot_x(vec3 p, float a) {
    float c = cos(a), s = sin(a);
    return vec3(p.x, p.y * c - p.z * s, p.y * s + p.z * c);
}
vec3 rot_z(vec3 p, float a) {
    float c = cos(a), s = sin(a);
    return vec3(p.x * c - p.y * s, p.x * s + p.y * c, p.z);
}
vec3 body_rot(vec3 p, float roll, float pitch) { return rot_x(rot_z(p, roll), pitch); }

vec2 gait_wave(float phase) {
    float w = fract(phase / TAU);
    if (w < DUTY) {
        float t = smoothstep(0.0, 1.0, w / DUTY);
        return vec2(1.0 - 2.0 * t, 0.0);
    }
    float t = smoothstep(0.0, 1.0, (w - DUTY) / (1.0 - DUTY));
    float lift = sin(3.14159265 * t);
    return vec2(-1.0 + 2.0 * t, lift * lift);
}

void vs_main() {
    vec3 p = pos;
    vec3 nrm = normal;
    float walk = clamp(fwd_in.w, 0.0, 1.0);
    float build = max(0.0, -fwd_in.w);
    if (anim.y > 9.5 && anim.y < 19.5 && abs((anim.y - 10.0) - cargo_in.x) > 0.5) p = vec3(0.0);
    if (anim.y > 19.5) {
        float sx = anim.y > 20.5 ? 1.0 : -1.0;
        vec3 pivot = vec3(0.115 * sx, 0.795, 0.285);
        float phase = (build > 0.5 ? up_in.w * TAU + u.params.x * 6.0 : up_in.w * TAU + u.params.x * u.params.y * walk) +
                      (sx > 0.0 ? 3.14159265 : 0.0);
        float swing = sin(phase) * 0.16 * walk + sin(3.2 * phase) * 0.95 * build - (cargo_in.x > 0.5 ? 0.22 : 0.0);
        p = rot_x(p - pivot, swing) + pivot;
        nrm = rot_x(nrm, swing);
        float sway = (sin(0.5 * phase) * 0.10 * walk + sin(2.1 * phase) * 0.45 * build) * sx;
        p = rot_z(p - pivot, sway) + pivot;
        nrm = rot_z(nrm, sway);
        if (anim.z > 0.82) {
            vec3 grip_pivot = pivot + vec3(0.0, 0.017, -0.030);
            float grip = sin(3.2 * phase + 2.1) * 0.55 * build + sin(phase) * 0.10 * walk;
            p = rot_x(p - grip_pivot, grip) + grip_pivot;
            nrm = rot_x(nrm, grip);
        }
        if (build > 0.0 && anim.z > 0.45) {
            vec3 elbow = pivot + vec3(0.0, 0.047, -0.250);
            float bend = sin(3.2 * phase + 1.05) * 0.6 * build * ((anim.z - 0.45) / 0.55);
            p = rot_x(p - elbow, bend) + elbow;
            nrm = rot_x(nrm, bend);
        }
    }
    vec3 n = normalize(up_in.xyz);
    vec3 f = fwd_in.xyz - n * dot(fwd_in.xyz, n);
    if (length(f) < 0.0001) {
        vec3 reference = abs(n.y) > 0.92 ? vec3(1.0, 0.0, 0.0) : vec3(0.0, 1.0, 0.0);
        f = normalize(cross(reference, n));
    } else {
        f = normalize(f);
    }
    vec3 right = normalize(cross(f, n));

    vec4 ground = contact_in / max(pos_scale.w, 0.001);
    float gmax = max(max(ground.x, ground.y), max(ground.z, ground.w));
    float gmin = min(min(ground.x, ground.y), min(ground.z, ground.w));
    float range = gmax - gmin;
    float average = (ground.x + ground.y + ground.z + ground.w) * 0.25;
    float left = (ground.x + ground.w) * 0.5, right_side = (ground.y + ground.z) * 0.5;
    float front = (ground.x + ground.z) * 0.5, rear = (ground.y + ground.w) * 0.5;
    float slope_x = (right_side - left) / 0.72;
    float slope_z = (front - rear) / 0.68;
    float residual = clamp((range - 0.22) / max(range, 0.001), 0.0, 1.0);
    float roll = clamp(atan(slope_x * residual), -0.45, 0.45);
    float pitch = clamp(-atan(slope_z * residual), -0.45, 0.45);
    float lift_body = average + max(range - 0.22, 0.0) * 0.16;
    vec3 hip_height = vec3(0.0, 0.62, 0.0);

    vec3 local;
    vec3 local_n;
    float emissive = 0.0;
    if (anim.x < 0.0) {
        local = body_rot(p - hip_height, roll, pitch) + hip_height + vec3(0.0, lift_body, 0.0);
        local_n = body_rot(nrm, roll, pitch);
        emissive = anim.y > 9.5 ? 0.0 : anim.y;
        float g = up_in.w + u.params.x * u.params.y * walk;
        float bob = sin(2.0 * g) * 0.018 * walk + sin(1.7 * u.params.x + up_in.w) * 0.007;
        float broll = sin(g) * ROLL_AMP * walk;
        float bpitch = cos(2.0 * g) * PITCH_AMP * walk;
        vec3 centre = vec3(0.0, 0.62 + lift_body, 0.0);
        local = body_rot(local - centre, broll, bpitch) + centre + vec3(0.0, bob, 0.0);
        local_n = body_rot(local_n, broll, bpitch);
    } else {
        int l = int(anim.x + 0.5);
        vec3 attach_pts[4] = vec3[4](vec3(-0.235, 0.60, 0.33), vec3(0.235, 0.60, -0.33), vec3(0.235, 0.60, 0.33),
                                     vec3(-0.235, 0.60, -0.33));
        float sides[4] = float[4](-1.0, 1.0, 1.0, -1.0);
        float offsets[4] = float[4](0.0, 0.0, 0.5, 0.5);
        float gh[4] = float[4](ground.x, ground.y, ground.z, ground.w);
        vec3 attach = attach_pts[l];
        float side = sides[l];
        vec2 wave = gait_wave(up_in.w + offsets[l] * TAU + u.params.x * u.params.y * walk);
        float travel = wave.x * walk;
        float lift = wave.y * walk;
        vec3 ankle = vec3(attach.x + side * 0.125, gh[l] + 0.030 + lift * 0.12, attach.z + travel * 0.14);
        vec3 p0 = body_rot(attach - hip_height, roll, pitch) + hip_height + vec3(0.0, lift_body, 0.0);
        vec3 to_ankle = ankle - p0;
        float dist = length(to_ankle);
        vec3 axis = dist <= 0.001 ? vec3(0.0, -1.0, 0.0) : to_ankle / dist;
        float d = clamp(dist, abs(LEG_THIGH_LENGTH - LEG_SHIN_LENGTH) + 0.015, LEG_THIGH_LENGTH + LEG_SHIN_LENGTH - 0.008);
        ankle = p0 + axis * d;
        float along = (LEG_THIGH_LENGTH * LEG_THIGH_LENGTH - LEG_SHIN_LENGTH * LEG_SHIN_LENGTH + d * d) / (2.0 * d);
        float knee_off = sqrt(max(LEG_THIGH_LENGTH * LEG_THIGH_LENGTH - along * along, 0.002));
        vec3 pole = normalize(vec3(side * 0.26, 0.05, -1.0));
        vec3 bend = pole - axis * dot(pole, axis);
        bend = bend / max(length(bend), 0.001);
        vec3 p1 = p0 + axis * along + bend * knee_off;
        vec3 thigh = normalize(p1 - p0);
        vec3 shin_v = ankle - p1;
        vec3 shin = shin_v / max(length(shin_v), 0.02);
        if (anim.y < 1.5) {
            vec3 base = anim.y < 0.5 ? p0 : p1;
            vec3 dir = anim.y < 0.5 ? thigh : shin;
            float len = anim.y < 0.5 ? length(p1 - p0) : length(shin_v);
            float radius = anim.y < 0.5 ? 0.052 : 0.038;
            vec3 reference = abs(dir.y) > 0.9 ? vec3(1.0, 0.0, 0.0) : vec3(0.0, 1.0, 0.0);
            vec3 bu = normalize(cross(reference, dir));
            vec3 bv = cross(dir, bu);
            if (pos.z < -0.5) {
                local = base + dir * (anim.z * len) + bu * pos.y + bv * pos.x;
                local_n = bv * sign(pos.x);
            } else {
                vec3 centre = base + dir * (anim.z * len) + bu * pos.x + bv * pos.y;
                vec3 radial = bu * cos(anim.w) + bv * sin(anim.w);
                local = centre + radial * radius * max(pos.z, 0.05);
                local_n = radial;
            }
        } else if (anim.y < 2.5) {
            vec3 up_f = normalize(vec3(-clamp(slope_x, -1.2, 1.2), 1.0, -clamp(slope_z, -1.2, 1.2)));
            vec3 fwd_f = normalize(vec3(0.0, 0.0, 1.0) - up_f * up_f.z);
            vec3 right_f = normalize(cross(fwd_f, up_f));
            local = ankle + right_f * pos.x + up_f * pos.y + fwd_f * pos.z;
            local_n = right_f * normal.x + up_f * normal.y + fwd_f * normal.z;
        } else {
            vec3 centre = anim.y < 3.5 ? p0 : (anim.y < 4.5 ? p1 : ankle);
            float radius = anim.y < 3.5 ? 0.080 : (anim.y < 4.5 ? 0.088 : 0.064);
            local = centre + pos * radius;
            local_n = normalize(normal);
        }
    }
    vec3 world = pos_scale.xyz + (right * local.x + n * local.y + f * local.z) * pos_scale.w;
    gl_Position = u.view_proj * vec4(world, 1.0);
    v_normal = right * local_n.x + n * local_n.y + f * local_n.z;
    v_up = n;
    v_color = color * (0.75 + 0.25 * team.xyz);
    v_selected = team.w;
    v_emissive = emissive;
    v_view = normalize(-world);
    v_rel = world;
}
#endif

#ifdef VESK_FRAGMENT
in vec3 v_normal;
in vec3 v_up;
in vec3 v_color;
in float v_selected;
in float v_emissive;
in vec3 v_view;
in vec3 v_rel;
layout(location = 0) out vec4 out_color;

void fs_main() {
    vec3 c = v_color;
    vec3 L = normalize(u.sun_dir.xyz);
    float up_l = dot(normalize(v_up), L);
    float day = clamp(up_l + 0.15, 0.0, 1.0);
    vec3 N = normalize(v_normal);
    vec3 V = normalize(v_view);
    vec3 H = normalize(L + V);
    vec3 a = c * (0.3 + 0.85 * max(dot(N, L), 0.0) * day + 0.2 * day);
    a += vec3(0.24, 0.30, 0.31) * pow(max(dot(N, H), 0.0), 8.0) * day;
    a += c * pow(1.0 - max(dot(N, V), 0.0), 3.0) * (0.10 + 0.08 * day);
    float pulse = 0.6 + 0.4 * sin(3.0 * u.params.x);
    float night = 1.0 - smoothstep(-0.05, 0.15, up_l);
    a += c * v_emissive * (0.5 + 0.7 * pulse) * (1.0 + 3.0 * night);
    if (v_selected > 1.5) {
        a = a * 1.15 + vec3(0.95, 0.12, 0.10) * 0.6;
    } else if (v_selected > 0.5) {
        a = a * 1.4 + vec3(0.1, 0.8, 0.2) * 0.5;
    }
    a += c * lamp_light(v_rel, N);
    out_color = vec4(a, 1.0);
}
#endif
)GLSL";

}  // namespace

// The lamp chunk has to come first because fs_main calls lamp_light, and GLSL wants a function
// declared before its use. One text serves both stages, with VESK_VERTEX and VESK_FRAGMENT
// selecting the part to compile. Its interface is matched by hand elsewhere: the std140 block is a
// mat4 and two vec4, 64 + 16 + 16 = 96 bytes like UnitUnif, and the input locations repeat those
// in the renderer's vertex layouts. Each call builds a new string that the caller owns.
std::string unit_shader() { return std::string(lights::lamp_chunk()) + UNIT_SHADER_UNIT; }

}  // namespace vesk::units
