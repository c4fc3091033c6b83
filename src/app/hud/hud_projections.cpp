/*
 * Holds the geometry and text behind the HUD's markers. ScreenProjection takes a world point to
 * NDC and then to pixels, and selection_marker() uses both steps to size its ring. The midpoint
 * and route functions work on unit directions from the planet's centre, with lengths as angles in
 * radians. route_around() uses segment_clear() twice, for the direct line and for shortening the
 * traced path.
 */
#include "app/hud/hud_projections.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include "core/numeric.h"
#include "geo/sphere.h"
#include "simulation/route_field.h"

namespace vesk {
namespace {

// 0.9 m of clearance around every obstacle, in radians.
constexpr double ROUTE_CLEARANCE = 2.655258887741555e-7;
constexpr double ROUTE_FIELD_MARGIN_M = 40.0;
constexpr double ROUTE_SAMPLE_M = 4.0;
// The cap makes long chords coarser than the sample distance: 240 m is cut into 24 steps of 10 m.
constexpr double ROUTE_MAX_SAMPLES = 24.0;
constexpr size_t ROUTE_MAX_POINTS = 24;

// Whether every interior sample of the chord from a to b keeps clear of the obstacles.
bool segment_clear(const DVec3& a, const DVec3& b, std::span<const Circle> obstacles) {
    const double d = ground_distance_m(a, b);
    const double n = std::ceil(d / ROUTE_SAMPLE_M);
    // The number of interior samples, one less than the number of steps. A 10 m chord gives
    // ceil(2.5) = 3 steps and samples at 1/3 and 2/3; the lower bound of 2 ensures that even a
    // very short one is tested at its middle. The end points are not tested.
    const auto s = static_cast<int>(std::min(std::max(n, 2.0), ROUTE_MAX_SAMPLES)) - 1;
    for (int k = 1; k <= s; ++k) {
        const double f = static_cast<double>(k) / static_cast<double>(s + 1);
        // Normalising lifts the point from the chord back onto the unit sphere, where the circle
        // centres lie.
        const DVec3 p = normalize(a + (b - a) * f);
        for (const Circle& c : obstacles)
            if (glm::length(p - c.centre) < c.radius + ROUTE_CLEARANCE) return false;
    }
    return true;
}

}  // namespace

std::optional<glm::vec2> ScreenProjection::ndc(const DVec3& point) const {
    // The eye is subtracted in double precision before the conversion to float: at a planet radius
    // of about 3.4 million metres a float moves in steps of 0.25 m, which would make markers
    // jitter.
    const glm::vec3 rel(point - eye);
    const glm::vec4 clip = view_proj * glm::vec4(rel, 1.0f);
    if (clip.w <= 0.0f) return std::nullopt;
    return glm::vec2(clip.x, clip.y) / clip.w;
}

// NDC y points up and pixel y down, hence the minus: (-1, 1) is the top left corner, pixel (0, 0).
glm::vec2 ScreenProjection::pixel(glm::vec2 p) const {
    return {(p.x * 0.5f + 0.5f) * width, (0.5f - p.y * 0.5f) * height};
}

// 59 gives seconds only, 60 gives one minute and 00 seconds, and 3600 is the first value with
// hours.
std::string eta_text(uint32_t t) {
    if (t > 3599) return fmt::format("{}Ч {:02}М {:02}С", t / 3600, (t % 3600) / 60, t % 60);
    if (t % 3600 > 59) return fmt::format("{}М {:02}С", (t % 3600) / 60, t % 60);
    return fmt::format("{}С", t);
}

std::string hopper_eta_text(float eta_s) { return fmt::format("ХОППЕР - {}", eta_text(sat_cast<uint32_t>(eta_s))); }

DVec3 polyline_midpoint(std::span<const DVec3> points) {
    if (points.empty()) return DVec3{0.0, 0.0, 1.0};
    double total = 0.0;
    for (size_t i = 1; i < points.size(); ++i) total += ground_angle(points[i - 1], points[i]);
    if (total <= 1e-12) return points.front();
    // Walks along until the half length falls inside a segment: with angles 1 and 3 the half is 2,
    // the first segment leaves 1, and the point lies 1 into the second.
    double remaining = total / 2.0;
    for (size_t i = 1; i < points.size(); ++i) {
        const DVec3& a = points[i - 1];
        const DVec3& b = points[i];
        const double angle = ground_angle(a, b);
        if (angle >= remaining || angle <= 1e-12) {
            // The part of b at right angles to a gives the direction of travel; turning a towards
            // it by phi stays on the great circle.
            const DVec3 normal_part = b - glm::dot(b, a) * a;
            const double len = glm::length(normal_part);
            const DVec3 tangent = len < 1e-12 ? tangent_basis(a).east : normal_part / len;
            const double phi = std::clamp(remaining / std::max(angle, 1e-12), 0.0, 1.0) * angle;
            return normalize(std::cos(phi) * a + std::sin(phi) * tangent);
        }
        remaining -= angle;
    }
    // Reached only if rounding leaves a tiny remainder after the last segment.
    return points.back();
}

std::optional<DVec3> great_circle_midpoint(const DVec3& a, const DVec3& b) {
    // Rounding can push the dot product just past 1, for which acos would return NaN.
    const double theta = std::acos(std::clamp(glm::dot(a, b), -1.0, 1.0));
    if (theta <= 1e-7) return std::nullopt;
    return normalize((a + b) * std::sin(theta / 2.0) / std::sin(theta));
}

SelectionMarker selection_marker(const ScreenProjection& proj, const DVec3& dir, double ground_m, double radius_m,
                                 glm::vec4 colour) {
    SelectionMarker m;
    const double lift = R + ground_m;
    const auto centre = proj.ndc(dir * lift);
    if (!centre) return m;
    // A point on the ring's rim, radius_m to the east, expressed as an angle.
    const DVec3 edge_dir = normalize(dir + tangent_basis(dir).east * (radius_m / R));
    const auto edge = proj.ndc(edge_dir * lift);
    m.present = true;
    m.pixel = proj.pixel(*centre);
    // NDC is 2 wide, so half the width converts the distance to pixels, with at least 20. If the
    // rim is behind the camera, 2.5% of the width stands in: 48 pixels at 1920.
    m.radius_px = edge ? std::max(0.5f * glm::length(*edge - *centre) * proj.width, 20.0f)
                       : std::max(0.025f * proj.width, 20.0f);
    m.colour = colour;
    return m;
}

// A window scale of 2 gives 1.25 and 3 gives 1.5, or 2.1 on mobile.
float hud_scale(float scale_factor, bool mobile) {
    const float u = (std::min(3.0f, std::max(1.0f, scale_factor)) - 1.0f) * 0.25f + 1.0f;
    return mobile ? u * 1.4f : u;
}

float readouts_top_offset(float width, float height, float u, bool collapsed) {
    const float m = std::min(std::max(width, 1.0f), std::max(height, 1.0f));
    const float b = std::max(0.06f * m * std::min(u, 1.2f), 38.0f * u);
    const float c = 0.012f * m;
    float top = 0.01f * std::min(width, height) + b + c;
    if (!collapsed) top += 3.0f * b + c;
    return top;
}

std::vector<DVec3> route_around(const DVec3& from, const DVec3& to, std::span<const Circle> obstacles) {
    if (segment_clear(from, to, obstacles)) return {from, to};
    // If no field can be built or traced, the straight line is returned although it is blocked.
    const auto field = flowfield::build(to, from, obstacles, ROUTE_CLEARANCE, ROUTE_FIELD_MARGIN_M);
    if (!field) return {from, to};
    const std::vector<DVec3> traced = flowfield::trace(*field, from);
    if (traced.empty()) return {from, to};

    std::vector<DVec3> thinned;
    // Integer division makes the limit approximate: 100 points give a step of 4 and keep 25 plus
    // the last one, while 47 points are all kept.
    const size_t k = std::max<size_t>(traced.size() / ROUTE_MAX_POINTS, 1);
    for (size_t i = 0; i < traced.size(); i += k) thinned.push_back(traced[i]);
    if (thinned.back() != traced.back()) thinned.push_back(traced.back());

    std::vector<DVec3> route{thinned.front()};
    size_t at = 0;
    while (at + 1 < thinned.size()) {
        size_t next = at + 1;
        // Searches from the far end for the farthest point in clear line. If there is none, the
        // next point is taken untested, so the loop moves on in every round and ends.
        for (size_t j = thinned.size() - 1; j > at + 1; --j)
            if (segment_clear(thinned[at], thinned[j], obstacles)) {
                next = j;
                break;
            }
        route.push_back(thinned[next]);
        at = next;
    }
    return route;
}

}  // namespace vesk
