/*
 * Checks the generated hopper mesh by its totals, by the anim value each part's vertices carry,
 * and by where its first box sits. The tests find parts by position in the vertex list, so they
 * depend on the order of building: legs first, crash pit last.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "hoppers/hopper_mesh.h"
#include "mesh/primitives.h"

namespace vesk {
namespace {

TEST(HopperMesh, CountsAreFortyFiveBoxesFifteenCylindersAndNineCappedFrustums) {
    const Mesh m = mesh::hopper_mesh();
    // 45 boxes of 24 vertices and 15 cylinders of 58 make 1080 + 870 = 1950, which leaves 702, or
    // 78 for each of the 9 frustums.
    EXPECT_EQ(m.vertices.size(), 2652u);
    EXPECT_EQ(m.indices.size(), 5994u);
    EXPECT_TRUE(mesh::is_valid(m));
}

TEST(HopperMesh, MarksLegsFinsAndPitAndLeavesTheHullRigid) {
    const Mesh m = mesh::hopper_mesh();
    // Legs: 4 × (3 boxes + 1 cylinder) at the start.
    const size_t legs = 4 * (3 * 24 + 58);
    for (size_t i = 0; i < legs; ++i) ASSERT_EQ(m.vertices[i].anim, glm::vec4(2, 0, 0, 0)) << i;
    // The crash pit: the last three cylinders.
    const size_t pit = m.vertices.size() - 3 * 58;
    for (size_t i = pit; i < m.vertices.size(); ++i) ASSERT_EQ(m.vertices[i].anim, glm::vec4(4, 0, 0, 0)) << i;
    const auto fins = std::count_if(m.vertices.begin(), m.vertices.end(),
                                    [](const MeshVertex& v) { return v.anim == glm::vec4(3, 0, 0, 0); });
    EXPECT_EQ(fins, 4 * 24);
    // The beacon is the brightest rigid part, at the top.
    const auto beacon = std::find_if(m.vertices.begin(), m.vertices.end(),
                                     [](const MeshVertex& v) { return v.anim == glm::vec4(-1, 0.9f, 0, 0); });
    ASSERT_NE(beacon, m.vertices.end());
    EXPECT_NEAR(beacon->pos.y, 7.62f, 0.17f);
}

TEST(HopperMesh, FirstLegHingeSitsAtThePlusPlusCorner) {
    const Mesh m = mesh::hopper_mesh();
    glm::vec3 sum(0.0f);
    // The first 24 vertices are one box, with each corner present three times, so their mean is
    // the box's centre.
    for (size_t i = 0; i < 24; ++i) sum += m.vertices[i].pos;
    const glm::vec3 centre = sum / 24.0f;
    EXPECT_NEAR(centre.x, 1.2f, 1e-5f);
    EXPECT_NEAR(centre.y, 1.35f, 1e-5f);
    EXPECT_NEAR(centre.z, 1.2f, 1e-5f);
}

}  // namespace
}  // namespace vesk
