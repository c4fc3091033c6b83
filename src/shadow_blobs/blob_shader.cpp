/*
 * Supplies the GLSL for the soft ground quads, with both stages in one text split by VESK_VERTEX
 * and VESK_FRAGMENT. The vertex stage builds its six corners from gl_VertexID, so its only vertex
 * input is one BlobInstance per instance at locations 0 to 2. It turns that spot and the uniform
 * block into a placed, stretched quad with an alpha, which the fragment stage fades towards the
 * rim.
 */
#include "shadow_blobs/blob_shader.h"

namespace vesk::shadow_blobs {

// The Unif block must keep the member order of BlobUnif, and the corner arrays allow six vertices
// per instance. For a sun spot with sin_alt 0.5, day is 1 and stretch 2, so long_r is 2r and shift
// about 1.47h, held to at most 4r. A lamp spot with lamp.w 4 and r 0.5 gets long_r 2 and shift 2,
// so it runs from the base point to 4 along away.
std::string_view blob_shader() {
    return R"(// Blob shadows: a soft warm-dark quad on the tangent plane under each object, shifted and
// stretched away from the sun (or from a night lamp), paler as it stretches.
layout(std140, binding = 0) uniform Unif {
    mat4 view_proj;
    vec4 sun_dir;
    vec4 params;
} U;

const float MIN_SIN_ALT = 0.22;
const float MAX_STRETCH = 3.2;

#ifdef VESK_VERTEX
layout(location = 0) in vec4 base;
layout(location = 1) in vec4 up;
layout(location = 2) in vec4 lamp;
layout(location = 0) out vec2 uv;
layout(location = 1) out float alpha;

void vs_main() {
    float xs[6] = float[6](-1.0, 1.0, -1.0, -1.0, 1.0, 1.0);
    float zs[6] = float[6](-1.0, -1.0, 1.0, 1.0, -1.0, 1.0);
    float x = xs[gl_VertexID];
    float z = zs[gl_VertexID];
    vec3 n = normalize(up.xyz);
    float r = max(base.w, 0.05);
    float h = max(up.w, 0.0);
    float sin_alt = dot(normalize(U.sun_dir.xyz), n);
    vec3 ground = U.sun_dir.xyz - n * sin_alt;
    vec3 toward_sun = length(ground) > 1e-4 ? ground / max(length(ground), 1e-6)
                                            : normalize(cross(n, vec3(0.0, 1.0, 0.0)) + vec3(1e-6));
    vec3 away = -toward_sun;
    float day = clamp((sin_alt - 0.02) / 0.18, 0.0, 1.0);
    float s = max(sin_alt, MIN_SIN_ALT);
    float stretch = min(1.0 / s, MAX_STRETCH);
    float long_r = r * mix(1.0, stretch, day);
    float shift = h * (sqrt(max(1.0 - s * s, 0.0)) / s) * 0.85 * day;
    bool lamp_spot = lamp.w > 0.001;
    if (lamp_spot) {
        away = normalize(lamp.xyz);
        long_r = max(r, 0.5 * lamp.w);
        shift = 0.5 * lamp.w;
    }
    float lift = max(0.35, 0.10 * r);
    vec3 side = normalize(cross(n, away));
    vec3 centre = base.xyz + n * lift + away * min(shift, 2.0 * long_r);
    vec3 world = centre + side * (x * r) + away * (z * long_r);
    gl_Position = U.view_proj * vec4(world, 1.0);
    uv = vec2(x, z);
    float day_alpha = 0.72 / (1.0 + 0.28 * (stretch - 1.0));
    alpha = lamp_spot ? U.params.x * 0.5 : U.params.x * mix(0.16, day_alpha, day);
}
#endif

#ifdef VESK_FRAGMENT
layout(location = 0) in vec2 uv;
layout(location = 1) in float alpha;
layout(location = 0) out vec4 out_colour;

void fs_main() {
    float d = length(uv);
    float core = 1.0 - smoothstep(0.52, 1.02, d);
    float a = alpha * core;
    if (a <= 0.004) discard;
    out_colour = vec4(0.035, 0.020, 0.014, a);
}
#endif
)";
}

}  // namespace vesk::shadow_blobs
