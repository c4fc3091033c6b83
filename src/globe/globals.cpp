/*
 * Fills the Globals block from the eye position, view settings and shadow fields. Planet-sized
 * coordinates are wrapped in double and only then narrowed, since a float near the planet radius
 * moves in steps of 0.25 m. The keeper holds the shadow fields and the last block, so a shadow
 * change patches that block without building it anew.
 */
#include "globe/globals.h"

#include <algorithm>
#include <cmath>

#include <glm/mat4x4.hpp>

namespace vesk::globe {
namespace {

// A whole multiple of every smaller period below: 256 × 1,536, 2,048 × 192, 4,096 × 96 and 65,536
// × 6.
constexpr double COARSE_TILE = 393'216.0;  // 64 × 6,144 m
constexpr double FINE_TILE = 1'536.0;      // 16 × 96 m

// Narrowing can round a remainder just under p up to p itself.
float fmod_f(double x, double p) { return static_cast<float>(positive_mod(x, p)); }

}  // namespace

double positive_mod(double x, double p) {
    double r = std::fmod(x, p);
    // std::fmod keeps the sign of x: for -10 and 96 it gives -10, which becomes 86.
    return r < 0.0 ? r + p : r;
}

float closeness(double distance_m, bool has_window) {
    // Both ramps reach 1 at 150 m; they fall to 0 at 8,000 m with a window and at 1,200 km
    // without. The smoothing below leaves the midpoint, 4,075 m with a window, at 0.5.
    double w = has_window ? (8'000.0 - distance_m) / 7'850.0 : (1'200'000.0 - distance_m) / 1'199'850.0;
    w = std::clamp(w, 0.0, 1.0);
    return static_cast<float>(w * w * (3.0 - 2.0 * w));
}

float metres_per_pixel(const Camera& camera) {
    const double fov = camera.effective_fov();
    // The visible height is divided by a fixed 1,000, not the real window height: 1,000 m away at
    // 90° gives 2 m.
    return static_cast<float>(std::max(2.0 * camera.distance * std::tan(fov / 2.0) / 1000.0, 0.03));
}

Globals with_shadow(Globals block, const ShadowFields& shadow) {
    block.sun_view_proj = shadow.sun_view_proj;
    block.shadow_p = shadow.shadow_p;
    block.terrain_view_proj = shadow.terrain_view_proj;
    block.terrain_p = shadow.terrain_p;
    return block;
}

Globals make_globals(const GlobalsInput& in, const ShadowFields& shadow) {
    const DVec3& e = in.eye;
    // Mixed from the full coordinates and wrapped afterwards: wrapping z first would shift s by
    // 0.37 periods at each wrap.
    const double s = e.x + 0.37 * e.z;
    const double t = e.y + 0.71 * e.z;
    Globals g;
    g.view_proj = in.view_proj;
    g.sun_dir = glm::vec4(in.sun_dir, fmod_f(e.x, COARSE_TILE));
    g.params = {in.closeness, in.metres_per_pixel, in.no_bake ? 1.0f : 0.0f, 0.0f};
    g.east = {fmod_f(e.x, FINE_TILE), fmod_f(e.y, FINE_TILE), fmod_f(e.z, FINE_TILE), float(FINE_TILE)};
    g.north = {fmod_f(s, COARSE_TILE), fmod_f(t, COARSE_TILE), float(COARSE_TILE), 0.0f};
    // Subtracted in double, so a cap origin near the eye keeps its small offset.
    g.focus_rel = glm::vec4(glm::vec3(in.cap_origin - e), fmod_f(e.y, COARSE_TILE));
    g.eye_world = glm::vec4(glm::vec3(e), fmod_f(e.z, COARSE_TILE));
    g.win = in.win;
    g.win_p = {in.win_weight, in.micro_weight, 0.0f, in.only_bump ? 1.0f : 0.0f};
    g.emod_patch = {fmod_f(s, 192.0), fmod_f(t, 192.0), 192.0f, 0.0f};
    g.emod_fine = {fmod_f(s, 6.0), fmod_f(t, 6.0), 6.0f, 0.0f};
    g.nbake_a = {fmod_f(e.x, 6.0), fmod_f(e.y, 6.0), fmod_f(e.z, 6.0), 6.0f};
    g.nbake_b = {fmod_f(e.x, 96.0), fmod_f(e.y, 96.0), fmod_f(e.z, 96.0), 96.0f};
    return with_shadow(g, shadow);
}

}  // namespace vesk::globe

namespace vesk::globe {

std::optional<Globals> GlobalsKeeper::set_object_shadow(const glm::mat4& view_proj, float strength, float step,
                                                        float depth_scale, float bias_scale) {
    // Stored before the check, so the values are kept even when there is no block to patch yet.
    shadow.sun_view_proj = view_proj;
    shadow.shadow_p = {std::clamp(strength, -1.0f, 1.0f), step, depth_scale, bias_scale};
    if (!written) return std::nullopt;
    written = with_shadow(*written, shadow);
    return written;
}

std::optional<Globals> GlobalsKeeper::set_terrain_shadow(const glm::mat4& view_proj, float strength, float step,
                                                         float depth_scale, float texel_m) {
    shadow.terrain_view_proj = view_proj;
    // Strength stops at 0 here, while the object shadow accepts values down to -1.
    shadow.terrain_p = {std::clamp(strength, 0.0f, 1.0f), step, depth_scale, texel_m};
    if (!written) return std::nullopt;
    written = with_shadow(*written, shadow);
    return written;
}

}  // namespace vesk::globe
