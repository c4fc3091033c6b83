/*
 * Builds the triangles for one frame of map markers: territory discs, beacons and dashed routes,
 * all draped over the terrain. MarkerScene::build drives it, emptying the vertex list, adding the
 * discs, then going through orders and rallies for a beacon and a route each. Points are worked
 * out in double precision in world space and become floats only after the eye position is
 * subtracted. Disc meshes and route heights do not depend on the camera and stay in the scene
 * between frames, while beacon points are reused only from the frame before.
 */
#include "markers/marker_geometry.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <glm/geometric.hpp>

#include "camera/screen_axes.h"

namespace vesk::markers {
namespace {

constexpr double TAU = 6.283185307179586;
constexpr double ZONE_RADIUS_M = 250.0;
// route_profile stores one height per step and profile_height divides by the same step to find it
// again. The factor 0.125 in route_profile is its inverse, so the two must change together.
constexpr double PROFILE_STEP_M = 8.0;
constexpr uint64_t KEY_PRIME = 0x100000001b3ull;

// The disc tables are indexed by side: 0 for faction 0 and 1 for any other. The beacon and dash
// tables are indexed by list: 0 for orders, 1 for rallies.
constexpr glm::vec4 DISC_FILL[2] = {{0.16f, 0.56f, 1.0f, 0.035f}, {0.72f, 0.06f, 0.10f, 0.055f}};
constexpr glm::vec4 DISC_RIM[2] = {{0.24f, 0.72f, 1.0f, 0.16f}, {0.66f, 0.05f, 0.09f, 0.42f}};
constexpr glm::vec4 BEACON_RING[2] = {{0.25f, 1.0f, 0.55f, 0.9f}, {0.8f, 0.5f, 1.0f, 0.95f}};
constexpr glm::vec4 BEACON_DOT[2] = {{0.6f, 1.0f, 0.8f, 0.95f}, {0.9f, 0.7f, 1.0f, 0.95f}};
constexpr glm::vec4 DASHES[2] = {{0.55f, 0.95f, 1.0f, 0.9f}, {0.72f, 0.45f, 1.0f, 0.95f}};

// Steps r metres from n in the tangent plane and returns to the unit sphere. Dividing by R turns
// metres into the scale of a unit direction. With r = 0 the result is n itself.
DVec3 around(const DVec3& n, const DVec3& e1, const DVec3& e2, double angle, double r) {
    return normalize(n + (std::cos(angle) * e1 + std::sin(angle) * e2) * (r / R));
}

// The subtraction must happen in doubles. Floats between about 4.2 and 8.4 million are 0.5 apart,
// so narrowing first would make vertices jump by half a metre.
glm::vec3 relative(const DVec3& world, const DVec3& eye) { return glm::vec3(world - eye); }

void marker_geometry_push(std::vector<MarkerVertex>& out, const glm::vec3& p, const glm::vec4& c) { out.push_back({p, c}); }

// Makes a disc from 224 fill and 80 rim triangles in world space. The eye plays no part, which is
// why territory_discs can keep the mesh between frames.
ZoneMesh build_zone(const Terrain& terrain, const DVec3& n, uint8_t side) {
    const auto [e1, e2] = tangent_basis(n);
    const glm::vec4 fill = DISC_FILL[side == 0 ? 0 : 1];
    const glm::vec4 rim = DISC_RIM[side == 0 ? 0 : 1];
    ZoneMesh z;
    z.dir = n;
    z.side = side;
    // Five rings at 0, 62.5, 125, 187.5 and 250 m. Column 32 repeats the angle of column 0, so j +
    // 1 needs no wrap-around.
    std::array<std::array<DVec3, 33>, 5> rings;
    for (int k = 0; k < 5; ++k)
        for (int j = 0; j <= 32; ++j) {
            const DVec3 q = around(n, e1, e2, TAU * j / 32.0, 62.5 * k);
            rings[k][j] = q * (R + ground_height(terrain, q) + 0.22);
        }
    auto tri = [&](const DVec3& a, const DVec3& b, const DVec3& c, const glm::vec4& colour) {
        z.triangles.push_back({a, b, c});
        z.colors.push_back(colour);
    };
    // Ring 0 is the centre repeated, so the innermost band needs one triangle per sector. The
    // outer bands take two.
    for (int j = 0; j < 32; ++j) tri(rings[0][0], rings[1][j], rings[1][j + 1], fill);
    for (int k = 1; k <= 3; ++k)
        for (int j = 0; j < 32; ++j) {
            tri(rings[k][j], rings[k + 1][j], rings[k + 1][j + 1], fill);
            tri(rings[k][j], rings[k + 1][j + 1], rings[k][j + 1], fill);
        }
    // The rim is lifted 0.3 m against 0.22 m for the fill, so it lies 8 cm higher where both are
    // sampled at the same point.
    auto lifted = [&](double a, double r) {
        const DVec3 q = around(n, e1, e2, a, r);
        return q * (R + ground_height(terrain, q) + 0.3);
    };
    for (int i = 0; i < 40; ++i) {
        const double a0 = TAU * i / 40.0;
        const double a1 = TAU * (i + 1) / 40.0;
        const DVec3 in0 = lifted(a0, 247.5), out0 = lifted(a0, ZONE_RADIUS_M);
        const DVec3 in1 = lifted(a1, 247.5), out1 = lifted(a1, ZONE_RADIUS_M);
        tri(in0, out0, out1, rim);
        tri(in0, out1, in1, rim);
    }
    return z;
}

void territory_discs(MarkerScene& scene, const MarkerView& view, const Terrain& terrain,
                     std::span<const Building> buildings) {
    const double horizon = std::acos(view.horizon_cos());
    for (const Building& b : buildings) {
        if (static_cast<uint32_t>(b.state.tag) == 0 || b.kind != BuildingKind::MainBase) continue;
        const DVec3& n = b.normal;
        // The disc's own angular radius is added to the horizon, so a disc whose centre has just
        // passed it still shows its near edge. The clamp is needed because rounding can push the
        // dot product above 1, where acos gives NaN.
        if (std::acos(std::clamp(glm::dot(view.focus, n), -1.0, 1.0)) > horizon + ZONE_RADIUS_M / R) continue;
        const double m = metres_per_pixel(view, n * (R + ground_height(terrain, n)));
        // Skips discs under 0.85 pixels in radius, which happens once a pixel covers more than
        // about 294 m.
        if (ZONE_RADIUS_M / m < 0.85) continue;
        auto found = std::find_if(scene.zones.begin(), scene.zones.end(), [&](const ZoneMesh& z) {
            // The limit is 1 − 1e-14, an angle of about 1.4e-7 radians, so rounding differences do
            // not cause a second mesh for the same base.
            return glm::dot(z.dir, n) > 0.99999999999999 && z.side == b.faction;
        });
        if (found == scene.zones.end()) {
            scene.zones.push_back(build_zone(terrain, n, b.faction));
            // push_back may move the array, so the old iterator cannot be used any more.
            found = scene.zones.end() - 1;
        }
        for (size_t t = 0; t < found->triangles.size(); ++t)
            for (const DVec3& p : found->triangles[t]) marker_geometry_push(scene.vertices, relative(p, view.eye), found->colors[t]);
    }
}

// The returned reference points into route_cache and holds only until the next profile is added.
// build_route finishes with it before that can happen.
const std::vector<double>& route_profile(MarkerScene& scene, const Terrain& terrain, std::span<const DVec3> points,
                                         std::span<const double> cum, uint64_t key) {
    for (const RouteHeights& r : scene.route_cache)
        if (r.key == key) return r.heights;
    const double total = cum.back();
    // For a 100 m route, ceil(12.5) + 2 = 15 samples, at 0 to 112 m. Those past the end are
    // clamped to the last point, so a lookup at the very end still has a neighbour.
    const auto samples = static_cast<size_t>(std::ceil(total * 0.125)) + 2;
    RouteHeights r;
    r.key = key;
    r.heights.reserve(samples);
    for (size_t j = 0; j < samples; ++j)
        r.heights.push_back(ground_height(terrain, point_along(points, cum, PROFILE_STEP_M * double(j))));
    // Drops the profile that was sampled longest ago. A cache hit does not move an entry back in
    // line.
    if (scene.route_cache.size() >= ROUTE_CACHE_LIMIT) scene.route_cache.erase(scene.route_cache.begin());
    scene.route_cache.push_back(std::move(r));
    ++scene.profiles_sampled;
    return scene.route_cache.back().heights;
}

// A route with its cumulative lengths and each segment's angle and sine, worked out once per
// frame instead of at every point looked up along it.
struct RoutePath {
    std::span<const DVec3> points;
    std::vector<double> cum;
    std::vector<double> omega;
    std::vector<double> sin_omega;

    // Entry i of omega and sin_omega describes the segment from point i to i + 1, so the last
    // entry stays 0 and is not used. At least two points are needed, because at() reads i + 1.
    explicit RoutePath(std::span<const DVec3> p) : points(p), cum(p.size(), 0.0), omega(p.size(), 0.0), sin_omega(p.size(), 0.0) {
        for (size_t i = 1; i < p.size(); ++i) {
            const double w = std::acos(std::clamp(glm::dot(p[i - 1], p[i]), -1.0, 1.0));
            cum[i] = cum[i - 1] + R * w;
            omega[i - 1] = w;
            sin_omega[i - 1] = std::sin(w);
        }
    }
    double total() const { return cum.back(); }

    // The same point as point_along(points, cum, s).
    DVec3 at(double s) const {
        s = std::clamp(s, 0.0, total());
        // The search stops at the last segment at the latest, so i + 1 is a valid index even at
        // the route's end.
        size_t i = 0;
        while (i + 2 < cum.size() && cum[i + 1] < s) ++i;
        const double t = std::clamp((s - cum[i]) / std::max(cum[i + 1] - cum[i], 1e-6), 0.0, 1.0);
        // Coinciding points have an angle near 0, and the division by its sine below would break
        // down.
        if (omega[i] < 1e-9) return points[i];
        return normalize(points[i] * (std::sin((1.0 - t) * omega[i]) / sin_omega[i]) +
                         points[i + 1] * (std::sin(t * omega[i]) / sin_omega[i]));
    }
};

// Interpolates linearly between stored samples. At s = 20 m, x is 2.5, so the result lies halfway
// between samples 2 and 3, at 16 and 24 m. heights must not be empty, or size() − 1 would wrap.
double profile_height(const std::vector<double>& heights, double s) {
    const double last = double(heights.size() - 1);
    const double x = std::min(std::max(s, 0.0) / PROFILE_STEP_M, last);
    const auto i0 = static_cast<size_t>(std::floor(x));
    const size_t i1 = std::min(i0 + 1, heights.size() - 1);
    const double t = x - double(i0);
    return heights[i0] + (heights[i1] - heights[i0]) * t;
}

}  // namespace

MarkerView MarkerView::of(const Camera& camera, float aspect, float width, float height) {
    return {camera.view_proj(aspect), camera.eye(), camera.focus, camera.distance, width, height};
}

// Cosine of the angle from the focus to the horizon, for an eye at that distance above a sphere of
// radius R. A distance equal to R gives 0.5, which is 60 degrees.
double MarkerView::horizon_cos() const { return std::min(1.0, R / (R + std::max(distance, 1.0))); }

// Compares cosines instead of angles, which saves an acos: a larger cosine means a point nearer
// the focus. Both directions must have unit length.
bool MarkerView::visible(const DVec3& q) const { return glm::dot(q, focus) >= horizon_cos(); }

double ground_height(const Terrain& terrain, const DVec3& q) {
    if (terrain.flat) return terrain.flat_height;
    return terrain.sample_level(0, terrain.lon_fraction(q), terrain::colat_fraction(q)) - terrain.base_height +
           terrain::detail_noise_lod(terrain.seed, q, 0.0, 0.0);
}

// Projects the point and a second one a metre to the side, then inverts their distance in pixels.
// Normalised coordinates span 2 units across the screen, hence the factor 0.5: a step of 0.01 at a
// width of 1920 is 9.6 pixels, or about 0.104 m per pixel. If either projection fails or the step
// has no visible length, the answer is 1.
double metres_per_pixel(const MarkerView& view, const DVec3& world) {
    const glm::vec3 p = relative(world, view.eye);
    // The step is at right angles to the line of sight, so it is not foreshortened. When that line
    // runs along the y axis the cross product vanishes, and the x axis is used.
    glm::vec3 s = glm::cross(p, glm::vec3(0.0f, 1.0f, 0.0f));
    const float len = glm::length(s);
    s = len > 0.0f && std::isfinite(len) ? s / len : glm::vec3(1.0f, 0.0f, 0.0f);
    glm::vec3 a, b;
    double m = 1.0;
    if (project_ndc(view.view_proj, p, a) && project_ndc(view.view_proj, p + s, b)) {
        const glm::vec2 d = (glm::vec2(b) - glm::vec2(a)) * glm::vec2(view.width, view.height) * 0.5f;
        const float dl = glm::length(d);
        m = dl < 1e-6f ? 1.0 : 1.0 / double(dl);
    }
    return std::clamp(m, 0.001, 5000.0);
}

// The key depends on the number of points, their order and their coordinates. The lowest 12 of the
// 52 mantissa bits are dropped, so tiny numeric noise usually leaves the key unchanged and the
// cached profile in use.
uint64_t route_key(std::span<const DVec3> points) {
    uint64_t k = points.size();
    for (const DVec3& p : points)
        for (double c : {p.x, p.y, p.z}) k = (k * KEY_PRIME) ^ (std::bit_cast<uint64_t>(c) >> 12);
    return k;
}

// Finds the segment holding s and interpolates along its great circle. With cum = {0, 100, 300}
// and s = 150, i is 1 and t is 0.25. route_profile samples heights with this function while dashes
// are placed with RoutePath::at, so a change to one must be made in the other.
DVec3 point_along(std::span<const DVec3> points, std::span<const double> cum, double s) {
    const double total = cum.back();
    s = std::clamp(s, 0.0, total);
    size_t i = 0;
    while (i + 2 < cum.size() && cum[i + 1] < s) ++i;
    const double t = std::clamp((s - cum[i]) / std::max(cum[i + 1] - cum[i], 1e-6), 0.0, 1.0);
    const DVec3& a = points[i];
    const DVec3& b = points[i + 1];
    const double omega = std::acos(std::clamp(glm::dot(a, b), -1.0, 1.0));
    if (omega < 1e-9) return a;
    const double so = std::sin(omega);
    return normalize(a * (std::sin((1.0 - t) * omega) / so) + b * (std::sin(t * omega) / so));
}

glm::vec3 draped_vertex(const MarkerView& view, const Terrain& terrain, const DVec3& q, double lift) {
    return relative(q * (R + ground_height(terrain, q) + lift), view.eye);
}

namespace {

// The 41 inner and 41 outer edge points of a ring band, in world space: neighbouring segments
// share their edge points, so each is draped once.
void ring_points(std::vector<DVec3>& out, const Terrain& terrain, const DVec3& n, const DVec3& e1, const DVec3& e2,
                 double r0, double r1, double lift) {
    auto draped = [&](const DVec3& q) { return q * (R + ground_height(terrain, q) + lift); };
    for (int i = 0; i <= 40; ++i) {
        const double a = TAU * i / 40.0;
        // With a zero inner radius all the inner points are the centre. Two entries back lies the
        // previous inner point, and copying it avoids sampling the terrain again.
        out.push_back(r0 == 0.0 && i > 0 ? out[out.size() - 2] : draped(around(n, e1, e2, a, r0)));
        out.push_back(draped(around(n, e1, e2, a, r1)));
    }
}

// Six vertices per segment from the points ring_points left at `first`.
void push_ring_points(std::vector<MarkerVertex>& out, std::span<const DVec3> pts, const DVec3& eye,
                      const glm::vec4& color) {
    for (int i = 0; i < 40; ++i) {
        // Inner points sit at even indices and outer ones at odd. Segment i uses 2i to 2i + 3, and
        // the last one, 39, ends at index 81.
        const glm::vec3 in0 = relative(pts[2 * i], eye), out0 = relative(pts[2 * i + 1], eye);
        const glm::vec3 in1 = relative(pts[2 * i + 2], eye), out1 = relative(pts[2 * i + 3], eye);
        for (const glm::vec3& p : {in0, out0, out1, in0, out1, in1}) marker_geometry_push(out, p, color);
    }
}

constexpr size_t RING_POINTS = 82;

// A beacon's two rings in world space: the ring, then the dot.
void beacon_points(std::vector<DVec3>& out, const Terrain& terrain, const DVec3& target, double m) {
    const auto [e1, e2] = tangent_basis(target);
    // The radii and lift are multiples of m, the metres per pixel, so a beacon keeps its size on
    // screen. At m = 10 the ring runs from 70 to 100 m and floats 30 m up. The floor of 1.5 m
    // applies once m drops below 0.5.
    const double lift = std::max(3.0 * m, 1.5);
    ring_points(out, terrain, target, e1, e2, 7.0 * m, 10.0 * m, lift);
    ring_points(out, terrain, target, e1, e2, 0.0, 3.0 * m, lift);
}

void push_beacon_points(std::vector<MarkerVertex>& out, std::span<const DVec3> pts, const DVec3& eye,
                        const glm::vec4& ring, const glm::vec4& dot) {
    // The split relies on the order in which beacon_points writes: 82 ring points, then 82 for the
    // dot.
    push_ring_points(out, pts.first(RING_POINTS), eye, ring);
    push_ring_points(out, pts.subspan(RING_POINTS, RING_POINTS), eye, dot);
}

}  // namespace

void push_ring(std::vector<MarkerVertex>& out, const MarkerView& view, const Terrain& terrain, const DVec3& n,
               const DVec3& e1, const DVec3& e2, double r0, double r1, const glm::vec4& color, double lift) {
    std::vector<DVec3> pts;
    pts.reserve(RING_POINTS);
    ring_points(pts, terrain, n, e1, e2, r0, r1, lift);
    push_ring_points(out, pts, view.eye, color);
}

void push_beacon(std::vector<MarkerVertex>& out, const MarkerView& view, const Terrain& terrain, const DVec3& target,
                 double m, const glm::vec4& ring, const glm::vec4& dot) {
    std::vector<DVec3> pts;
    pts.reserve(2 * RING_POINTS);
    beacon_points(pts, terrain, target, m);
    push_beacon_points(out, pts, view.eye, ring, dot);
}

// Lays dashes 14 pixels long, one every 24 pixels, each made of three quads so that it follows the
// ground. The scale is measured afresh at each dash: at m = 2 a dash is 28 m long and 8 m wide,
// and the next starts 48 m on.
void build_route(MarkerScene& scene, const MarkerView& view, const Terrain& terrain, std::span<const DVec3> points,
                 const glm::vec4& color) {
    const RoutePath path(points);
    const double total = path.total();
    if (total < 2.0) return;
    const std::vector<double>& heights = route_profile(scene, terrain, points, path.cum, route_key(points));
    double s = 0.0;
    for (size_t dash = 0; dash < MAX_DASHES; ++dash) {
        const DVec3 start = path.at(s);
        // Drawing ends at the first dash that starts beyond the horizon.
        if (!view.visible(start)) break;
        const double m = metres_per_pixel(view, start * (R + profile_height(heights, s)));
        // The last dash is cut off at the end of the route.
        const double length = std::min(s + 14.0 * m, total) - s;
        const double half_width = 2.0 * m;
        const double lift = std::max(3.0 * m, 1.0);
        // The three pieces share their ends: four points along the dash.
        std::array<double, 4> at;
        std::array<DVec3, 4> p;
        for (int k = 0; k <= 3; ++k) {
            at[k] = s + k / 3.0 * length;
            p[k] = k == 0 ? start : path.at(at[k]);
        }
        for (int k = 0; k < 3; ++k) {
            const DVec3& pa = p[k];
            const DVec3& pb = p[k + 1];
            // Coinciding ends have no visible area; any fixed forward serves.
            const DVec3 f = try_normalize(pb - pa).value_or(DVec3(1.0, 0.0, 0.0));
            // Points sideways, at right angles to both the local up direction and the dash. It is
            // added to unit directions, so the width in metres is divided by R. If no such
            // direction exists, the zero vector gives the piece no width.
            const DVec3 side = try_normalize(glm::cross(pa, f)).value_or(DVec3(0.0)) * (half_width / R);
            const double ra = R + profile_height(heights, at[k]) + lift;
            const double rb = R + profile_height(heights, at[k + 1]) + lift;
            // Each corner is normalised again before scaling, so both edges of the dash stand at
            // the height of its middle line.
            const glm::vec3 a_minus = relative(normalize(pa - side) * ra, view.eye);
            const glm::vec3 a_plus = relative(normalize(pa + side) * ra, view.eye);
            const glm::vec3 b_plus = relative(normalize(pb + side) * rb, view.eye);
            const glm::vec3 b_minus = relative(normalize(pb - side) * rb, view.eye);
            for (const glm::vec3& v : {a_minus, a_plus, b_plus, a_minus, b_plus, b_minus}) marker_geometry_push(scene.vertices, v, color);
        }
        s += 24.0 * m;
        if (s >= total) break;
    }
}

// Takes over last frame's points when target and scale match exactly, which saves the terrain
// sampling while the camera rests. Any change in m drapes the beacon anew.
std::span<const DVec3> MarkerScene::beacon(const DVec3& target, double m, const Terrain& terrain) {
    for (BeaconPoints& b : last_beacons)
        if (b.target == target && b.m == m) {
            // The move empties the old entry, so it must not match again for a second beacon at
            // the same target. metres_per_pixel never returns less than 0.001, so −1 matches no
            // request.
            beacons.push_back(std::move(b));
            b.m = -1.0;  // taken
            return beacons.back().points;
        }
    BeaconPoints b{target, m, {}};
    b.points.reserve(2 * RING_POINTS);
    beacon_points(b.points, terrain, target, m);
    beacons.push_back(std::move(b));
    return beacons.back().points;
}

void MarkerScene::build(const MarkerView& view, const Terrain& terrain, std::span<const Building> buildings) {
    vertices.clear();
    // Last frame's beacons become the pool that beacon() searches, and the older pool is thrown
    // away. An entry nobody asks for in this frame is therefore gone after the next swap.
    std::swap(last_beacons, beacons);
    beacons.clear();
    territory_discs(*this, view, terrain, buildings);
    const std::vector<MarkerOrder>* lists[2] = {&orders, &rallies};
    for (int list = 0; list < 2; ++list)
        for (const MarkerOrder& o : *lists[list]) {
            if (view.visible(o.target)) {
                const double m = metres_per_pixel(view, o.target * (R + ground_height(terrain, o.target)));
                push_beacon_points(vertices, beacon(o.target, m, terrain), view.eye, BEACON_RING[list],
                                   BEACON_DOT[list]);
            }
            // The route is drawn even when its target is out of sight. Two points are the minimum,
            // because the path lookup reads the end of a segment.
            if (o.route.size() >= 2) build_route(*this, view, terrain, o.route, DASHES[list]);
        }
}

// Zones and route heights are looked up by position alone, with no mark of the terrain they came
// from. If they were kept, markers of the next game could be draped on the old ground.
void MarkerScene::forget_game() {
    beacons.clear();
    last_beacons.clear();
    zones.clear();
    route_cache.clear();
    orders.clear();
    rallies.clear();
    vertices.clear();
}

// Keeps the capacity while it suffices and otherwise takes the next power of two, so 1000 gives
// 1024 and 1025 gives 2048. It never shrinks. std::bit_ceil is undefined above 2^63, so total must
// stay at or below that.
uint64_t grown_capacity(uint64_t capacity, uint64_t total) {
    if (total <= capacity) return capacity;
    return total < 2 ? 1 : std::bit_ceil(total);
}

}  // namespace vesk::markers
