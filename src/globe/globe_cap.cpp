/*
 * Turns a focus point and an altitude into a curved grid of terrain-following vertices, and
 * answers how high that grid stands in a given direction. Building walks outward ring by ring: the
 * ring's angle fixes its spacing, the spacing fixes how coarsely the terrain is sampled, and two
 * neighbouring samples give each normal. The height query runs the same mapping backwards to find
 * a cell and then intersects triangles around it, so ring spacing, azimuth direction and cell
 * diagonal must stay the same in both halves.
 */
#include "globe/globe_cap.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/env.h"

namespace vesk::globe {
namespace {

constexpr double PI = 3.141592653589793;
// 0.7 × 96 = 67.2, so ring 67 is the last one inside the inner angle and the other 29 rings cover
// the rest.
constexpr double INNER_SHARE = 0.7;  // share of the rings inside the inner angle
constexpr uint32_t LAST_RING = CAP_RINGS - 1;
constexpr uint32_t SEGMENTS = CAP_COLUMNS - 1;

struct Frame {
    DVec3 east, north;
};

// Expects a unit vector. The reference axis changes close to the y axis, where the cross product
// with a nearly parallel vector would vanish.
Frame tangent_frame(const DVec3& f) {
    DVec3 reference = std::abs(f.y) > 0.92 ? DVec3{1.0, 0.0, 0.0} : DVec3{0.0, 1.0, 0.0};
    DVec3 east = glm::normalize(glm::cross(reference, f));
    return {east, glm::normalize(glm::cross(f, east))};
}

// Piecewise linear: 0 at ring 0, m at ring 96. The build also asks for ring 97, which extrapolates
// past m and so gives the last ring a spacing.
double ring_angle(uint32_t w, double t, double m) {
    double q = double(w) / double(LAST_RING);
    if (q < INNER_SHARE) return q / INNER_SHARE * t;
    return t + (q - INNER_SHARE) / (1.0 - INNER_SHARE) * (m - t);
}

// Terrain sampling of one ring: level, blend fraction, noise cut-off and fade.
struct RingSampler {
    const Terrain& terrain;
    uint64_t level = 0;
    double blend = 0.0;
    double cutoff = 0.0;
    double fade = 0.0;

    double height(const DVec3& u) const {
        if (terrain.flat) return 0.0;
        double lon = terrain.lon_fraction(u);
        double colat = terrain::colat_fraction(u);
        double h = terrain.sample_level(level, lon, colat);
        // A lambda capped at the level count is a whole number, so blend is 0 and no level beyond
        // it is asked for.
        if (blend >= 0.001) h += (terrain.sample_level(level + 1, lon, colat) - h) * blend;
        return h - terrain.base_height + terrain::detail_noise_lod(terrain.seed, u, cutoff, fade);
    }
};

}  // namespace

// The clamp keeps acos defined for an altitude slightly below zero, which yields the bare 0.003.
// At altitude R the result is acos(0.5) × 1.05 + 0.003, about 1.103.
double cap_angle(double altitude_m) {
    return std::min(std::acos(std::clamp(R / (altitude_m + R), -1.0, 1.0)) * 1.05 + 0.003, 1.52);
}

std::vector<uint32_t> cap_indices() {
    std::vector<uint32_t> out;
    out.reserve(CAP_INDEX_COUNT);
    for (uint32_t r = 0; r < LAST_RING; ++r)
        for (uint32_t c = 0; c < SEGMENTS; ++c) {
            // For a = 0 this gives 0, 161, 1 and 161, 162, 1, so the diagonal runs from a + 161 to
            // a + 1. On ring 0 the first triangle has no area, because all columns meet at the
            // focus.
            uint32_t a = CAP_COLUMNS * r + c;
            for (uint32_t i : {a, a + CAP_COLUMNS, a + 1, a + CAP_COLUMNS, a + CAP_COLUMNS + 1, a + 1}) out.push_back(i);
        }
    return out;
}

std::optional<double> parse_cap_stale(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string_view s = *text;
    // from_chars accepts no leading plus, so one is removed. The whole text must be consumed: "+5"
    // gives 5, "5km" gives none.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double v = 0.0;
    auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || err != std::errc{} || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

GlobeCap GlobeCap::build(const Terrain& terrain, const DVec3& f, double altitude_m, float aspect, float fov_y) {
    const double l = parse_cap_stale(env::get("VESK_CAP_STALE")).value_or(altitude_m);
    const double m = globe::cap_angle(l);
    const double a32 = double(aspect);
    // Half the diagonal of the view's ground footprint plus a quarter, divided by R to make it an
    // angle. The inner angle is 1.5 times that but never more than m: v = 0.01 with m = 0.05 gives
    // t = 0.015.
    const double v = std::sqrt(a32 * a32 + 1.0) * std::tan(double(fov_y) / 2.0) * l * 1.25 / R;
    const double t = std::min(1.5 * std::min(m, std::max(v, 1e-7)), m);
    const Frame frame = tangent_frame(f);
    const double min_spacing = 0.035 * l;
    const double step = std::max(0.02 * l, 1.0);
    const double grid_spacing = terrain.metres_per_column;
    const double levels = double(terrain.levels.size());

    GlobeCap cap;
    cap.origin = R * f;
    cap.focus = f;
    cap.inner_angle = t;
    cap.cap_angle = m;
    cap.vertices.resize(CAP_VERTEX_COUNT);

    for (uint32_t w = 0; w < CAP_RINGS; ++w) {
        const double theta = ring_angle(w, t, m);
        const double spacing = std::max(std::abs(ring_angle(w + 1, t, m) - theta) * R, 0.5);
        RingSampler ring{terrain};
        ring.cutoff = std::max(2.0 * spacing, 1.0);
        ring.fade = std::max(min_spacing, 0.85 * ring.cutoff);
        const double coarse = std::max(min_spacing, spacing);
        // One level per doubling of the spacing: 400 m over a 100 m grid gives level 2 unblended,
        // 300 m gives about 1.58, so level 1 blended 58 % towards level 2.
        double lambda = (coarse <= 0.0 || grid_spacing <= 0.0) ? 0.0 : std::max(std::log2(coarse / grid_spacing), 0.0);
        lambda = std::min(lambda, levels);
        ring.level = static_cast<uint64_t>(std::floor(lambda));
        ring.blend = lambda - std::floor(lambda);
        const double sin_t = std::sin(theta), cos_t = std::cos(theta);

        for (uint32_t c = 0; c < CAP_COLUMNS; ++c) {
            const double psi = double(c) * 2.0 * PI / double(SEGMENTS);
            const DVec3 u = (std::sin(psi) * frame.north + std::cos(psi) * frame.east) * sin_t + cos_t * f;
            const double h = ring.height(u);
            DVec3 normal = u;
            if (!terrain.flat) {
                // Forward differences along two tangents give the slopes. They use the same ring
                // sampler as the vertex itself, so the normal matches the detail level of the
                // surface.
                const Frame local = tangent_frame(u);
                const DVec3 p1 = glm::normalize(u + (step / R) * local.east);
                const DVec3 p2 = glm::normalize(u + (step / R) * local.north);
                const double g1 = (ring.height(p1) - h) / step;
                const double g2 = (ring.height(p2) - h) / step;
                const DVec3 n = u - g1 * local.east - g2 * local.north;
                const double len = glm::length(n);
                if (len > 0.0 && std::isfinite(len)) normal = n / len;
            }
            CapVertex& out = cap.vertices[CAP_COLUMNS * w + c];
            // The origin is subtracted in double precision before narrowing, so vertices near the
            // focus keep their small offsets in a float.
            out.pos = glm::vec3((R + h) * u - R * f);
            out.normal = glm::vec3(normal);
            out.uv = glm::vec2(float(std::atan2(u.x, u.z) / (2.0 * PI) + 0.5),
                               float(std::acos(std::clamp(u.y, -1.0, 1.0)) / PI));
        }
    }
    return cap;
}

namespace {

// Möller–Trumbore in double precision; the ray parameter of a hit.
std::optional<double> ray_triangle(const DVec3& o, const DVec3& d, const DVec3& a, const DVec3& b, const DVec3& c) {
    const DVec3 e1 = b - a, e2 = c - a;
    const DVec3 p = glm::cross(d, e2);
    const double det = glm::dot(e1, p);
    // Also drops the collapsed triangles on ring 0, whose determinant is 0.
    if (std::abs(det) < 1e-12) return std::nullopt;
    const double inv = 1.0 / det;
    const DVec3 s = o - a;
    const double u = glm::dot(s, p) * inv;
    if (u < -1e-7) return std::nullopt;
    const DVec3 q = glm::cross(s, e1);
    const double v = glm::dot(d, q) * inv;
    if (v < -1e-7 || u + v > 1.0000001) return std::nullopt;
    // Not limited to positive values: the query starts at radius R, and terrain below it is hit at
    // a negative parameter.
    return glm::dot(e2, q) * inv;
}

}  // namespace

std::optional<double> cap_height_at(const GlobeCap& cap, const DVec3& direction) {
    if (cap.vertices.size() != CAP_VERTEX_COUNT) return std::nullopt;
    DVec3 p = cap.focus;
    const double len = glm::length(direction);
    if (len > 0.0 && std::isfinite(len)) p = direction / len;
    const double t = cap.inner_angle, m = cap.cap_angle;
    const double alpha = std::acos(std::clamp(glm::dot(p, cap.focus), -1.0, 1.0));
    if (alpha > m + 1e-9) return std::nullopt;

    // Inverse of ring_angle. Halfway to the inner angle, q is 0.35 and 0.35 × 96 = 33.6 selects
    // ring 33; the second test avoids dividing by zero when t equals m.
    double q = (alpha <= t || std::abs(m - t) < 1e-12) ? alpha * INNER_SHARE / std::max(t, 1e-12)
                                                       : INNER_SHARE + (alpha - t) * (1.0 - INNER_SHARE) / (m - t);
    auto ring = static_cast<int64_t>(std::floor(std::clamp(q, 0.0, 1.0) * double(LAST_RING)));
    // At the outer edge q = 1 gives 96, which is brought back to 95 so that ring + 1 still exists.
    ring = std::clamp<int64_t>(ring, 0, LAST_RING - 1);

    const Frame frame = tangent_frame(cap.focus);
    const DVec3 flat = p - cap.focus * glm::dot(p, cap.focus);
    double azimuth = 0.0;
    if (glm::dot(flat, flat) > 1e-24) {
        const DVec3 dir = glm::normalize(flat);
        azimuth = std::atan2(glm::dot(dir, frame.north), glm::dot(dir, frame.east));
        if (azimuth < 0.0) azimuth += 2.0 * PI;
    }
    const int64_t seg = int64_t(SEGMENTS);
    const int64_t column = (static_cast<int64_t>(std::floor(azimuth / (2.0 * PI) * double(SEGMENTS))) % seg + seg) % seg;

    // The ray starts at radius R in cap coordinates and runs along the unit direction, so the hit
    // parameter is directly the height in metres.
    const DVec3 o = R * p - cap.origin;
    auto vertex = [&](int64_t w, int64_t c) { return DVec3(cap.vertices[size_t(CAP_COLUMNS * w + c)].pos); };
    std::optional<double> best;
    // Flat triangles and float rounding can move a ray across a cell border, so the neighbouring
    // cells are tried too. The highest hit wins.
    for (int64_t w : {ring, ring - 1, ring + 1}) {
        if (w < 0 || w > int64_t(LAST_RING) - 1) continue;
        for (int64_t dc : {0, -1, 1}) {
            const int64_t c = ((column + dc) % seg + seg) % seg;
            // The two triangles below must use the same diagonal as cap_indices, or the answer
            // would differ from the drawn surface.
            const DVec3 a = vertex(w, c), b = vertex(w + 1, c), cc = vertex(w, c + 1), d = vertex(w + 1, c + 1);
            for (auto hit : {ray_triangle(o, p, a, b, cc), ray_triangle(o, p, b, d, cc)})
                if (hit && (!best || *hit > *best)) best = hit;
        }
    }
    return best;
}

}  // namespace vesk::globe
