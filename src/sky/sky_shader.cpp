/*
 * Supplies the GLSL for both stages of the sky pass, selected by VESK_VERTEX and VESK_FRAGMENT.
 * The fragment stage rebuilds the view ray and composes the colour from back to front: dark space,
 * band, stars, haze, sun, moons. That order matters, because the haze and the first moon are mixed
 * over what is already there and so hide it, while the sun and the second moon only add light. The
 * uniform block has to match SkyBlock member for member.
 */
#include "sky/sky_shader.h"

namespace vesk::sky {

// The view points at a string literal, which lives as long as the program, so callers may keep it.
// The vertex stage uses the corners (-1, -1), (3, -1) and (-1, 3): the long edge is the line x + y
// = 2, which just touches the screen corner (1, 1), so one triangle covers the whole screen.
std::string_view sky_shader() {
    // A star layer keeps a cell when its hash reaches the threshold, so 0.90 leaves about one cell
    // in ten lit. Haze height e is 0 at the dipped horizon and 1 overhead: with dip -0.1, ve =
    // -0.1 gives 0 and ve = 1 gives 1.1 / 1.1. The sun's edge fades from 0.85 to 1.15 of its
    // radius. The first moon's outline is a radius varied by three sines; its reference axis
    // switches when m is nearly parallel to y, where the cross product would shrink towards zero.
    // The second moon's radius has a floor of 0.00035.
    return R"(// Sky: space, galactic band, stars, dust haze, the sun and the two moons, per pixel.
layout(std140, binding = 0) uniform Sky {
    mat4 inv_view_proj;
    vec4 sun_dir;
    vec4 phobos;
    vec4 deimos;
    vec4 focus_up;
    vec4 params;
} S;

#ifdef VESK_VERTEX
layout(location = 0) out vec2 ndc;
void vs_main() {
    vec2 corners[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
    ndc = corners[gl_VertexID];
    gl_Position = vec4(ndc, 1.0, 1.0);
}
#endif

#ifdef VESK_FRAGMENT
layout(location = 0) in vec2 ndc;
layout(location = 0) out vec4 out_colour;

// Hermite step that also runs downhill when e0 > e1 (GLSL leaves that case undefined).
float step_between(float e0, float e1, float x) {
    float t = clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

vec3 hash33(vec3 p) {
    vec3 q = vec3(dot(p, vec3(127.1, 311.7, 74.7)), dot(p, vec3(269.5, 183.3, 246.1)),
                  dot(p, vec3(113.5, 271.9, 124.6)));
    return fract(sin(q) * 43758.5453);
}

vec3 star_layer(vec3 dir, float density, float threshold) {
    vec3 p = dir * density;
    vec3 cell = floor(p);
    vec3 h = hash33(cell);
    if (h.x < threshold) return vec3(0.0);
    vec3 centre = cell + 0.5 + (h - 0.5) * 0.7;
    float core = step_between(0.85, 0.0, length(p - centre));
    float brightness = pow(core, 7.0) * (0.75 + 0.25 * sin(S.params.x * 2.0 + h.y * 30.0));
    vec3 tint = mix(vec3(0.75, 0.83, 1.0), vec3(1.0, 0.88, 0.72), h.y);
    return tint * brightness * (0.35 + 0.65 * h.z);
}

void fs_main() {
    vec4 near_p = S.inv_view_proj * vec4(ndc, 0.0, 1.0);
    vec4 far_p = S.inv_view_proj * vec4(ndc, 1.0, 1.0);
    vec3 dir = normalize(far_p.xyz / far_p.w - near_p.xyz / near_p.w);

    vec3 up = normalize(S.focus_up.xyz);
    float atmo = S.focus_up.w;
    vec3 L = normalize(S.sun_dir.xyz);
    float se = dot(L, up);
    float ve = dot(dir, up);
    float day = step_between(-0.10, 0.12, se);

    vec3 colour = vec3(0.004, 0.006, 0.012);

    vec3 band_n = normalize(vec3(0.35, 0.55, -0.75));
    float b = step_between(0.75, 1.0, 1.0 - abs(dot(dir, band_n)));
    colour += vec3(0.06, 0.07, 0.12) * (b * b);

    vec3 stars = star_layer(dir, 90.0, 0.90) + 0.8 * star_layer(dir, 160.0, 0.94) + 0.6 * star_layer(dir, 280.0, 0.965);
    colour += stars * (1.0 - atmo * day);

    if (atmo > 0.001) {
        float dip = S.params.y;
        float e = clamp((ve - dip) / max(1.0 - dip, 1e-3), 0.0, 1.0);
        vec3 sky = mix(vec3(0.85, 0.63, 0.42), vec3(0.38, 0.29, 0.27), e);
        float low = 1.0 - step_between(0.0, 0.30, se);
        float sg = pow(max(dot(dir, L), 0.0), 8.0);
        sky = mix(sky, vec3(0.34, 0.50, 0.80), low * sg * 0.85);
        sky = mix(sky, vec3(0.72, 0.40, 0.30), low * (1.0 - sg) * 0.35);
        float bright = step_between(-0.18, 0.10, se);
        sky = sky * (0.03 + 0.97 * bright);
        float opacity = mix(0.12, 1.0, bright);
        colour = mix(colour, sky, atmo * opacity);
    }

    // |dir x L| is the same for the ray opposite the sun: only the half facing it is lit.
    if (dot(dir, L) > 0.0) {
        float a = length(cross(dir, L));
        float r = max(S.sun_dir.w, 1e-4);
        float disc = 1.0 - step_between(0.85 * r, 1.15 * r, a);
        float halo = exp(-a / (3.0 * r)) * 0.5 + exp(-a / (14.0 * r)) * 0.16;
        colour += vec3(1.0, 0.96, 0.88) * disc * 5.0;
        float low2 = 1.0 - step_between(0.0, 0.18, se);
        colour += mix(vec3(1.0, 0.92, 0.76), vec3(0.48, 0.60, 0.95), low2 * 0.75) * halo;
    }

    if (S.phobos.w > 0.0) {
        vec3 m = normalize(S.phobos.xyz);
        float d = dot(dir, m);
        if (d >= 0.9) {
            vec3 reference = abs(m.y) > 0.9 ? vec3(1.0, 0.0, 0.0) : vec3(0.0, 1.0, 0.0);
            vec3 tx = normalize(cross(reference, m));
            vec3 ty = cross(m, tx);
            vec2 o = vec2(dot(dir, tx), dot(dir, ty)) / max(d, 1e-3);
            float rho = length(o);
            float alpha = atan(o.y, o.x);
            float edge = S.phobos.w * (1.0 + 0.15 * sin(2.0 * alpha + 0.7) + 0.09 * sin(3.0 * alpha + 2.1)
                                       - 0.06 * sin(5.0 * alpha - 1.0));
            float mask = 1.0 - step_between(0.92 * edge, 1.04 * edge, rho);
            if (mask > 0.0) {
                float u = o.x / edge;
                float v = o.y / edge;
                float nz = sqrt(max(1.0 - u * u - v * v, 0.0));
                vec3 normal = normalize(-m * nz + tx * u + ty * v);
                vec3 lit = vec3(0.60, 0.55, 0.50) * (0.06 + 1.05 * max(dot(normal, L), 0.0));
                colour = mix(colour, lit, mask);
            }
        }
    }

    if (S.deimos.w > 0.0 && dot(dir, S.deimos.xyz) > 0.0) {
        vec3 m = normalize(S.deimos.xyz);
        float a2 = length(cross(dir, m));
        float r2 = max(S.deimos.w, 0.00035);
        float dot_m = 1.0 - step_between(0.7 * r2, 1.4 * r2, a2);
        float phase = clamp(dot(m, L) * 0.5 + 0.5, 0.25, 1.0);
        colour += vec3(0.90, 0.85, 0.80) * dot_m * 1.7 * phase;
    }

    out_colour = vec4(colour, 1.0);
}
#endif
)";
}

}  // namespace vesk::sky
