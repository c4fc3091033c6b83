// The cap mesh: its grid and angles, flat and non-flat heights, and the height of the drawn
// surface under a direction.

#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>

#include "core/env.h"
#include "globe/globe_cap.h"
#include "camera/camera.h"
#include "relief.h"

namespace vesk::globe {
namespace {

// Builds caps over flat ground and over the test relief and compares them with what the grid must
// give. GlobeCap::build turns a focus direction, an altitude and the view shape into vertices
// stored relative to cap.origin; cap_indices joins them into triangles, and cap_height_at reads a
// height back from the finished mesh. The tests recover heights and directions from the vertices
// by adding the origin back in double precision.
const DVec3 GLOBE_CAP_FOCUS = glm::normalize(DVec3{0.3299265994965099, 0.25894239172604866, 0.907798037402518});
constexpr float FOV_26 = 0.45378559827804565f;
constexpr float GLOBE_CAP_WIDE = 16.0f / 9.0f;

// The position is widened to double before the origin is added; a planet-sized sum in float would
// lose the centimetres these tests check.
double height_of(const GlobeCap& cap, const CapVertex& v) { return glm::length(DVec3(v.pos) + cap.origin) - R; }

TEST(GlobeCap, AnglesFollowTheAltitude) {
    EXPECT_NEAR(cap_angle(600.0), 0.022755, 1e-6);
    EXPECT_NEAR(cap_angle(20'000'000.0), 1.4996, 1e-4);
    EXPECT_EQ(cap_angle(24'000'000.0), 1.52);
    GlobeCap cap = GlobeCap::build(Terrain::flat_terrain(), GLOBE_CAP_FOCUS, 600.0, GLOBE_CAP_WIDE, FOV_26);
    EXPECT_NEAR(cap.cap_angle, 0.022755, 1e-6);
    EXPECT_NEAR(cap.inner_angle, 1.563e-4, 0.001e-4);
    EXPECT_EQ(cap.origin, R * GLOBE_CAP_FOCUS);
}

TEST(GlobeCap, IndicesCloseTheGridWithoutWrapping) {
    auto idx = cap_indices();
    // 161 columns by 97 rings give 15,617 vertices, so 15,616 is the last index; 160 by 96 cells
    // of two triangles give 92,160 indices. Each ring stores its first column again as column 160,
    // so no cell has to wrap.
    ASSERT_EQ(idx.size(), 92'160u);
    EXPECT_EQ(*std::max_element(idx.begin(), idx.end()), 15'616u);
    // The first cell joins vertices 0 and 1 of ring 0 to 161 and 162 of ring 1.
    EXPECT_EQ(std::vector<uint32_t>(idx.begin(), idx.begin() + 6), (std::vector<uint32_t>{0, 161, 1, 161, 162, 1}));
}

TEST(GlobeCap, FlatTerrainHasZeroHeightsAndRadialNormals) {
    GlobeCap cap = GlobeCap::build(Terrain::flat_terrain(), GLOBE_CAP_FOCUS, 600.0, GLOBE_CAP_WIDE, FOV_26);
    ASSERT_EQ(cap.vertices.size(), 15'617u);
    for (const CapVertex& v : cap.vertices) {
        DVec3 dir = glm::normalize(DVec3(v.pos) + cap.origin);
        ASSERT_NEAR(height_of(cap, v), 0.0, 0.01);
        ASSERT_NEAR(glm::length(DVec3(v.normal) - dir), 0.0, 1e-6);
    }
    // The origin is the focus on the sphere, so with zero height the whole centre ring sits
    // exactly on it.
    for (uint32_t c = 0; c < 161; ++c) EXPECT_EQ(cap.vertices[c].pos, glm::vec3(0.0f)) << c;
}

TEST(GlobeCap, CentreRingIsTheFocusAndTheLastColumnMeetsTheFirst) {
    const auto& terrain = *test::relief();
    GlobeCap cap = GlobeCap::build(terrain, GLOBE_CAP_FOCUS, 2000.0, GLOBE_CAP_WIDE, FOV_26);
    for (uint32_t c = 1; c < 161; ++c) EXPECT_EQ(cap.vertices[c].pos, cap.vertices[0].pos) << c;
    EXPECT_NEAR(glm::length(glm::normalize(DVec3(cap.vertices[0].pos) + cap.origin) - GLOBE_CAP_FOCUS), 0.0, 1e-9);
    for (uint32_t w = 0; w < 97; ++w) {
        const CapVertex& first = cap.vertices[161 * w];
        const CapVertex& last = cap.vertices[161 * w + 160];
        EXPECT_NEAR(glm::length(last.pos - first.pos), 0.0f, 1e-3f) << w;
    }
    // Non-flat: the relief shows in heights and normals.
    double lo = 1e9, hi = -1e9;
    for (const CapVertex& v : cap.vertices) {
        lo = std::min(lo, height_of(cap, v));
        hi = std::max(hi, height_of(cap, v));
    }
    EXPECT_GT(hi - lo, 1.0);
}

TEST(GlobeCap, HeightUnderADirectionIsTheDrawnSurface) {
    EXPECT_FALSE(cap_height_at(GlobeCap{}, GLOBE_CAP_FOCUS));  // before the first cap
    GlobeCap flat = GlobeCap::build(Terrain::flat_terrain(), GLOBE_CAP_FOCUS, 2000.0, GLOBE_CAP_WIDE, FOV_26);
    auto centre = cap_height_at(flat, GLOBE_CAP_FOCUS * 5.0);  // any length
    ASSERT_TRUE(centre);
    EXPECT_NEAR(*centre, 0.0, 1e-6);

    // Over relief: inside the cap the answer lies between the heights of the cell's corners.
    const auto& terrain = *test::relief();
    GlobeCap cap = GlobeCap::build(terrain, GLOBE_CAP_FOCUS, 2000.0, GLOBE_CAP_WIDE, FOV_26);
    // Perpendicular to the focus, so a turn about it by some angle moves the direction by exactly
    // that angle away from the cap's centre.
    const DVec3 axis = glm::normalize(glm::cross(GLOBE_CAP_FOCUS, DVec3{0, 1, 0}));
    int hits = 0;
    for (double share : {0.013, 0.1, 0.37, 0.5, 0.77, 0.9}) {
        DVec3 dir = camera::rotate_about(GLOBE_CAP_FOCUS, axis, share * cap.cap_angle);
        auto h = cap_height_at(cap, dir);
        if (!h) continue;
        ++hits;
        double lo = 1e9, hi = -1e9;
        for (const CapVertex& v : cap.vertices) {
            DVec3 p = DVec3(v.pos) + cap.origin;
            // The difference of two unit vectors is the chord, close to the angle when small. If
            // no vertex is this near, lo stays at 1e9 and the check below fails instead of passing
            // unseen.
            if (glm::length(glm::normalize(p) - dir) < 2.0 * cap.cap_angle / 29.0) {
                lo = std::min(lo, glm::length(p) - R);
                hi = std::max(hi, glm::length(p) - R);
            }
        }
        EXPECT_GE(*h, lo - 0.01) << share;
        EXPECT_LE(*h, hi + 0.01) << share;
    }
    EXPECT_GE(hits, 5);
    DVec3 beyond = camera::rotate_about(GLOBE_CAP_FOCUS, axis, cap.cap_angle + 1e-6);
    EXPECT_FALSE(cap_height_at(cap, beyond));
    DVec3 beyond_flat = camera::rotate_about(GLOBE_CAP_FOCUS, axis, flat.cap_angle + 1e-6);
    EXPECT_FALSE(cap_height_at(flat, beyond_flat));
}

// A value counts when the whole text is a finite number, so the trailing letter refuses 12x. While
// the override is in scope, a build asked for 600 m gets the angle of 200,000 m.
TEST(GlobeCap, StaleSwitchReplacesTheBuildAltitudeOnlyWithAFiniteNumber) {
    EXPECT_EQ(parse_cap_stale("200000"), 200'000.0);
    EXPECT_EQ(parse_cap_stale("1e3"), 1000.0);
    for (const char* bad : {"inf", "-inf", "nan", "abc", "", "12x"}) EXPECT_FALSE(parse_cap_stale(bad)) << bad;
    EXPECT_FALSE(parse_cap_stale(std::nullopt));
    env::Override stale("VESK_CAP_STALE", "200000");
    GlobeCap cap = GlobeCap::build(Terrain::flat_terrain(), GLOBE_CAP_FOCUS, 600.0, GLOBE_CAP_WIDE, FOV_26);
    EXPECT_EQ(cap.cap_angle, cap_angle(200'000.0));
}

}  // namespace
}  // namespace vesk::globe
