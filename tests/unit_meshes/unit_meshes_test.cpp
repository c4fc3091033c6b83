/*
 * Checks the generated unit and rock meshes: their sizes, the markers in `anim` that tell the
 * parts apart, and the winding of their triangles. Counts are fixed numbers, so a change to the
 * generators shows here first. For the winding, `drawn` repeats the placing of a vertex on the CPU
 * and `drawn_inward` compares each triangle's face with the way its vertices look. The cargo
 * switch is read while a mesh is built, so tests set the override before they build one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "core/env.h"
#include "mesh/primitives.h"
#include "unit_meshes/unit_meshes.h"

using namespace vesk;

namespace {

// A vertex as the unit shader draws a standing unit facing +z on flat ground, in world axes:
// the unit's frame (right = forward × up), the leg tubes' frame around a bone pointing down and
// outward, the foot's frame (right = forward × up again). `out` is where the surface faces.
struct Drawn {
    glm::vec3 pos;
    glm::vec3 out;
};

glm::vec3 to_world(glm::vec3 local) {
    // forward × up is -x here, so this frame mirrors the mesh: a triangle that winds
    // counter-clockwise in local axes winds clockwise in the world. Winding can therefore be
    // judged only after this step.
    const glm::vec3 up(0, 1, 0), fwd(0, 0, 1), right = glm::cross(fwd, up);
    return right * local.x + up * local.y + fwd * local.z;
}

// `anim` picks the frame: a negative x is the body; otherwise x is the leg, and y tells the leg's
// tubes and plates (below 1.5) from the foot (below 2.5) and from small parts scaled by 0.08.
Drawn drawn(const MeshVertex& v) {
    if (v.anim.x < 0.0f) return {to_world(v.pos), to_world(v.normal)};
    if (v.anim.y < 1.5f) {
        const glm::vec3 dir = glm::normalize(glm::vec3(0.3f, -1.0f, -0.2f));
        // A bone nearly parallel to the reference would give a cross product close to zero. This
        // bone has dir.y of about -0.94, so the x axis is used.
        const glm::vec3 reference = std::abs(dir.y) > 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        const glm::vec3 bu = glm::normalize(glm::cross(reference, dir));
        const glm::vec3 bv = glm::cross(dir, bu);
        // anim.z says how far along the bone the vertex lies, on a bone 0.3 long.
        const glm::vec3 base = dir * (v.anim.z * 0.3f);
        if (v.pos.z < -0.5f) {  // plate: its side is its offset from the bone
            // Plates pair `bu` with y and `bv` with x, the other way round from the tubes below.
            // Making the two alike would mirror the plates and reverse their winding.
            const glm::vec3 side = bu * v.pos.y + bv * v.pos.x;
            return {to_world(base + side), to_world(side)};
        }
        const glm::vec3 radial = bu * std::cos(v.anim.w) + bv * std::sin(v.anim.w);
        const glm::vec3 centre = base + bu * v.pos.x + bv * v.pos.y;
        // On a tube, pos.x and pos.y shift the centre, pos.z scales the radius and anim.w is the
        // angle. The floor of 0.05 keeps the radius at 0.0026 or more, so the tube does not shrink
        // to a line.
        return {to_world(centre + radial * 0.052f * std::max(v.pos.z, 0.05f)), to_world(radial)};
    }
    if (v.anim.y < 2.5f) {
        const glm::vec3 up(0, 1, 0), fwd(0, 0, 1), right = glm::cross(fwd, up);
        const auto foot = [&](glm::vec3 p) { return right * p.x + up * p.y + fwd * p.z; };
        // The foot's own frame mirrors x once and `to_world` mirrors it back, so feet keep the
        // winding they were built with, unlike the body.
        return {to_world(foot(v.pos)), to_world(foot(v.normal))};
    }
    return {to_world(v.pos * 0.08f), to_world(v.normal)};
}

// Triangles (by first index) that wind clockwise seen from the side their vertices face.
std::vector<size_t> drawn_inward(const Mesh& m) {
    std::vector<size_t> inward;
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const Drawn a = drawn(m.vertices[m.indices[t]]);
        const Drawn b = drawn(m.vertices[m.indices[t + 1]]);
        const Drawn c = drawn(m.vertices[m.indices[t + 2]]);
        // Points towards a viewer who sees a, b, c counter-clockwise: (0,0,0), (1,0,0), (0,1,0)
        // gives +z.
        const glm::vec3 face = glm::cross(b.pos - a.pos, c.pos - a.pos);
        if (glm::length(face) < 1e-9f) continue;  // collapsed: never rasterised
        // The sum of the three outward directions stands for the triangle's outside. A face at
        // right angles to it counts as inward too.
        if (glm::dot(face, a.out + b.out + c.out) <= 0.0f) inward.push_back(t);
    }
    return inward;
}

}  // namespace

TEST(UnitMeshes, FullMeshCountsWithAndWithoutCargo) {
    {
        env::Override off("VESK_NOCARGO", std::nullopt);
        Mesh m = mesh::unit_mesh();
        EXPECT_EQ(m.vertices.size(), 8611u);
        EXPECT_EQ(m.indices.size(), 17688u);
        EXPECT_TRUE(mesh::is_valid(m));
        size_t cargo = 0;
        for (const auto& v : m.vertices) {
            if (v.anim.y > 10.5f && v.anim.y < 13.5f) {
                cargo++;
                EXPECT_EQ(v.anim.x, -1.0f);
                EXPECT_EQ(v.anim.z, 0.0f);
                EXPECT_EQ(v.anim.w, 0.0f);
                EXPECT_TRUE(v.anim.y == 11.0f || v.anim.y == 12.0f || v.anim.y == 13.0f);
            }
        }
        // The cargo accounts for the whole difference between the two meshes: 1982 vertices.
        EXPECT_EQ(cargo, 8611u - 6629u);
    }
    // Setting the variable at all removes the cargo, even to an empty string or "0", unlike
    // VESK_NOTRACKS, where only "1" counts.
    for (std::string value : {"", "0", "1"}) {
        SCOPED_TRACE(value);
        env::Override on("VESK_NOCARGO", value);
        Mesh m = mesh::unit_mesh();
        EXPECT_EQ(m.vertices.size(), 6629u);
        EXPECT_EQ(m.indices.size(), 14904u);
        // The band from 10 to 19 must be empty, while the arms' markers 20 and 21 stay.
        for (const auto& v : m.vertices) EXPECT_FALSE(v.anim.y > 9.5f && v.anim.y < 19.5f);
    }
}

TEST(UnitMeshes, ArmsCarrySideAndGroupMarkers) {
    env::Override on("VESK_NOCARGO", "1");
    Mesh m = mesh::unit_mesh();
    size_t left = 0, right = 0;
    for (const auto& v : m.vertices) {
        // Markers are stored as whole constants, so they can be compared exactly; 20 is the arm at
        // negative x and 21 the one at positive x.
        if (v.anim.y != 20.0f && v.anim.y != 21.0f) continue;
        (v.anim.y == 20.0f ? left : right)++;
        EXPECT_EQ(v.anim.x, -1.0f);
        EXPECT_TRUE(v.anim.z == 0.0f || v.anim.z == 0.6f || v.anim.z == 0.9f) << v.anim.z;
        if (v.anim.y == 20.0f) {
            EXPECT_LT(v.pos.x, 0.0f);
        } else {
            EXPECT_GT(v.pos.x, 0.0f);
        }
    }
    EXPECT_EQ(left, 547u);
    EXPECT_EQ(right, 547u);
}

TEST(UnitMeshes, ReducedMesh) {
    Mesh m = mesh::unit_mesh_low();
    EXPECT_EQ(m.vertices.size(), 144u);
    EXPECT_EQ(m.indices.size(), 480u);
    EXPECT_TRUE(mesh::is_valid(m));
    // Each leg: thigh ring (10), shin ring (10), foot (8) after the 32 body corners.
    for (int l = 0; l < 4; l++) {
        // Leg 2 starts at 32 + 56 = 88, with its rings at 88..107 and its foot from 108; four legs
        // end at 32 + 4 * 28 = 144.
        size_t first = 32 + 28 * static_cast<size_t>(l);
        for (size_t i = first; i < first + 20; i++) EXPECT_EQ(m.vertices[i].anim.x, static_cast<float>(l));
        EXPECT_EQ(m.vertices[first + 20].anim, glm::vec4(l, 2, 0, 0));
    }
    // The closed boxes' triangles first, the open tubes' after them.
    for (size_t i = 0; i < m.indices.size(); i++) {
        const glm::vec4 anim = m.vertices[m.indices[i]].anim;
        const bool tube = anim.x >= 0.0f && anim.y < 1.5f;
        // A single index splits the list, so the closed and open parts can be drawn as two ranges.
        // Feet carry anim.y = 2 and belong to the closed part.
        EXPECT_EQ(tube, i >= mesh::UNIT_LOW_CLOSED_INDICES) << "index " << i;
    }
}

TEST(UnitMeshes, RockIsFixedDomeOnTheGround) {
    Mesh a = mesh::rock_mesh();
    Mesh b = mesh::rock_mesh();
    // Two calls must give identical meshes, so nothing may depend on a running random state.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.vertices.size(), 54u);
    // Six rings of nine vertices make five bands of eight quads: 5 * 8 * 6 = 240.
    EXPECT_EQ(a.indices.size(), 240u);
    EXPECT_TRUE(mesh::is_valid(a));
    // The first ring is collapsed into the dome's top: nine vertices at one point.
    for (size_t k = 0; k < 9; k++) {
        EXPECT_NEAR(a.vertices[k].pos.x, 0.0f, 1e-6);
        EXPECT_FLOAT_EQ(a.vertices[k].pos.y, 0.8464f);
        EXPECT_NEAR(a.vertices[k].pos.z, 0.0f, 1e-6);
    }
    for (const auto& v : a.vertices) {
        EXPECT_GE(v.pos.y, 0.0f);
        EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-5);
    }
    // Each ring's seam vertex repeats its first one, normal included.
    for (size_t ring = 0; ring < 6; ring++) {
        EXPECT_NEAR(glm::distance(a.vertices[ring * 9].pos, a.vertices[ring * 9 + 8].pos), 0.0f, 1e-5);
        // Equal normals on both sides of the seam keep the lighting from showing a line there.
        EXPECT_EQ(a.vertices[ring * 9].normal, a.vertices[ring * 9 + 8].normal);
    }
}

TEST(UnitMeshes, EveryTriangleWindsCounterClockwiseSeenFromOutsideAsDrawn) {
    // Cleared, so the full mesh is built with its cargo and those triangles are checked too.
    env::Override cargo("VESK_NOCARGO", std::nullopt);
    const struct {
        const char* name;
        Mesh mesh;
    } meshes[] = {{"full", mesh::unit_mesh()}, {"low", mesh::unit_mesh_low()}};
    for (const auto& [name, m] : meshes) {
        SCOPED_TRACE(name);
        const std::vector<size_t> inward = drawn_inward(m);
        // The message is evaluated only when the check fails, so `front()` is not called on an
        // empty list.
        EXPECT_TRUE(inward.empty()) << inward.size() << " of " << m.indices.size() / 3 << " triangles face inward, first at index "
                                    << inward.front();
    }
}
