/*
 * Holds the GLSL that shades the globe and joins it with the text it depends on. The vertex stage
 * shifts each position by focus_rel and passes it on as a viewer-relative position; the fragment
 * stage adds eye_world to recover a direction from the globe's centre, and looks up colour by that
 * direction. Albedo is built first, from the base map, window and noise layers. The slope noise
 * then bends the normal, which drives the sunlight, the shadow lookup, the lamps and the rim haze
 * before the final grade. Both stages read one uniform block, and preprocessor switches decide
 * which steps are compiled in.
 */
#include "globe/globe_shader.h"

#include "lights/lamp_chunk.h"

namespace vesk::globe {

// The view points at a string literal, so it stays valid for the whole run and needs no owner. The
// text does not compile alone: fs_main calls lamp_light, which has to be declared above it. Code
// that fills Globals must follow its std140 order exactly. Its members are all mat4 or vec4, so
// there is no padding: view_proj takes 64 bytes, the twelve vec4 after it 192, which puts
// sun_view_proj at 256, shadow_p at 320, terrain_view_proj at 336 and terrain_p at 400, 416 bytes
// in all. Inserting a member moves everything behind it.
std::string_view globe_surface_shader() {
    // Texture gradients come from the derivatives of dir, because uv.x jumps from 1 to 0 at the
    // atan seam and its own derivative would pick a very coarse mip there. The window's fract lets
    // it span that seam: uv.x 0.02 with win.x 0.95 gives 0.07. An octave fades out as its cell
    // nears pixel size: a 6.0 cell has full weight at px 1.5 and none at 4. Each anchor.w must be
    // a whole multiple of the cell, as 393216 / 96 = 4096 is, or the noise breaks where it wraps.
    // NBAKE_A_MAX and NBAKE_B_MAX undo pack_component's scaling, so they change together with it.
    return R"(// Globe surface: base colour, detail window, micro texture, world-fixed bump, sun with
// terminator, both shadow layers, night lamps, rim haze and a colour grade.
layout(std140, binding = 0) uniform Globals {
    mat4 view_proj;
    vec4 sun_dir;
    vec4 params;
    vec4 east;
    vec4 north;
    vec4 focus_rel;
    vec4 eye_world;
    vec4 win;
    vec4 win_p;
    vec4 emod_patch;
    vec4 emod_fine;
    vec4 nbake_a;
    vec4 nbake_b;
    mat4 sun_view_proj;
    vec4 shadow_p;
    mat4 terrain_view_proj;
    vec4 terrain_p;
} G;

layout(binding = 1) uniform sampler2D surf_tex;
layout(binding = 3) uniform sampler2D win_tex;
layout(binding = 5) uniform sampler2DArray micro_tex;
layout(binding = 6) uniform sampler2D noise_tex;
layout(binding = 8) uniform sampler3D normal_a_tex;
layout(binding = 9) uniform sampler3D normal_b_tex;
layout(binding = 10) uniform sampler2DArrayShadow shadow_tex;

// Optional blocks: a variant compiled for one state of the uniform block leaves out the blocks
// that state switches off (llvmpipe runs both sides of every branch). Every block keeps its own
// test, so the general shader (all on) and a variant shade alike.
#ifndef SW_NEAR_SHADOW
#define SW_NEAR_SHADOW 1
#define SW_NEAR_PCF 1
#define SW_FAR_SHADOW 1
#define SW_FAR_PCF 1
#define SW_WINDOW 1
#define SW_MICRO 1
#define SW_DETAIL 1
#define SW_BAKED 1
#define SW_NOBAKE 1
#define SW_OCTAVES 511
#define SW_MIDDLE 1
#define SW_FAR_LAYER 1
#define SW_GRAIN 1
#define SW_NEAR_LIGHT 1
#endif
#define SW_OCTAVE(k) ((SW_OCTAVES >> (k)) & 1)

const float WIN_SIZE = 2048.0;
const float BUMP_STRENGTH = 0.22;
const float NBAKE_A_MAX = 3.4;
const float NBAKE_B_MAX = 3.4;
const float NBAKE_AMP = 1.0;
const float NBAKE_TILE_A = 6.0;
const float NBAKE_TILE_B = 96.0;

#ifdef VESK_VERTEX
layout(location = 0) in vec3 pos;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;
layout(location = 0) out vec3 v_rel_pos;
layout(location = 1) out vec3 v_normal;
layout(location = 2) out vec2 v_uv;

void vs_main() {
    vec3 rel = pos + G.focus_rel.xyz;
    gl_Position = G.view_proj * vec4(rel, 1.0);
    v_rel_pos = rel;
    v_normal = normal;
    v_uv = uv;
}
#endif

#ifdef VESK_FRAGMENT
layout(location = 0) in vec3 v_rel_pos;
layout(location = 1) in vec3 v_normal;
layout(location = 2) in vec2 v_uv;
layout(location = 0) out vec4 out_colour;

// Hermite step that also runs downhill when e0 > e1.
float step_between(float e0, float e1, float x) {
    float t = clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

float hash13(vec3 p) {
    vec3 q = 17.0 * fract((p + 0.5) * 0.1031);
    return fract(q.x * q.y * q.z * (q.x + q.y + q.z));
}

vec3 wrapc(vec3 c, float period) {
    return vec3(c.x >= period ? c.x - period : c.x, c.y >= period ? c.y - period : c.y,
                c.z >= period ? c.z - period : c.z);
}

// Gradient of periodic value noise, in lattice units.
vec3 vnoise3g_p(vec3 p, float per) {
    vec3 i = floor(p);
    vec3 f = fract(p);
    vec3 u = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
    vec3 du = 30.0 * f * f * (f - 1.0) * (f - 1.0);
    float c000 = hash13(wrapc(i + vec3(0, 0, 0), per));
    float c100 = hash13(wrapc(i + vec3(1, 0, 0), per));
    float c010 = hash13(wrapc(i + vec3(0, 1, 0), per));
    float c110 = hash13(wrapc(i + vec3(1, 1, 0), per));
    float c001 = hash13(wrapc(i + vec3(0, 0, 1), per));
    float c101 = hash13(wrapc(i + vec3(1, 0, 1), per));
    float c011 = hash13(wrapc(i + vec3(0, 1, 1), per));
    float c111 = hash13(wrapc(i + vec3(1, 1, 1), per));
    float k1 = c100 - c000;
    float k2 = c010 - c000;
    float k3 = c001 - c000;
    float k4 = c000 - c100 - c010 + c110;
    float k5 = c000 - c100 - c001 + c101;
    float k6 = c000 - c010 - c001 + c011;
    float k7 = c111 - c011 - c101 - c110 + c100 + c010 + c001 - c000;
    return vec3(du.x * (k1 + k4 * u.y + k5 * u.z + k7 * u.y * u.z),
                du.y * (k2 + k4 * u.x + k6 * u.z + k7 * u.x * u.z),
                du.z * (k3 + k5 * u.x + k6 * u.y + k7 * u.x * u.y));
}

vec4 cubic_w(float v) {
    vec4 n = vec4(1.0, 2.0, 3.0, 4.0) - v;
    vec4 s = n * n * n;
    float x = s.x;
    float y = s.y - 4.0 * s.x;
    float z = s.z - 4.0 * s.y + 6.0 * s.x;
    float w = 6.0 - x - y - z;
    return vec4(x, y, z, w) / 6.0;
}

vec4 win_bicubic(vec2 uv) {
    vec2 coord = uv * WIN_SIZE - 0.5;
    vec2 f = fract(coord);
    vec2 base = coord - f;
    vec4 xc = cubic_w(f.x);
    vec4 yc = cubic_w(f.y);
    vec4 c = vec4(base.x - 0.5, base.x + 1.5, base.y - 0.5, base.y + 1.5);
    vec4 s = vec4(xc.x + xc.y, xc.z + xc.w, yc.x + yc.y, yc.z + yc.w);
    vec4 off = (c + vec4(xc.y, xc.w, yc.y, yc.w) / s) / WIN_SIZE;
    float sx = s.x / (s.x + s.y);
    float sy = s.z / (s.z + s.w);
    vec4 a = textureLod(win_tex, vec2(off.x, off.z), 0.0);
    vec4 b = textureLod(win_tex, vec2(off.y, off.z), 0.0);
    vec4 cc = textureLod(win_tex, vec2(off.x, off.w), 0.0);
    vec4 d = textureLod(win_tex, vec2(off.y, off.w), 0.0);
    return mix(mix(d, cc, sx), mix(b, a, sx), sy);
}

float octave_weight(float cell, float px) {
    return step_between(1.5, 4.0, cell / max(px, 1e-6));
}

vec3 procedural_octave(vec3 rel, vec4 anchor, float cell, float px) {
    float w = octave_weight(cell, px);
    if (w <= 0.004) return vec3(0.0);
    vec3 v = rel + anchor.xyz;
    vec3 vt = v - anchor.w * floor(v / anchor.w);
    return vnoise3g_p(vt / cell, anchor.w / cell) * w;
}

vec3 surf_slope3(vec3 rel, vec3 n, float px, vec4 e_fine, vec3 e_coarse) {
    vec3 g = vec3(0.0);
    if (G.params.z < 0.5) {
#if SW_BAKED
        g += (texture(normal_a_tex, (rel + G.nbake_a.xyz) / NBAKE_TILE_A).rgb - 0.5) * 2.0 * NBAKE_A_MAX * NBAKE_AMP;
        g += (texture(normal_b_tex, (rel + G.nbake_b.xyz) / NBAKE_TILE_B).rgb - 0.5) * 2.0 * NBAKE_B_MAX * NBAKE_AMP;
#if SW_OCTAVE(4)
        g += procedural_octave(rel, e_fine, 24.0, px);
#endif
#endif
    } else {
#if SW_NOBAKE
#if SW_OCTAVE(0)
        g += procedural_octave(rel, e_fine, 0.09375, px);
#endif
#if SW_OCTAVE(1)
        g += procedural_octave(rel, e_fine, 0.375, px);
#endif
#if SW_OCTAVE(2)
        g += procedural_octave(rel, e_fine, 1.5, px);
#endif
#if SW_OCTAVE(3)
        g += procedural_octave(rel, e_fine, 6.0, px);
#endif
#if SW_OCTAVE(4)
        g += procedural_octave(rel, e_fine, 24.0, px);
#endif
#endif
    }
    vec4 coarse = vec4(e_coarse, 393216.0);
#if SW_OCTAVE(5)
    g += procedural_octave(rel, coarse, 96.0, px);
#endif
#if SW_OCTAVE(6)
    g += procedural_octave(rel, coarse, 384.0, px);
#endif
#if SW_OCTAVE(7)
    g += procedural_octave(rel, coarse, 1536.0, px);
#endif
#if SW_OCTAVE(8)
    g += procedural_octave(rel, coarse, 6144.0, px);
#endif
    return g - n * dot(g, n);
}

float cascade_light(mat4 m, float layer, vec4 p, vec3 rel, vec3 normal, float ndl, bool pcf) {
    float strength = abs(p.x);
    if (strength <= 0.001) return 1.0;
    float grazing = 1.0 / max(ndl, 0.12);
    vec3 q = rel + normal * (p.w * (0.8 + 0.6 * grazing));
    vec4 s = m * vec4(q, 1.0);
    vec3 ndc = s.xyz / s.w;
    if (ndc.z < 0.0 || ndc.z > 1.0) return 1.0;
    vec2 uv = vec2(ndc.x * 0.5 + 0.5, 0.5 - ndc.y * 0.5);
    if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0) return 1.0;
    float bias = max(0.02, p.w * (1.0 + 3.0 * grazing));
    float d = ndc.z - bias * p.z;
    float lit = texture(shadow_tex, vec4(uv, layer, d));
    if (pcf && p.y > 0.0) {
        lit += texture(shadow_tex, vec4(uv + vec2(p.y, 0.0), layer, d));
        lit += texture(shadow_tex, vec4(uv - vec2(p.y, 0.0), layer, d));
        lit += texture(shadow_tex, vec4(uv + vec2(0.0, p.y), layer, d));
        lit += texture(shadow_tex, vec4(uv - vec2(0.0, p.y), layer, d));
        lit /= 5.0;
    }
    float e = max(abs(ndc.x), abs(ndc.y));
    float edge = 1.0 - step_between(0.76, 1.0, e);
    return mix(1.0, mix(1.0, lit, strength), edge);
}

float shadow_light(vec3 rel, vec3 normal, float ndl) {
    float lit_near = 1.0;
    float lit_far = 1.0;
#if SW_NEAR_SHADOW
    lit_near = cascade_light(G.sun_view_proj, 0.0, G.shadow_p, rel, normal, ndl, SW_NEAR_PCF != 0);
#endif
#if SW_FAR_SHADOW
    lit_far = cascade_light(G.terrain_view_proj, 1.0, G.terrain_p, rel, normal, ndl, SW_FAR_PCF != 0);
#endif
    return min(lit_near, lit_far);
}

void fs_main() {
    vec3 baseN = normalize(v_normal);
    vec3 L = normalize(G.sun_dir.xyz);
    vec3 V = normalize(-v_rel_pos);
    vec3 rel = v_rel_pos;

    vec3 dir = normalize(G.eye_world.xyz + v_rel_pos);
    vec2 uv = vec2(atan(dir.x, dir.z) * 0.15915494 + 0.5, acos(clamp(dir.y, -1.0, 1.0)) * 0.31830989);
    float r2 = max(dir.x * dir.x + dir.z * dir.z, 1e-8);
    float sy = sqrt(max(1.0 - dir.y * dir.y, 1e-8));
    vec3 du_ddir = vec3(dir.z, 0.0, -dir.x) / (r2 * 6.2831853);
    vec3 dv_ddir = vec3(0.0, -0.31830989 / sy, 0.0);
    vec3 dx_dir = dFdx(dir);
    vec3 dy_dir = dFdy(dir);
    vec2 gx = vec2(dot(du_ddir, dx_dir), dot(dv_ddir, dx_dir));
    vec2 gy = vec2(dot(du_ddir, dy_dir), dot(dv_ddir, dy_dir));
    vec3 albedo = textureGrad(surf_tex, uv, gx, gy).rgb;
    float mw = 0.0;

#if SW_WINDOW
    if (G.win_p.x > 0.001) {
        float du = fract(uv.x - G.win.x) * G.win.z;
        float dv = (uv.y - G.win.y) * G.win.w;
        if (du < 1.0 && dv > 0.0 && dv < 1.0) {
            vec2 wgx = gx * G.win.zw;
            vec2 wgy = gy * G.win.zw;
            vec4 det4 = textureGrad(win_tex, vec2(du, dv), wgx, wgy);
            vec3 det = det4.rgb;
            float texels = max(length(wgx), length(wgy)) * WIN_SIZE;
            float mag = 1.0 - step_between(0.25, 0.5, texels);
            if (mag > 0.01) det = mix(det, win_bicubic(vec2(du, dv)).rgb, mag);
            float w = step_between(0.0, 0.10, min(min(du, 1.0 - du), min(dv, 1.0 - dv))) * G.win_p.x;
#if SW_MICRO
            if (G.win_p.y > 0.001 && G.params.x > 0.001) {
                vec2 cuv = vec2(uv.x * 8338.0, uv.y * 4169.0);
                vec2 cell = floor(cuv);
                vec2 f = fract(cuv);
                vec2 muv = 1.0 - abs(2.0 * f - 1.0);
                float biome = clamp(round(det4.a * 2.0), 0.0, 2.0);
                float patch_i = floor(hash13(vec3(cell.x, cell.y, 7.0)) * 5.999);
                float layer = biome * 6.0 + patch_i;
                float r = textureGrad(micro_tex, vec3(muv, layer), gx * vec2(8338.0, 4169.0),
                                      gy * vec2(8338.0, 4169.0)).r - 0.5;
                mw = G.params.x * w * G.win_p.y;
                det = det * (1.0 + r * 0.9 * mw);
            }
#endif
            albedo = mix(albedo, det, w);
        }
    }
#endif

    float c = G.params.x;
    float px = G.params.y;
    vec3 N = baseN;
#if SW_DETAIL
    if (c > 0.001) {
        vec3 slope = surf_slope3(rel, baseN, px, G.east, vec3(G.sun_dir.w, G.focus_rel.w, G.eye_world.w));
        N = normalize(baseN - slope * (c * BUMP_STRENGTH * (1.0 - 0.65 * mw)));
        bool albedo_layers = G.win_p.w <= 0.5;
        float m;
#if SW_MIDDLE
        m = albedo_layers ? (1.0 - step_between(1.0, 5.0, px)) * c * (1.0 - mw) : 0.0;
        if (m > 0.003) {
            float slope_k = step_between(0.03, 0.30, 1.0 - dot(baseN, dir));
            albedo = mix(albedo * 1.06, albedo * vec3(0.62, 0.55, 0.55), slope_k * 0.75 * m);
            vec2 st = vec2(rel.x + 0.37 * rel.z + G.emod_patch.x, rel.y + 0.71 * rel.z + G.emod_patch.y) / G.emod_patch.z;
            vec4 t1 = texture(noise_tex, st);
            albedo = albedo * (1.0 + ((t1.g - 0.5) * 0.30 - t1.a * 0.26) * m);
        }
#endif
#if SW_FAR_LAYER
        m = albedo_layers ? step_between(0.4, 2.0, px) * c * (1.0 - mw) : 0.0;
        if (m > 0.003) {
            vec2 sg = vec2(rel.x + 0.37 * rel.z + G.north.x, rel.y + 0.71 * rel.z + G.north.y) / G.north.z;
            float g8 = texture(noise_tex, sg * 8.0).g;
            float g41 = texture(noise_tex, sg * 41.0).g;
            albedo = albedo * (1.0 + ((g8 - 0.5) * 0.22 + (g41 - 0.5) * 0.16) * m);
        }
#endif
#if SW_GRAIN
        m = albedo_layers ? (1.0 - step_between(0.10, 0.42, px)) * c * (1.0 - mw) : 0.0;
        if (m > 0.003) {
            vec3 vf = rel + G.emod_fine.xyz;
            vec2 sf = vec2(vf.x + 0.37 * vf.z, vf.y + 0.71 * vf.z) / 6.0;
            float r = texture(noise_tex, sf).r;
            albedo = albedo * (1.0 + (r - 0.5) * 0.22 * m);
        }
#endif
    }
#endif

    float ndl = dot(N, L);
    float day = clamp((ndl + 0.12) / 1.12, 0.0, 1.0);
    float diffuse = day * day * (3.0 - 2.0 * day);
    float k = (1.0 - step_between(1.0, 5.0, px)) * c;
#if SW_NEAR_LIGHT
    if (k > 0.003) diffuse = mix(diffuse, diffuse * diffuse * (1.9 - 0.9 * diffuse), 0.4 * k);
#endif

    float lit = shadow_light(v_rel_pos, N, max(ndl, 0.0));
    diffuse = diffuse * lit;
    if (G.shadow_p.x < 0.0) {
        out_colour = vec4(lit, lit, lit, 1.0);
        return;
    }

    vec3 col = albedo * (0.16 + 1.25 * diffuse);
    col = mix(albedo * 0.08, col, diffuse);
    col += albedo * lamp_light(v_rel_pos, N);

    float fres = pow(1.0 - max(dot(N, V), 0.0), 5.0);
    col += vec3(0.55, 0.32, 0.22) * fres * (0.20 + 0.80 * diffuse) * 0.35;

    float lum = dot(col, vec3(0.2126, 0.7152, 0.0722));
    col = mix(vec3(lum), col, 1.2);
    col = pow(max(col, vec3(0.0)), vec3(1.0 / 1.12));
    out_colour = vec4(col, 1.0);
}
#endif
)";
}

// The defaults hang on SW_NEAR_SHADOW alone: once `defines` sets that name, even to 0, none of the
// other switches gets a default, so a variant has to define the whole set. SW_OCTAVES is a bit
// mask with bit k for octave k; 511 keeps all nine, while 496 keeps bits 4 to 8, the cells of 24
// and larger. A switch may only be turned off when the uniforms disable that block as well. With
// SW_BAKED 0 and params.z below 0.5, for example, the baked slopes and the 24.0 octave vanish
// without an error.
std::string globe_shader_text(std::string_view defines) {
    // The order matters: macros act only on text below them, and lamp_light must be declared
    // before fs_main uses it. Nothing is inserted between the pieces, so `defines` has to end with
    // a newline, or the first line of the lamp chunk would become part of the last #define. The
    // result is a new string that owns its characters, so the caller's buffer for `defines` may go
    // away afterwards. The explicit std::string conversions are there because a string_view cannot
    // be joined with + directly.
    return std::string(defines) + std::string(lights::lamp_chunk()) + std::string(globe_surface_shader());
}

}  // namespace vesk::globe
