#pragma once
// The globe's uniform block and how a frame fills it: the camera, the sun, the detail
// closeness, world-fixed anchors for the periodic patterns, the detail window and both
// shadow layers.

#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "camera/camera.h"

namespace vesk::globe {

struct Globals {
    glm::mat4 view_proj{1.0f};
    glm::vec4 sun_dir{0.0f};  // w = eye.x mod 393,216
    glm::vec4 params{0.0f};   // closeness, metres per pixel, no-bake flag, 0
    glm::vec4 east{0.0f};     // eye mod 1,536; w = 1,536
    glm::vec4 north{0.0f};    // s, t mod 393,216; z = 393,216
    glm::vec4 focus_rel{0.0f};  // cap origin − eye; w = eye.y mod 393,216
    glm::vec4 eye_world{0.0f};  // eye; w = eye.z mod 393,216
    glm::vec4 win{0.0f, 0.0f, 1.0f, 1.0f};
    glm::vec4 win_p{0.0f};  // window weight, atlas weight, 0, only-bump flag
    glm::vec4 emod_patch{0.0f};
    glm::vec4 emod_fine{0.0f};
    glm::vec4 nbake_a{0.0f};
    glm::vec4 nbake_b{0.0f};
    glm::mat4 sun_view_proj{1.0f};
    glm::vec4 shadow_p{0.0f, 1.0f / 2048.0f, 0.0f, 0.0f};
    glm::mat4 terrain_view_proj{1.0f};
    glm::vec4 terrain_p{0.0f};
};
static_assert(sizeof(Globals) == 416);

// The four shadow fields as the frame's shadow step last set them.
struct ShadowFields {
    glm::mat4 sun_view_proj{1.0f};
    glm::vec4 shadow_p{0.0f, 1.0f / 2048.0f, 0.0f, 0.0f};
    glm::mat4 terrain_view_proj{1.0f};
    glm::vec4 terrain_p{0.0f};
};

// x mod p moved into [0, p).
double positive_mod(double x, double p);

// Near-ground detail: 1 at 150 m, fading out by 8 km with a detail window, 1,200 km without.
float closeness(double distance_m, bool has_window);
// Ground width of one pixel of a 1,000-pixel-high view at the focus, at least 3 cm.
float metres_per_pixel(const Camera& camera);

struct GlobalsInput {
    glm::mat4 view_proj{1.0f};
    glm::vec3 sun_dir{0.0f};
    float closeness = 0.0f;
    float metres_per_pixel = 0.03f;
    bool no_bake = false;
    bool only_bump = false;
    DVec3 eye{0.0};
    DVec3 cap_origin{0.0};
    glm::vec4 win{0.0f, 0.0f, 1.0f, 1.0f};
    float win_weight = 0.0f;
    float micro_weight = 0.0f;
};

Globals make_globals(const GlobalsInput& in, const ShadowFields& shadow);
// The block with its shadow fields replaced.
Globals with_shadow(Globals block, const ShadowFields& shadow);

}  // namespace vesk::globe

namespace vesk::globe {

// The shadow fields and the last written block: a shadow setter rewrites the whole block,
// or only stores before the first update has written one.
struct GlobalsKeeper {
    ShadowFields shadow{};
    std::optional<Globals> written{};

    // Strength clamped to −1..1 (negative shows the shadow mask). Returns the block to write.
    std::optional<Globals> set_object_shadow(const glm::mat4& view_proj, float strength, float step, float depth_scale,
                                             float bias_scale);
    // Strength clamped to 0..1.
    std::optional<Globals> set_terrain_shadow(const glm::mat4& view_proj, float strength, float step, float depth_scale,
                                              float texel_m);
};

}  // namespace vesk::globe
