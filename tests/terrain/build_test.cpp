#include <gtest/gtest.h>

#include <cmath>

#include "terrain/terrain.h"

using namespace vesk;

namespace {

TerrainParams plain_params() {
    TerrainParams p;
    p.ve = 1.0;
    p.ve_low = 1.0;
    p.lon_offset = 0.0;
    return p;
}

}  // namespace

TEST(TerrainBuild, TinyGridHasNoBlurLevelsOrLandmarks) {
    TerrainParams p;  // defaults: ve ≠ ve_low, so a blur would show
    p.slope_max_deg = 10.0;
    Terrain t = Terrain::build({0, 0, 1}, {1.0f, 2.0f, 3.0f, 4.0f}, 2, 2, 5, p);
    EXPECT_FALSE(t.flat);
    EXPECT_TRUE(t.levels.empty());
    EXPECT_TRUE(Terrain::landmarks(t).empty());
    // Trend equals the raw grid, so only ve_low scales it.
    for (size_t i = 0; i < 4; i++) EXPECT_FLOAT_EQ(t.grid[i], static_cast<float>((i + 1.0) * p.ve_low));
    EXPECT_EQ(t.width, 2u);
    EXPECT_EQ(t.height, 2u);
    EXPECT_DOUBLE_EQ(t.metres_per_column, 21296856.59868521 / 2.0);
}

TEST(TerrainBuild, LonOffsetIsReducedToOneTurn) {
    struct Case {
        double in, want;
    } cases[] = {{1.25, 0.25}, {-0.25, 0.75}, {0.5, 0.5}, {0.0, 0.0}, {3.0, 0.0}};
    for (const Case& c : cases) {
        TerrainParams p = plain_params();
        p.lon_offset = c.in;
        EXPECT_DOUBLE_EQ(Terrain::build({0, 0, 1}, {0.0f}, 1, 1, 0, p).lon_offset, c.want) << c.in;
    }
}

TEST(TerrainBuild, TrendRadiusFromKilometres) {
    EXPECT_EQ(terrain::trend_radius(300.0, 8192), 115u);
    EXPECT_EQ(terrain::trend_radius(0.0, 8192), 1u);
    EXPECT_EQ(terrain::trend_radius(-5.0, 8192), 1u);
    EXPECT_EQ(terrain::trend_radius(std::nan(""), 8192), 1u);
}

TEST(TerrainBuild, ZeroTrendStillBlursWithATwiceAppliedThreeBox) {
    // ve 0, ve_low 1 leaves only the trend: a spike spread by [1 2 3 2 1]/9 across and down.
    TerrainParams p = plain_params();
    p.ve = 0.0;
    p.trend_km = 0.0;
    std::vector<float> g(25, 0.0f);
    g[2 * 5 + 2] = 81.0f;
    Terrain t = Terrain::build({0, 0, 1}, g, 5, 5, 0, p);
    const float k[5] = {1, 2, 3, 2, 1};
    for (int r = 0; r < 5; r++)
        for (int c = 0; c < 5; c++) EXPECT_NEAR(t.grid[r * 5 + c], k[r] * k[c], 1e-4) << r << "," << c;
}

TEST(TerrainBuild, EqualGainsKeepTheRawGrid) {
    const uint64_t w = 40, h = 20;
    std::vector<float> g(w * h);
    for (uint64_t i = 0; i < g.size(); i++) g[i] = static_cast<float>((i * 7919) % 613) - 300.0f;
    Terrain t = Terrain::build({0, 0, 1}, g, w, h, 0, plain_params());
    for (uint64_t i = 0; i < g.size(); i++) EXPECT_NEAR(t.grid[i], g[i], 1e-3);
}

TEST(TerrainBuild, SlopeLimitRunsTwentyFourPassesBelow89Degrees) {
    // Equal columns, so only vertical pairs relax. Pairs go top-down, so a step in the last row
    // climbs exactly one row per pass: after 24 passes rows 39…63 are lifted, row 38 is not.
    const uint64_t w = 3, h = 64;
    std::vector<float> g(w * h, 0.0f);
    for (uint64_t c = 0; c < w; c++) g[(h - 1) * w + c] = 1e30f;
    TerrainParams p = plain_params();
    p.slope_max_deg = 89.0;
    Terrain off = Terrain::build({0, 0, 1}, g, w, h, 0, p);
    EXPECT_FLOAT_EQ(off.grid[(h - 1) * w], 1e30f);
    EXPECT_EQ(off.grid[(h - 2) * w], 0.0f);

    p.slope_max_deg = 88.9;
    Terrain on = Terrain::build({0, 0, 1}, g, w, h, 0, p);
    for (uint64_t c = 0; c < w; c++) {
        EXPECT_EQ(on.grid[38 * w + c], 0.0f);
        EXPECT_GT(on.grid[39 * w + c], 0.0f);
        EXPECT_LT(on.grid[(h - 1) * w + c], 1e30f);
    }
    // Relaxation moves height between pairs; it never creates or loses it (beyond rounding).
    double before = 1e30 * w, after = 0.0;
    for (float v : on.grid) after += v;
    EXPECT_NEAR(after / before, 1.0, 1e-5);
}

TEST(TerrainBuild, MipChainHalvesUntilBelowNine) {
    const uint64_t w = 40, h = 18;
    std::vector<float> g(w * h);
    for (uint64_t r = 0; r < h; r++)
        for (uint64_t c = 0; c < w; c++) g[r * w + c] = static_cast<float>(c);
    Terrain t = Terrain::build({0, 0, 1}, g, w, h, 0, plain_params());
    ASSERT_EQ(t.levels.size(), 2u);  // 40×18 → 20×9 → 10×4, then 4 < 9 stops
    EXPECT_EQ(t.levels[0].width, 20u);
    EXPECT_EQ(t.levels[0].height, 9u);
    EXPECT_EQ(t.levels[1].width, 10u);
    EXPECT_EQ(t.levels[1].height, 4u);
    for (uint64_t j = 0; j < 20; j++) EXPECT_NEAR(t.levels[0].data[4 * 20 + j], 2.0 * j + 0.5, 1e-3);
    for (uint64_t j = 0; j < 10; j++) EXPECT_NEAR(t.levels[1].data[3 * 10 + j], 4.0 * j + 1.5, 1e-3);
    // sample_level picks the level; a lod past the chain reads the coarsest.
    EXPECT_EQ(t.sample_level(2, 0.3, 0.4), t.sample_level(9, 0.3, 0.4));
    EXPECT_NE(t.sample_level(1, 0.3, 0.4), t.sample_level(2, 0.3, 0.4));
}

TEST(TerrainBuild, BaseHeightPutsTheReferenceSiteAtNoiseLevel) {
    const uint64_t w = 64, h = 32;
    std::vector<float> g(w * h);
    for (uint64_t i = 0; i < g.size(); i++) g[i] = static_cast<float>((i * 131) % 977);
    DVec3 ref = normalize(DVec3(0.4, 0.2, -0.7));
    Terrain t = Terrain::build(ref * 5.0, g, w, h, 77, TerrainParams{});
    EXPECT_NE(t.base_height, 0.0);
    EXPECT_DOUBLE_EQ(t.height_at(ref), terrain::detail_noise(77, ref));
}

TEST(TerrainLandmarks, HighestDeepestSteepest) {
    const uint64_t w = 37, h = 19;
    Terrain t;
    t.flat = false;
    t.width = w;
    t.height = h;
    t.grid.assign(w * h, 0.0f);
    t.grid[9 * w + 10] = 500.0f;   // highest, also the steepest neighbourhood
    t.grid[5 * w + 30] = -200.0f;  // deepest
    t.grid[9 * w + 20] = 500.0f;   // equally high later: the first one stays
    auto marks = Terrain::landmarks(t);
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0].name, "высочайшая");
    EXPECT_EQ(marks[1].name, "глубочайшая");
    EXPECT_EQ(marks[2].name, "резкий-склон(tan)");
    EXPECT_DOUBLE_EQ(marks[0].value, 500.0);
    EXPECT_NEAR(marks[0].lon_deg, (10.0 / 36.0 - 0.5) * 360.0, 1e-12);
    EXPECT_NEAR(marks[0].lat_deg, 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(marks[1].value, -200.0);
    EXPECT_NEAR(marks[1].lat_deg, (0.5 - 5.0 / 18.0) * 180.0, 1e-12);
    // Steepest: the cell north of the first spike (rows are closer than columns here).
    float dy = 2.0f * static_cast<float>(10648428.299342604 / 19.0);
    EXPECT_NEAR(marks[2].value, 500.0 / dy, 1e-9);
    EXPECT_NEAR(marks[2].lon_deg, (10.0 / 36.0 - 0.5) * 360.0, 1e-12);
    EXPECT_NEAR(marks[2].lat_deg, (0.5 - 8.0 / 18.0) * 180.0, 1e-12);
    EXPECT_TRUE(Terrain::landmarks(Terrain::flat_terrain()).empty());
}
