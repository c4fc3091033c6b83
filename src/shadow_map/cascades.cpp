/*
 * Decides each frame whether the near and far sun shadow layers are in use and builds an
 * orthographic sun matrix for each around the camera's focus. All matrices take points relative to
 * the current eye. The near matrix is rebuilt on each update that gets past the activity test. The
 * far one is kept with the eye, focus and sun it was made for, and is either replaced, with
 * far_redraw set, or moved along with the camera.
 */
#include "shadow_map/cascades.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "core/env.h"

namespace vesk::shadow_map {
namespace {

constexpr double NEAR_SUN_HEIGHT = 0.16;
constexpr double NEAR_MAX_DISTANCE_M = 900.0;
constexpr double NEAR_EYE_M = 900.0;
constexpr double FAR_SUN_LOW = 0.02;
constexpr double FAR_SUN_HIGH = 0.62;
constexpr double FAR_MAX_DISTANCE_M = 60'000.0;
constexpr double FAR_EYE_M = 120'000.0;
constexpr uint32_t FAR_MAX_AGE = 29;
constexpr double FAR_MOVE_SHARE = 0.06;
constexpr float FAR_SUN_TURN = 0.004f;

struct SunBasis {
    glm::vec3 r, v, s;
};

// Right-handed look-at basis along -s with the focus normal as up (world x near the zenith).
SunBasis sun_basis(const glm::vec3& s, const glm::vec3& f) {
    glm::vec3 c = glm::cross(f, s);
    // With the sun straight above the focus, f and s are parallel and their cross product
    // vanishes; normalizing it would give NaN, so another axis takes over.
    if (glm::dot(c, c) < 1e-6f) c = glm::cross(glm::vec3(1.0f, 0.0f, 0.0f), s);
    glm::vec3 u = glm::normalize(glm::cross(s, c));
    glm::vec3 r = glm::normalize(glm::cross(u, s));
    return {r, glm::cross(s, r), s};
}

// Orthographic sun view of side `side` around `rel`, the virtual eye `eye_m` toward the sun;
// depth 0 at the virtual eye, 1 at `depth_m` beyond it.
glm::mat4 sun_view_proj(const SunBasis& b, const glm::vec3& rel, float eye_m, float side, float depth_m) {
    glm::vec3 e = rel + eye_m * b.s;
    glm::mat4 view(1.0f);
    for (int col = 0; col < 3; ++col) {
        view[col][0] = b.r[col];
        view[col][1] = b.v[col];
        view[col][2] = b.s[col];
    }
    view[3][0] = -glm::dot(b.r, e);
    view[3][1] = -glm::dot(b.v, e);
    view[3][2] = -glm::dot(b.s, e);
    glm::mat4 proj(1.0f);
    proj[0][0] = 2.0f / side;
    proj[1][1] = 2.0f / side;
    // View z is negative in front of the virtual eye, and the minus sign turns it into depth 0..1.
    // The focus lands halfway in both layers: 900 of 1800 m and 120,000 of 240,000 m.
    proj[2][2] = -1.0f / depth_m;
    return proj * view;
}

DVec3 camera_eye(const Camera& camera) { return camera.eye(); }

}  // namespace

std::optional<float> parse_far_side(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string_view s = *text;
    auto space = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    // std::from_chars takes no leading plus, so it is removed first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    float v = 0.0f;
    auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The number must use up the whole text: "500" passes, while "500m" stops early and gives
    // none.
    if (s.empty() || err != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    // Written as a negated comparison so that NaN is refused too.
    if (!(v > 1.0f)) return std::nullopt;
    return v;
}

float far_side_m(double distance, bool has_cap, double cap_radius_m) {
    // A distance of 1000 m asks for 4000 m; with a cap radius of 1500 m that drops to 3000 m. The
    // clamp comes last, so a small cap still gets 300 m.
    float side = static_cast<float>(4.0 * distance);
    if (has_cap) side = std::fmin(side, static_cast<float>(2.0 * cap_radius_m));
    return std::clamp(side, 300.0f, 12'000.0f);
}

bool update_cascades(Cascades& c, const Camera& camera, const CascadeInput& in) {
    const double d = camera.distance;
    const DVec3 f = glm::normalize(camera.focus);
    const DVec3 s = glm::normalize(DVec3(in.sun_dir));
    c.sun_height = glm::dot(s, f);
    c.near_active = in.full && c.sun_height > NEAR_SUN_HEIGHT && d < NEAR_MAX_DISTANCE_M;
    c.far_active = in.full && c.sun_height > FAR_SUN_LOW && c.sun_height < FAR_SUN_HIGH && d < FAR_MAX_DISTANCE_M;
    // sun_height and both flags are already up to date here; the matrices keep their earlier
    // values.
    if (!c.near_active && !c.far_active) return false;

    const DVec3 focus_point = (R + in.focus_ground_m) * f;
    const DVec3 eye = camera_eye(camera);
    // The subtraction is done in double and only the small difference is narrowed to float, which
    // could not hold globe-sized coordinates finely enough.
    const glm::vec3 rel(focus_point - eye);

    const glm::vec3 s32 = glm::normalize(in.sun_dir);
    const SunBasis basis = sun_basis(s32, glm::vec3(f));

    // A distance of 50 m gives a 120 m window; below about 29 m the floor of 70 holds, above about
    // 108 m the ceiling of 260.
    const float near_side = std::clamp(static_cast<float>(d) * 2.4f, 70.0f, 260.0f);
    c.near_extent_m = near_side;
    c.near_view_proj = sun_view_proj(basis, rel, float(NEAR_EYE_M), near_side, float(NEAR_DEPTH_M));

    const float side = parse_far_side(env::get("VESK_SHADOWFAR")).value_or(far_side_m(d, in.has_cap, in.cap_radius_m));
    c.far_extent_m = side;
    c.far_view_proj = sun_view_proj(basis, rel, float(FAR_EYE_M), side, float(FAR_DEPTH_M));

    const DVec3 eye_now = camera_eye(camera);
    if (c.far_active) {
        // Any one test is enough to redraw. The age starts at the largest uint32_t, so the first
        // active frame always redraws. For a 4000 m window the focus may move 240 m, and the sun
        // may turn by about 0.23 degrees.
        bool stale = c.far_age_frames > FAR_MAX_AGE ||
                     glm::length(focus_point - c.far_cached_focus) > FAR_MOVE_SHARE * double(side) ||
                     glm::length(s32 - c.far_cached_sun) > FAR_SUN_TURN;
        if (stale) {
            c.far_redraw = true;
            c.far_cached_view_proj = c.far_view_proj;
            c.far_cached_eye = eye_now;
            c.far_cached_focus = focus_point;
            c.far_cached_sun = s32;
            c.far_age_frames = 0;
            return c.near_active;
        }
    }
    c.far_redraw = false;
    // The count stops at its maximum, since wrapping to 0 would make an old cache look fresh.
    if (c.far_age_frames != std::numeric_limits<uint32_t>::max()) ++c.far_age_frames;
    // Points arrive relative to the present eye while the cached matrix expects them relative to
    // the eye of the last redraw. Adding eye_now - far_cached_eye first converts one into the
    // other, so the old depths still line up.
    c.far_view_proj = c.far_cached_view_proj * glm::translate(glm::mat4(1.0f), glm::vec3(eye_now - c.far_cached_eye));
    return c.near_active;
}

}  // namespace vesk::shadow_map
