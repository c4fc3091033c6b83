// Laser beams on the CPU: the 1,500 cap, skipped pairs, the minimum length, the quad's vertex
// order and indices, the camera's distance limit, the end-on fallback and the phase.

#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "lasers/laser_beams.h"

namespace vesk::lasers {
namespace {

const DVec3 LASER_BEAMS_FOCUS = normalize(DVec3(0.1, 0.2, 0.97));

DVec3 laser_beams_east(double metres) { return offset_on_sphere(LASER_BEAMS_FOCUS, tangent_basis(LASER_BEAMS_FOCUS).east, {}, metres / R, 0.0); }

// `units` units 10 m apart eastwards on flat ground, the eye 300 m above the focus.
struct Battle {
    std::vector<DVec3> positions;
    std::vector<double> ground;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    DVec3 eye = LASER_BEAMS_FOCUS * (R + 300.0);
    double distance = 300.0;

    explicit Battle(size_t units) {
        for (size_t i = 0; i < units; ++i) positions.push_back(laser_beams_east(10.0 * double(i % 100)));
        ground.assign(units, 0.0);
    }
    std::vector<LaserVertex> beams() const {
        std::vector<LaserVertex> out;
        build_beams(out, {pairs, ground, positions, eye, distance});
        return out;
    }
};

TEST(LaserBeams, CapSkippedPairsAndShortBeams) {
    Battle b(2000);
    for (uint32_t i = 0; i < 1600; ++i) b.pairs.push_back({i, (i + 1) % 100});
    std::vector<LaserVertex> out = b.beams();
    EXPECT_EQ(out.size(), 1500u * 4u);
    EXPECT_EQ(out.size() / 4 * 6, 9000u);

    Battle small(3);
    small.pairs = {{0, 1}, {0, 3}, {3, 1}, {1, 2}};
    out = small.beams();
    ASSERT_EQ(out.size(), 8u);  // the pairs naming unit 3 are skipped, the last is still drawn
    EXPECT_FLOAT_EQ(out[4].extra.z, 1.0f / 977.0f);

    Battle close(2);
    close.positions[1] = offset_on_sphere(LASER_BEAMS_FOCUS, tangent_basis(LASER_BEAMS_FOCUS).east, {}, 0.4 / R, 0.0);
    close.positions[0] = LASER_BEAMS_FOCUS;
    close.pairs = {{0, 1}};
    EXPECT_TRUE(close.beams().empty());
}

TEST(LaserBeams, VertexOrderIndicesAndPhase) {
    Battle b(1000);
    b.pairs = {{5, 6}, {982, 6}, {999, 5}};
    const std::vector<LaserVertex> out = b.beams();
    ASSERT_EQ(out.size(), 12u);
    const float across[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(out[k].extra.x, across[k]);
    EXPECT_EQ(out[0].along, 0.0f);
    EXPECT_NEAR(out[2].along, 10.0f, 1e-3f);
    EXPECT_EQ(out[2].extra.y, out[2].along);
    EXPECT_NEAR(glm::length(out[1].pos - out[0].pos), 0.6f, 1e-4f);
    EXPECT_EQ(out[0].extra.z, out[4].extra.z);  // 5 and 982 differ by 977
    EXPECT_FLOAT_EQ(out[8].extra.z, float(999 % 977) / 977.0f);
    // Beam ends 1.35 m above the ground.
    EXPECT_NEAR(glm::length(DVec3((out[0].pos + out[1].pos) * 0.5f) + b.eye) - R, 1.35, 0.01);

    const std::vector<uint32_t> idx = beam_indices();
    ASSERT_EQ(idx.size(), 9000u);
    const uint32_t q = 1499;
    EXPECT_EQ(std::vector<uint32_t>(idx.end() - 6, idx.end()),
              (std::vector<uint32_t>{4 * q, 4 * q + 1, 4 * q + 2, 4 * q + 2, 4 * q + 1, 4 * q + 3}));
}

TEST(LaserBeams, CameraDistanceLimit) {
    for (const auto& [distance, drawn] : {std::pair{6000.0, true}, std::pair{6000.1, false}}) {
        Battle b(2);
        b.pairs = {{0, 1}};
        b.distance = distance;
        EXPECT_EQ(!b.beams().empty(), drawn) << distance;
    }
}

TEST(LaserBeams, EndOnBeamKeepsItsWidth) {
    // Both units straight below the eye at different heights: the beam points at the eye.
    const DVec3 z{0.0, 0.0, 1.0};
    std::vector<DVec3> positions{z, z};
    std::vector<double> ground{0.0, 20.0};
    std::vector<std::pair<uint32_t, uint32_t>> pairs{{0, 1}};
    std::vector<LaserVertex> out;
    build_beams(out, {pairs, ground, positions, z * (R + 300.0), 300.0});
    ASSERT_EQ(out.size(), 4u);
    const glm::vec3 d{0.0f, 0.0f, 1.0f};
    const glm::vec3 expected = glm::normalize(glm::cross(d, glm::vec3(0.0f, 1.0f, 0.0f))) * 0.3f;
    const glm::vec3 side = (out[1].pos - out[0].pos) * 0.5f;
    EXPECT_NEAR(glm::length(side - expected), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace vesk::lasers
