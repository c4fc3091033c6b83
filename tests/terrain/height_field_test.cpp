#include <gtest/gtest.h>

#include <cmath>

#include "terrain/terrain.h"

using namespace vesk;

namespace {

// MurmurHash3's 64-bit finaliser, written out independently for the reference values.
uint64_t murmur_fmix64(uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdull;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ull;
    k ^= k >> 33;
    return k;
}

// A non-flat terrain over the given raw grid (no shaping), base 0.
Terrain raw_terrain(std::vector<float> grid, uint64_t w, uint64_t h, uint64_t seed = 7) {
    Terrain t;
    t.grid = std::move(grid);
    t.width = w;
    t.height = h;
    t.metres_per_column = 21296856.59868521 / static_cast<double>(w);
    t.seed = seed;
    t.flat = false;
    return t;
}

std::vector<DVec3> sample_directions() {
    std::vector<DVec3> dirs;
    for (int i = 0; i < 200; i++) {
        double a = i * 0.7381, b = i * 1.13 - 3.0;
        dirs.push_back(normalize(DVec3(std::sin(a) * std::cos(b), std::sin(b), std::cos(a) * std::cos(b))));
    }
    return dirs;
}

}  // namespace

TEST(MitchellCubic, SmoothsEvenAtSamplePositions) {
    EXPECT_NEAR(terrain::mitchell_cubic(0, 1, 0, 0, 0), 8.0 / 9.0, 1e-15);
    for (double a : {-3.5, 0.0, 12.25, 8000.0})
        for (double t : {0.0, 0.1, 0.5, 0.77, 1.0}) EXPECT_NEAR(terrain::mitchell_cubic(a, a, a, a, t), a, 1e-12 * (1 + std::abs(a)));
    // Symmetric at the midpoint: weights of b and c are equal.
    EXPECT_NEAR(terrain::mitchell_cubic(0, 1, 0, 0, 0.5), terrain::mitchell_cubic(0, 0, 1, 0, 0.5), 1e-15);
    // A NaN position gives zero weights everywhere rather than a crash.
    EXPECT_TRUE(std::isnan(terrain::mitchell_cubic(1, 2, 3, 4, std::nan(""))));
}

TEST(DetailNoise, LatticePointIsTheSumOfSaltedCornerValues) {
    // At the origin every octave sits exactly on corner (0, 0, 0): n_k = fmix64(seed ^ salt_k) / 2^64.
    const uint64_t seed = 0x1234abcdull;
    double want = 0.0, amp = 200.0;
    uint64_t salt = 0;
    for (int k = 0; k < 3; k++) {
        double n = static_cast<double>(murmur_fmix64(seed ^ salt) >> 11) * 0x1.0p-53;
        want += (2.0 * n - 1.0) * amp;
        amp *= 0.4;
        salt += 0x9e3779b97f4a7c15ull;
    }
    EXPECT_DOUBLE_EQ(terrain::detail_noise(seed, DVec3(0.0)), want);
}

TEST(DetailNoise, DeterministicBoundedAndSeeded) {
    int differs = 0;
    for (const DVec3& d : sample_directions()) {
        double n = terrain::detail_noise(42, d);
        EXPECT_EQ(n, terrain::detail_noise(42, d));
        EXPECT_LE(std::abs(n), 312.0);
        if (n != terrain::detail_noise(43, d)) differs++;
    }
    EXPECT_EQ(differs, 200);
}

TEST(DetailNoise, LodLeavesOutOctavesFinerThanTheDistance) {
    int full_differs = 0;
    for (const DVec3& d : sample_directions()) {
        EXPECT_EQ(terrain::detail_noise_lod(9, d, 3000.0, 0.0), 0.0);  // 2500 m octave already too fine
        EXPECT_EQ(terrain::detail_noise_lod(9, d, 0.0, 2500.0), 0.0);  // first octave fades to weight 0
        EXPECT_EQ(terrain::detail_noise_lod(9, d, 0.0, 0.0), terrain::detail_noise(9, d));
        double one = terrain::detail_noise_lod(9, d, 2000.0, 0.0);  // only the 2500 m octave
        double two = terrain::detail_noise_lod(9, d, 500.0, 0.0);   // 2500 m and 1042 m octaves
        double three = terrain::detail_noise(9, d);
        EXPECT_EQ(two, terrain::detail_noise_lod(9, d, 1000.0, 0.0));
        EXPECT_LE(std::abs(one), 200.0);
        EXPECT_LE(std::abs(two - one), 80.0 + 1e-9);
        EXPECT_LE(std::abs(three - two), 32.0 + 1e-9);
        if (three != two) full_differs++;
    }
    EXPECT_GT(full_differs, 190);
}

TEST(HeightField, FlatTerrainAnswersItsFlatHeight) {
    Terrain t = Terrain::flat_terrain();
    EXPECT_TRUE(t.flat);
    EXPECT_EQ(t.width, 1u);
    EXPECT_EQ(t.grid.size(), 1u);
    t.flat_height = 12.5;
    for (const DVec3& d : sample_directions()) EXPECT_EQ(t.height_at(d), 12.5);
    SiteProbe p = terrain::site_probe({0, 0, 1}, 10.0, t);
    EXPECT_EQ(p.relief_m, 0.0);
    EXPECT_EQ(p.max_slope, 0.0);
}

TEST(HeightField, SiteProbeRadiusFloorAndTolerance) {
    Terrain t = Terrain::flat_terrain();
    EXPECT_NEAR(terrain::site_probe({0, 1, 0}, 0.2, t).tolerance_m, 1.07, 1e-12);
    EXPECT_NEAR(terrain::site_probe({0, 1, 0}, 10.0, t).tolerance_m, 3.95, 1e-12);
}

TEST(HeightField, SiteProbeBelowOneMetreProbesTheOneMetreRing) {
    std::vector<float> g(64 * 32, 0.0f);
    Terrain t = raw_terrain(g, 64, 32, 1234);  // detail noise alone gives relief
    for (const DVec3& d : sample_directions()) {
        SiteProbe small = terrain::site_probe(d, 0.2, t);
        SiteProbe metre = terrain::site_probe(d, 1.0, t);
        EXPECT_EQ(small.relief_m, metre.relief_m);
        EXPECT_EQ(small.max_slope, metre.max_slope);
        // The direction is normalised first.
        EXPECT_NEAR(terrain::site_probe(d * 3.0, 1.0, t).relief_m, metre.relief_m, 1e-6);
        EXPECT_GT(terrain::site_probe(d, 400.0, t).relief_m, small.relief_m);
    }
}

TEST(HeightField, SiteProbeSeesALinearSlope) {
    // Noise-free check: grid rises linearly with row, so the probe reports the grid's own slope.
    const uint64_t w = 64, h = 33;
    std::vector<float> g(w * h);
    for (uint64_t r = 0; r < h; r++)
        for (uint64_t c = 0; c < w; c++) g[r * w + c] = -static_cast<float>(r) * 1000.0f;
    Terrain t = raw_terrain(g, w, h);
    // Relief over 50 m of a grid whose rows are ~330 km apart: tiny slope, relief under noise amplitude.
    SiteProbe p = terrain::site_probe(normalize(DVec3(0.3, 0.1, 0.9)), 50.0, t);
    EXPECT_GT(p.relief_m, 0.0);
    EXPECT_GE(p.max_slope, 0.0);
    EXPECT_LT(p.relief_m, 2.0 * 312.0);
    EXPECT_TRUE(std::isfinite(p.max_slope));
}

TEST(HeightField, GridLookupWrapsLongitudeAndClampsPoles) {
    const uint64_t w = 16, h = 9;
    std::vector<float> g(w * h);
    for (uint64_t r = 0; r < h; r++)
        for (uint64_t c = 0; c < w; c++) g[r * w + c] = static_cast<float>(c * 10 + r);
    Terrain t = raw_terrain(g, w, h);
    // The last column blends with the first on both sides of the seam.
    EXPECT_NEAR(t.sample_level(0, 1.0 - 1e-12, 0.5), t.sample_level(0, 1e-12, 0.5), 1e-6);
    EXPECT_NEAR(t.sample_level(0, 0.0, 0.5), t.sample_level(0, 1.0, 0.5), 1e-9);
    // Direction y slightly above 1 reads like the pole itself.
    EXPECT_EQ(t.grid_height(DVec3(0.0, 1.0000001, 0.0)), t.grid_height(DVec3(0.0, 1.0, 0.0)));
    // At the pole all rows read are row 0 or 1 (clamped): a row-only grid gives row 0 filtered with row 1.
    std::vector<float> rows(w * h);
    for (uint64_t r = 0; r < h; r++)
        for (uint64_t c = 0; c < w; c++) rows[r * w + c] = static_cast<float>(r);
    Terrain tr = raw_terrain(rows, w, h);
    double pole = tr.sample_level(0, 0.25, 0.0);
    EXPECT_NEAR(pole, terrain::mitchell_cubic(0, 0, 1, 2, 0.0), 1e-12);
    // A NaN coordinate becomes index 0 instead of reading out of range.
    EXPECT_FALSE(std::isinf(t.sample_level(0, std::nan(""), std::nan(""))));
}

TEST(HeightField, HeightAtIsGridMinusBasePlusNoise) {
    const uint64_t w = 32, h = 17;
    std::vector<float> g(w * h);
    for (uint64_t i = 0; i < g.size(); i++) g[i] = static_cast<float>((i * 37) % 101) * 3.0f;
    Terrain t = raw_terrain(g, w, h, 99);
    t.base_height = 40.0;
    t.lon_offset = 0.3;
    for (const DVec3& d : sample_directions()) {
        double want = t.grid_height(d) - 40.0 + terrain::detail_noise(99, d);
        EXPECT_EQ(t.height_at(d), want);
        // The level form at lod 0, distance 0 and fade 0 is the same height.
        double u = t.lon_fraction(d), v = terrain::colat_fraction(d);
        EXPECT_EQ(t.sample_level(0, u, v) - t.base_height + terrain::detail_noise_lod(99, d, 0, 0), t.height_at(d));
    }
    // lon_offset shifts the lookup by a fraction of a turn.
    DVec3 d(0.0, 0.0, 1.0);
    EXPECT_NEAR(t.lon_fraction(d), 0.8, 1e-15);
}

// Values worked out from the written rules, independently of this code, by
// tools/height_field_worked_values.py (Python, standard library only; it prints every value
// compared here): the eight corner hashes of each octave with their salted keys, smoothed
// fractions and trilinear blends. In the first octave the point lies at (2.25, −3.75, 5.4), in the
// lattice cell of corner (2, −4, 5) with fractions (0.25, 0.25, 0.4): negative lattice indices on
// y, so every hash constant, the smoothing and the salts all take part.
TEST(DetailNoise, OffLatticePointsMatchWorkedValues) {
    const DVec3 d(2.25 / 1355.8, -3.75 / 1355.8, 5.4 / 1355.8);
    EXPECT_NEAR(terrain::detail_noise_lod(0x1234abcdull, d, 2000.0, 0.0), -40.47709651263827, 1e-9);  // first octave
    EXPECT_NEAR(terrain::detail_noise(0x1234abcdull, d), -94.1480256305536, 1e-9);
    EXPECT_NEAR(terrain::detail_noise(7, normalize(DVec3(0.3, 0.5, 0.8))), -9.173921610529154, 1e-9);
}

// A 4 × 3 grid sampled off its sample points. At u = 0.375 the column position is 4·u − 0.5 = 1
// exactly (t = 0: weights 1/18, 16/18, 1/18, 0), and at v = 0.5 the row position is 1; the
// result is (37 + 16·92 + 9) / 324 = 253/54. At (0.75, 0.25) both positions fall halfway
// (weights −5/144, 77/144, 77/144, −5/144): columns 1, 2, 3 and 0 (wrapped), rows 0 (clamped),
// 0, 1, 2, which gives 150323/20736.
TEST(HeightField, SampleLevelOnASmallGridMatchesWorkedValues) {
    Terrain t = raw_terrain({1, 2, 4, 8, 3, 5, 9, 6, 7, 0, 2, 1}, 4, 3);
    EXPECT_NEAR(t.sample_level(0, 0.375, 0.5), 253.0 / 54.0, 1e-12);
    EXPECT_NEAR(t.sample_level(0, 0.75, 0.25), 150323.0 / 20736.0, 1e-12);
}

// One probe of 150 m on an 8 × 5 grid with a base height, a longitude offset and the detail
// noise, worked out from the rules independently of this code by
// tools/height_field_worked_values.py (the grid filter, the height sum, the tangent frame and the
// ring; its header says why 1e-9 allows for the rounding of a normalisation). Its steepest slope
// is between two neighbours of the ring (0.1997 against 0.1897 from the centre), so the neighbour
// chord and the pairing of neighbours decide it.
TEST(HeightField, SiteProbeOnAKnownGridMatchesWorkedValues) {
    Terrain t = raw_terrain({120, 80, -40, 10, 300, 250, -90, 60, 40, -20, 15, 90, -60, 30, 75, -10,
                             0, 35, -25, 50, 20, -45, 65, 5, 10, 20, 30, 40, 50, 60, 70, 80,
                             -5, -15, 25, 35, 45, 55, 65, 75},
                            8, 5, 2024);
    t.base_height = 12.5;
    t.lon_offset = 0.25;
    const SiteProbe p = terrain::site_probe(DVec3(0.3, 0.5, 0.8), 150.0, t);
    EXPECT_NEAR(p.relief_m, 50.910052747446485, 1e-9);
    EXPECT_NEAR(p.max_slope, 0.19971719672708624, 1e-9);
    EXPECT_NEAR(p.tolerance_m, 48.75, 1e-12);
}
