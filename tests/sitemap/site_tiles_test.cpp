// Build-site tiles on the CPU: nothing for no cells, the 8,192-tile cap, the pole's tangent
// frame and corners draped 0.55 m above the relief at their own directions.

#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "sitemap/site_tiles.h"
#include "sitemap/sitemap_renderer.h"

namespace vesk::sitemap {
namespace {

// A height field rising 1,000 m per grid column eastwards (with the detail noise on top).
Terrain slope_terrain() {
    Terrain t;
    t.width = 64;
    t.height = 32;
    t.grid.resize(t.width * t.height);
    for (uint64_t y = 0; y < t.height; ++y)
        for (uint64_t x = 0; x < t.width; ++x) t.grid[y * t.width + x] = float(x) * 1000.0f;
    t.metres_per_column = 2.0 * 3.141592653589793 * R / double(t.width);
    t.flat = false;
    t.seed = 7;
    return t;
}

TEST(SiteTiles, NoCellsNoTilesAndTheCap) {
    const Terrain flat = Terrain::flat_terrain();
    std::vector<SiteVertex> out(5);
    build_tiles(out, {}, flat, DVec3(0.0), 1.0);
    EXPECT_TRUE(out.empty());

    const std::vector<SiteCell> many(10000, SiteCell{DVec3(0.0, 0.0, 1.0), 0.0, 1.0f});
    build_tiles(out, many, flat, DVec3(0.0, 0.0, R), 1.0);
    EXPECT_EQ(out.size(), 8192u * 4u);
    EXPECT_EQ(out.size() / 4 * 6, 49152u);
    for (const SiteVertex& v : {out.front(), out.back()}) {
        EXPECT_EQ(v.fade, 1.0f);
        EXPECT_EQ(v.ok, 1.0f);
    }
}

TEST(SiteTiles, IndexListAndBufferSizes) {
    const std::vector<uint32_t> idx = tile_indices();
    ASSERT_EQ(idx.size(), 49152u);
    const uint32_t q = 8191;
    EXPECT_EQ(std::vector<uint32_t>(idx.end() - 6, idx.end()),
              (std::vector<uint32_t>{4 * q, 4 * q + 1, 4 * q + 2, 4 * q, 4 * q + 2, 4 * q + 3}));
    EXPECT_EQ(SITE_VERTEX_BYTES, 1048576u);
    EXPECT_EQ(SITE_INDEX_BYTES, 196608u);
}

TEST(SiteTiles, PoleCellUsesEastZNorthX) {
    const Terrain flat = Terrain::flat_terrain();
    const DVec3 pole{0.0, 1.0, 0.0};
    const double a = 100.0;
    const DVec3 eye = pole * (R + 50.0);
    std::vector<SiteVertex> out;
    build_tiles(out, std::vector<SiteCell>{{pole, 0.0, 0.0f}}, flat, eye, a);
    ASSERT_EQ(out.size(), 4u);
    // Corners (−s, −s), (+s, −s), (+s, +s), (−s, +s) in (east, north) = ((0, 0, 1), (1, 0, 0)).
    const double signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; ++k) {
        const DVec3 world = DVec3(out[k].pos) + eye;
        const DVec3 d = normalize(world);
        EXPECT_NEAR(d.z * R, signs[k][0] * a, 1e-3) << k;  // east
        EXPECT_NEAR(d.x * R, signs[k][1] * a, 1e-3) << k;  // north
        EXPECT_NEAR(glm::length(world) - R, SITE_LIFT_M, 1e-3);
        EXPECT_EQ(out[k].ok, 0.0f);
    }
}

TEST(SiteTiles, CornersFollowTheReliefEach) {
    const Terrain t = slope_terrain();
    const DVec3 c = normalize(DVec3(0.2, 0.1, 0.97));
    const DVec3 eye = c * (R + t.height_at(c) + 300.0);
    std::vector<SiteVertex> out;
    build_tiles(out, std::vector<SiteCell>{{c, 0.0, 0.5f}}, t, eye, 2000.0);
    ASSERT_EQ(out.size(), 4u);
    std::vector<double> heights;
    for (const SiteVertex& v : out) {
        const DVec3 world = DVec3(v.pos) + eye;
        const DVec3 d = normalize(world);
        EXPECT_NEAR(glm::length(world) - R - t.height_at(d), 0.55, 0.02);
        heights.push_back(t.height_at(d));
    }
    EXPECT_GT(std::abs(heights[1] - heights[0]), 10.0);  // a tilted tile, not a flat one
}

}  // namespace
}  // namespace vesk::sitemap
