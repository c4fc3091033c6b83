// Order markers on the CPU: discs per main base and side, beacons and dashes of fixed screen
// size, the horizon, the route cache and its key, and the buffer's growth rule.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include <glm/geometric.hpp>

#include "app/app_state.h"
#include "markers/marker_geometry.h"
#include "markers/marker_renderer.h"

namespace vesk::markers {
namespace {

const Terrain MARKER_GEOMETRY_FLAT = Terrain::flat_terrain();
// A unit direction from the globe's centre. Its negation is the far side, which the tests use as
// an order's target when they want no beacon.
const DVec3 MARKER_GEOMETRY_FOCUS = normalize(DVec3(0.3, 0.25, 0.9));
constexpr float MARKER_GEOMETRY_WIDTH = 640.0f;
constexpr float MARKER_GEOMETRY_HEIGHT = 480.0f;

Camera marker_geometry_camera_at(double distance) {
    Camera c;
    c.focus = MARKER_GEOMETRY_FOCUS;
    c.distance = c.target_distance = distance;
    return c;
}

MarkerView view_at(double distance) { return MarkerView::of(marker_geometry_camera_at(distance), MARKER_GEOMETRY_WIDTH / MARKER_GEOMETRY_HEIGHT, MARKER_GEOMETRY_WIDTH, MARKER_GEOMETRY_HEIGHT); }

// Pixel position of a camera-relative point.
glm::dvec2 pixel(const MarkerView& v, const glm::vec3& p) {
    const glm::vec4 clip = v.view_proj * glm::vec4(p, 1.0f);
    // Dividing by w gives -1 to 1 on both axes. Pixel rows count downward while clip y points up,
    // hence the flip: y / w = 1 lands on row 0 and -1 on row 480.
    return {(clip.x / clip.w + 1.0) * 0.5 * MARKER_GEOMETRY_WIDTH, (1.0 - clip.y / clip.w) * 0.5 * MARKER_GEOMETRY_HEIGHT};
}

// A point `metres` east of the focus along the ground.
DVec3 marker_geometry_east(double metres) { return offset_on_sphere(MARKER_GEOMETRY_FOCUS, tangent_basis(MARKER_GEOMETRY_FOCUS).east, {}, metres / R, 0.0); }

// Evenly spaced points with both ends included: 0 to 300 m in 8 points gives steps of 300 / 7,
// about 42.9 m. It needs at least two points, because points - 1 is the divisor.
std::vector<DVec3> route_east(double from_m, double to_m, int points = 8) {
    std::vector<DVec3> r;
    for (int i = 0; i < points; ++i) r.push_back(marker_geometry_east(from_m + (to_m - from_m) * i / (points - 1)));
    return r;
}

Building main_base(const DVec3& at, uint8_t side) {
    Building b = Building::create(BuildingKind::MainBase, at, {0.0, 1.0, 0.0}, BuildingState::operational());
    b.faction = side;
    return b;
}

// Six triangles of three vertices each, with no sharing between triangles.
constexpr size_t DASH_VERTICES = 18;
// The ring takes the first 240 vertices, 40 segments of 6, and the dot takes the other 240.
constexpr size_t BEACON_VERTICES = 480;

TEST(MarkerGeometry, ShortRoutesAndTheRouteCache) {
    struct Case {
        double length_m;
        bool dashed;
    };
    // The shortest route that gets dashes lies between these two lengths. Below it the route must
    // not take up a cache entry either.
    for (const Case c : {Case{1.9, false}, Case{2.5, true}}) {
        MarkerScene scene;
        scene.orders.push_back({marker_geometry_east(c.length_m), route_east(0.0, c.length_m, 2)});
        const MarkerView v = view_at(40.0);
        scene.orders[0].target = -MARKER_GEOMETRY_FOCUS;  // no beacon: only the route counts here
        scene.build(v, MARKER_GEOMETRY_FLAT, {});
        EXPECT_EQ(!scene.vertices.empty(), c.dashed) << c.length_m;
        EXPECT_EQ(scene.vertices.size() % DASH_VERTICES, 0u);
        EXPECT_EQ(scene.route_cache.size(), c.dashed ? 1u : 0u);
    }

    MarkerScene scene;
    const MarkerView v = view_at(500.0);
    scene.orders.push_back({-MARKER_GEOMETRY_FOCUS, route_east(0.0, 300.0)});
    for (int frame = 0; frame < 3; ++frame) scene.build(v, MARKER_GEOMETRY_FLAT, {});
    // The view and route stay the same for three frames, so the ground profile is sampled in the
    // first and reused in the other two.
    EXPECT_EQ(scene.profiles_sampled, 1u);

    scene.orders.clear();
    // Lengths of 100 to 116 m give 17 new keys on top of the cached 300 m route. Of these 18 the
    // two oldest must go, which leaves 16.
    for (int i = 0; i < 17; ++i) scene.orders.push_back({-MARKER_GEOMETRY_FOCUS, route_east(0.0, 100.0 + i)});
    scene.build(v, MARKER_GEOMETRY_FLAT, {});
    ASSERT_EQ(scene.route_cache.size(), ROUTE_CACHE_LIMIT);
    EXPECT_EQ(scene.route_cache.front().key, route_key(scene.orders[1].route));  // 300 m and the first 100 m gone
    EXPECT_EQ(scene.route_cache.back().key, route_key(scene.orders[16].route));
}

TEST(MarkerGeometry, RouteKeyIgnoresTheTwelveLowestMantissaBits) {
    // The 64-bit FNV prime. Each step of the expected value below multiplies by it and then XORs
    // in one coordinate's shifted bits; y and z are zero here, so their XOR changes nothing.
    const uint64_t P = 0x100000001b3ull;
    // 0x3FF0000000000000 is the bit pattern of the double 1.0, and the shift drops its twelve
    // lowest bits.
    const uint64_t one = 0x3FF0000000000000ull >> 12;
    const DVec3 x_axis{1.0, 0.0, 0.0};
    EXPECT_EQ(route_key(std::vector<DVec3>{x_axis}), ((((1 * P) ^ one) * P) ^ 0) * P ^ 0);

    const DVec3 p{0.6, 0.8, 0.0};
    auto with_x_bits = [&](uint64_t flip) {
        DVec3 q = p;
        q.x = std::bit_cast<double>(std::bit_cast<uint64_t>(p.x) ^ flip);
        return std::vector<DVec3>{q, x_axis};
    };
    const uint64_t base = route_key(std::vector<DVec3>{p, x_axis});
    // 0xFFF flips exactly the dropped bits, while 0x1000 flips the lowest one that is kept. For x
    // = 0.6 that bit is worth 2^-41, so only tiny differences share a key.
    EXPECT_EQ(route_key(with_x_bits(0xFFF)), base);
    EXPECT_NE(route_key(with_x_bits(0x1000)), base);
    // Repeating the last point must change the key too, so routes of different point counts stay
    // apart.
    EXPECT_NE(route_key(std::vector<DVec3>{p, x_axis, x_axis}), base);
}

TEST(MarkerGeometry, DiscsPerBaseAndSideSkippedWhenTooSmall) {
    const Building own = main_base(MARKER_GEOMETRY_FOCUS, 0);
    const Building enemy = main_base(MARKER_GEOMETRY_FOCUS, 1);
    struct Case {
        double distance;
        std::vector<Building> bases;
        size_t zones;
    };
    // Both bases stand on the same spot, so the second disc can only come from the differing side.
    // From 8,000 km the disc is too small on screen, and no mesh is cached for it.
    for (const Case& c : {Case{500.0, {own}, 1}, Case{500.0, {own, enemy}, 2}, Case{8'000'000.0, {own}, 0}}) {
        MarkerScene scene;
        scene.build(view_at(c.distance), MARKER_GEOMETRY_FLAT, c.bases);
        EXPECT_EQ(scene.zones.size(), c.zones) << c.distance;
        // One disc is 224 fill and 80 rim triangles, 304 * 3 = 912 vertices, so two discs give
        // 1824.
        EXPECT_EQ(scene.vertices.size(), c.zones * (DISC_FILL_TRIANGLES + DISC_RIM_TRIANGLES) * 3);
        for (const ZoneMesh& z : scene.zones) {
            EXPECT_EQ(z.triangles.size(), 224u + 80u);
            // Colours are held per triangle, not per vertex.
            EXPECT_EQ(z.colors.size(), z.triangles.size());
        }
    }
    // A later frame copies the cached disc instead of building another.
    MarkerScene scene;
    for (int frame = 0; frame < 2; ++frame) scene.build(view_at(500.0), MARKER_GEOMETRY_FLAT, std::vector<Building>{own});
    EXPECT_EQ(scene.zones.size(), 1u);
}

TEST(MarkerGeometry, BeaconAndDashesHaveFixedScreenSizes) {
    const MarkerView v = view_at(300.0);
    MarkerScene scene;
    // With an empty route the vertices are the beacon's alone, so fixed indices can be used below.
    scene.orders.push_back({MARKER_GEOMETRY_FOCUS, {}});
    scene.build(v, MARKER_GEOMETRY_FLAT, {});
    ASSERT_EQ(scene.vertices.size(), BEACON_VERTICES);
    const glm::dvec2 centre = pixel(v, scene.vertices[240].pos);  // the dot's first vertex is its centre
    // Each ring segment starts with a vertex on the inner edge, 7 px from the centre, followed by
    // one on the outer edge at 10 px. In the dot the second vertex of each segment lies on its
    // rim, at 3 px.
    for (size_t seg = 0; seg < 40; ++seg) {
        EXPECT_NEAR(glm::length(pixel(v, scene.vertices[seg * 6].pos) - centre), 7.0, 0.1);
        EXPECT_NEAR(glm::length(pixel(v, scene.vertices[seg * 6 + 1].pos) - centre), 10.0, 0.1);
        EXPECT_NEAR(glm::length(pixel(v, scene.vertices[240 + seg * 6 + 1].pos) - centre), 3.0, 0.1);
    }

    scene.orders = {{-MARKER_GEOMETRY_FOCUS, route_east(0.0, 150.0)}};
    scene.build(v, MARKER_GEOMETRY_FLAT, {});
    // The loop measures two dashes and the gap after each, so it reads the starting edge of a
    // third.
    ASSERT_GE(scene.vertices.size(), 3 * DASH_VERTICES);
    // Halfway between two corners on the same end of a dash lies its centre line, where length and
    // gap are measured.
    auto mid = [&](size_t i, size_t j) { return (pixel(v, scene.vertices[i].pos) + pixel(v, scene.vertices[j].pos)) * 0.5; };
    for (size_t dash = 0; dash < 2; ++dash) {
        const size_t b = dash * DASH_VERTICES;
        const glm::dvec2 start = mid(b, b + 1);
        // Vertices 0 and 1 of a dash are the corners of its start, 14 and 17 those of its end. A
        // dash is 14 px long and 4 px wide, and the gap is 10 px, so the pattern repeats every 24
        // px.
        const glm::dvec2 end = mid(b + 14, b + 17);
        EXPECT_NEAR(glm::length(end - start), 14.0, 0.2);
        EXPECT_NEAR(glm::length(pixel(v, scene.vertices[b + 1].pos) - pixel(v, scene.vertices[b].pos)), 4.0, 0.1);
        EXPECT_NEAR(glm::length(mid(b + DASH_VERTICES, b + DASH_VERTICES + 1) - end), 10.0, 0.2);
    }

    // At this zoom 30 km would need more dashes than the cap allows, so the output stops at
    // exactly MAX_DASHES.
    scene.orders = {{-MARKER_GEOMETRY_FOCUS, route_east(0.0, 30'000.0)}};
    scene.build(v, MARKER_GEOMETRY_FLAT, {});
    EXPECT_EQ(scene.vertices.size(), MAX_DASHES * DASH_VERTICES);
}

TEST(MarkerGeometry, TheHorizonEndsBeaconsAndRoutes) {
    // A coarse 16 × 12 surface: toward the horizon the dashes shrink on the ground, and with
    // big pixels the horizon comes before the 600th dash.
    MarkerView v = view_at(20'000.0);
    v.width = 16.0f;
    v.height = 12.0f;
    // The arc cosine gives the ground angle to the horizon, and the globe's radius turns it into
    // metres.
    const double horizon_m = std::acos(v.horizon_cos()) * R;
    MarkerScene scene;
    // The target lies at twice the horizon distance, so its beacon is hidden, while the route
    // starts in view and has to be cut on the way.
    scene.orders.push_back({marker_geometry_east(2.0 * horizon_m), route_east(0.0, 2.0 * horizon_m, 64)});
    scene.build(v, MARKER_GEOMETRY_FLAT, {});
    ASSERT_EQ(scene.vertices.size() % DASH_VERTICES, 0u);  // dashes only: no beacon
    const size_t dashes = scene.vertices.size() / DASH_VERTICES;
    EXPECT_GT(dashes, 1u);
    EXPECT_LT(dashes, MAX_DASHES);
    const glm::vec3 last = scene.vertices[(dashes - 1) * DASH_VERTICES].pos;
    // Vertex positions are relative to the camera, so the eye is added back before normalizing to
    // a direction from the globe's centre.
    const DVec3 last_dir = normalize(DVec3(last) + v.eye);
    EXPECT_TRUE(v.visible(last_dir));
    // Together with the visibility check this brackets the cut: the last dash is still in view,
    // yet at least 80% of the way to the horizon, so the route did not stop early.
    EXPECT_GT(ground_angle(last_dir, MARKER_GEOMETRY_FOCUS) * R, 0.8 * horizon_m);

    // This route starts at 1.2 times the horizon distance and runs away from the camera, so not
    // even a first dash may appear.
    scene.orders = {{marker_geometry_east(3.0 * horizon_m), route_east(1.2 * horizon_m, 3.0 * horizon_m)}};
    scene.build(v, MARKER_GEOMETRY_FLAT, {});
    EXPECT_TRUE(scene.vertices.empty());
}

TEST(MarkerGeometry, ARepeatedFrameMatchesAFreshOneBitForBit) {
    const MarkerView v = view_at(800.0);
    const std::vector<Building> bases{main_base(MARKER_GEOMETRY_FOCUS, 0)};
    // The second order has no route, and its negative distance puts it 60 m west. That is why two
    // beacons but a single sampled profile are expected at the end.
    const std::vector<MarkerOrder> orders{{marker_geometry_east(120.0), route_east(0.0, 120.0)}, {marker_geometry_east(-60.0), {}}};
    MarkerScene repeated;
    repeated.orders = orders;
    for (int frame = 0; frame < 3; ++frame) repeated.build(v, MARKER_GEOMETRY_FLAT, bases);
    MarkerScene fresh;
    fresh.orders = orders;
    fresh.build(v, MARKER_GEOMETRY_FLAT, bases);
    ASSERT_EQ(repeated.vertices.size(), fresh.vertices.size());
    for (size_t i = 0; i < fresh.vertices.size(); ++i) {
        // Exact equality, with no tolerance: geometry taken from the caches must not differ from
        // freshly built geometry even by rounding.
        ASSERT_EQ(repeated.vertices[i].pos, fresh.vertices[i].pos) << i;
        ASSERT_EQ(repeated.vertices[i].color, fresh.vertices[i].color) << i;
    }
    EXPECT_EQ(repeated.beacons.size(), 2u);
    EXPECT_EQ(repeated.profiles_sampled, 1u);
}

TEST(MarkerGeometry, VertexBufferGrowsToTheNextPowerOfTwo) {
    // The first argument is the present capacity, the second the count needed. 70000 does not fit
    // in 65536 and moves up to 2^17 = 131072, while a count that fits, even exactly, changes
    // nothing, so the buffer never shrinks.
    EXPECT_EQ(grown_capacity(65536, 70000), 131072u);
    EXPECT_EQ(grown_capacity(65536, 65536), 65536u);
    EXPECT_EQ(grown_capacity(65536, 0), 65536u);
    EXPECT_EQ(grown_capacity(0, 1), 1u);
    EXPECT_EQ(grown_capacity(131072, 140000), 262144u);
}

TEST(MarkerGeometry, LeavingTheGameEmptiesBothCaches) {
    AppState s;
    s.marker_renderer.emplace();
    // Held by reference across the return to the menu, so the scene must be emptied in place;
    // destroying the renderer would leave this dangling.
    MarkerScene& scene = s.marker_renderer->scene;
    scene.orders.push_back({-MARKER_GEOMETRY_FOCUS, route_east(0.0, 50.0)});
    scene.build(view_at(500.0), MARKER_GEOMETRY_FLAT, std::vector<Building>{main_base(MARKER_GEOMETRY_FOCUS, 0)});
    // Both caches must be filled first, or finding them empty afterwards would prove nothing.
    ASSERT_EQ(scene.zones.size(), 1u);
    ASSERT_EQ(scene.route_cache.size(), 1u);
    s.return_to_main_menu();
    EXPECT_TRUE(scene.zones.empty());
    EXPECT_TRUE(scene.route_cache.empty());
    EXPECT_TRUE(scene.orders.empty());
}

}  // namespace
}  // namespace vesk::markers
