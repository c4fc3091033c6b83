// The cylinder mesh (46 vertices, 126 indices, sides facing out and the lid facing up) and the
// obstacle instances (radius as scale, foot on the ground, the capacity's first circles).

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "obstacles/obstacle_cylinders.h"

namespace vesk::obstacles {
namespace {

// The cross product of two edges of the triangle that starts at index `first`. It points to the
// side from which the corners run counter-clockwise. It is not scaled to length one, because the
// tests use only its sign.
glm::vec3 face_normal(const Mesh& m, size_t first) {
    const glm::vec3 a = m.vertices[m.indices[first]].pos;
    const glm::vec3 b = m.vertices[m.indices[first + 1]].pos;
    const glm::vec3 c = m.vertices[m.indices[first + 2]].pos;
    return glm::cross(b - a, c - a);
}

TEST(CylinderMesh, SidesFaceOutAndTheLidFacesUp) {
    const Mesh m = cylinder_mesh();
    ASSERT_EQ(m.vertices.size(), 46u);
    ASSERT_EQ(m.indices.size(), 126u);
    // The sides are the first 28 triangles, 84 indices; the lid's 14 triangles take the other 42
    // of the 126.
    for (size_t t = 0; t < 28; ++t) {
        const size_t first = 3 * t;
        const glm::vec3 centre = (m.vertices[m.indices[first]].pos + m.vertices[m.indices[first + 1]].pos +
                                  m.vertices[m.indices[first + 2]].pos) / 3.0f;
        // The triangle's centre with its height set to zero points straight away from the axis, so
        // a positive product means the face looks outward.
        EXPECT_GT(glm::dot(face_normal(m, first), glm::vec3(centre.x, 0.0f, centre.z)), 0.0f) << "side " << t;
    }
    for (size_t k = 0; k < 14; ++k) {
        const size_t first = 84 + 3 * k;
        // The lid is a fan: each of its triangles starts at vertex 30, the middle of the lid.
        EXPECT_EQ(m.indices[first], 30u);
        EXPECT_GT(face_normal(m, first).y, 0.0f) << "lid " << k;
    }
    EXPECT_EQ(m.vertices[30].pos, glm::vec3(0.0f, 1.3f, 0.0f));
    EXPECT_EQ(m.vertices[30].color, glm::vec3(0.55f, 0.54f, 0.6f));
    EXPECT_EQ(m.vertices[0].color, glm::vec3(0.42f, 0.40f, 0.46f));
}

TEST(ObstacleInstances, RadiusScalesAndTheFootStandsOnTheGround) {
    Terrain flat = Terrain::flat_terrain();
    flat.flat_height = 12.5;
    const DVec3 eye{0.0, R + 500.0, 0.0};
    // A circle's radius is an angle, so 10.0 / R is 10 units along the ground and must come back
    // as a scale of 10.
    const std::vector<Circle> circles{{{0.0, 1.0, 0.0}, 10.0 / R}, {normalize(DVec3(0.001, 1.0, 0.0)), 2.0 / R}};
    std::vector<ObstacleInstance> out;
    obstacle_instances(out, circles, flat, eye, 40);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(out[0].pos_scale.w, 10.0f, 1e-4f);
    // The mesh is 1.3 high at radius 1 and is scaled evenly, so a radius of 10 gives a height of
    // 13.
    EXPECT_NEAR(out[0].pos_scale.w * CYLINDER_HEIGHT, 13.0f, 1e-4f);
    for (size_t i = 0; i < out.size(); ++i) {
        // Instance positions are relative to the eye. Adding the eye back in double precision
        // gives the foot's distance from the planet's centre, which should be R plus the flat
        // height of 12.5.
        const DVec3 foot = DVec3(glm::vec3(out[i].pos_scale)) + eye;
        EXPECT_NEAR(glm::length(foot), R + 12.5, 0.05) << i;
        EXPECT_EQ(glm::vec3(out[i].up_in), glm::vec3(circles[i].centre));
    }
}

TEST(ObstacleInstances, OnlyTheFirstCapacityCirclesInListOrder) {
    std::vector<Circle> circles;
    // Circle i has radius 1 + i, so a radius tells which circle an instance came from.
    for (int i = 0; i < 45; ++i) circles.push_back({normalize(DVec3(0.0001 * i, 1.0, 0.0)), (1.0 + i) / R});
    std::vector<ObstacleInstance> out;
    obstacle_instances(out, circles, Terrain::flat_terrain(), {0.0, R, 0.0}, 40);
    ASSERT_EQ(out.size(), 40u);
    // The fortieth circle has i = 39 and radius 40; the five after it are left out.
    EXPECT_NEAR(out.back().pos_scale.w, 40.0f, 1e-4f);
}

}  // namespace
}  // namespace vesk::obstacles
