/*
 * Pins the geometry that the mesh builders append: how many vertices and indices, where they lie,
 * and which shading and animation values they carry. A table first runs the builders on a mesh
 * that already holds a box, which exposes indices that ignore earlier content. The later tests
 * read vertices by fixed position, so the order in which a builder emits its parts is checked as
 * well, and reordering them fails here even if the shape looks the same.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "mesh/primitives.h"

using namespace vesk;
using glm::vec3;
using glm::vec4;

namespace {

const vec3 WHITE(1.0f, 1.0f, 1.0f);
// The second value is the anchor's z and the fourth is the height at which the deck starts. The
// two ramps differ only in the sign of z, which lets the tests compare them as mirror images.
const BuildingRamp FRONT_RAMP{0.0f, 3.55f, 1.15f, 0.55f};
const BuildingRamp BACK_RAMP{0.0f, -3.55f, 1.15f, 0.55f};

// The counts are what build adds to the mesh, not the mesh's totals. build wraps one builder call
// with its arguments fixed, so builders with different parameters fit one table.
struct CountCase {
    std::string name;
    std::function<void(Mesh&)> build;
    size_t vertices;
    size_t indices;
};

}  // namespace

TEST(Primitives, EachAppendsItsStatedCountsAfterExistingContent) {
    // Many counts follow from the parts. A box has 6 faces of 4 vertices and 6 indices. A
    // frustum's side has 38 vertices and 108 indices, and each cap adds 20 and 54: two caps give
    // 78 and 216, a cone keeps one, and a bottom radius of 0.00005 drops that too. A limb ring of
    // n sides has 2(n + 1) vertices and 6n indices. The gate is nine boxes, two bevel boxes and
    // four more boxes: 216 + 192 + 96 = 504.
    const CountCase cases[] = {
        {"box", [](Mesh& m) { mesh::push_box(m, {}, {1, 1, 1}, WHITE, 0); }, 24, 36},
        {"cylinder", [](Mesh& m) { mesh::add_cylinder(m, 0, 0, 0, 1, 2, WHITE, 0); }, 58, 162},
        {"frustum", [](Mesh& m) { mesh::add_frustum(m, 0, 0, 0, 1, 0.5f, 2, WHITE, 0); }, 78, 216},
        {"cone", [](Mesh& m) { mesh::add_frustum(m, 0, 0, 0, 1, 0, 2, WHITE, 0); }, 58, 162},
        {"bare frustum", [](Mesh& m) { mesh::add_frustum(m, 0, 0, 0, 0.00005f, 0, 2, WHITE, 0); }, 38, 108},
        {"beam", [](Mesh& m) { mesh::add_beam(m, {0, 0, 0}, {1, 2, 3}, 0.1f, WHITE); }, 14, 36},
        {"bevel box", [](Mesh& m) { mesh::push_bevel_box(m, {}, {1, 1, 1}, 0.1f, WHITE, {-1, 0, 0, 0}); }, 96, 132},
        {"corner box", [](Mesh& m) { mesh::push_corner_box(m, {}, {1, 1, 1}, WHITE, {-1, 0, 0, 0}); }, 8, 36},
        {"ellipsoid", [](Mesh& m) { mesh::push_ellipsoid(m, {}, {1, 2, 3}, WHITE); }, 35, 144},
        {"unit sphere", [](Mesh& m) { mesh::push_unit_sphere(m, 1, 3, WHITE); }, 45, 192},
        {"limb ring 8", [](Mesh& m) { mesh::push_limb_ring(m, 0, 1, 8, {0, 0, 1}, WHITE); }, 18, 48},
        {"limb ring 4", [](Mesh& m) { mesh::push_limb_ring(m, 0, 1, 4, {0, 0, 1}, WHITE); }, 10, 24},
        {"limb plate", [](Mesh& m) { mesh::push_limb_plate(m, 0, 0.1f, 0.2f, WHITE); }, 8, 24},
        {"slab", [](Mesh& m) { mesh::push_slab(m, 0, 1, 0, 8, 1, -2, 0.4f, WHITE, 0); }, 24, 36},
        {"ramp", [](Mesh& m) { mesh::add_ramp(m, FRONT_RAMP); }, 192, 288},
        {"gate", [](Mesh& m) { mesh::push_gate(m, FRONT_RAMP, 2, WHITE, WHITE); }, 504, 732},
        {"dish", [](Mesh& m) { mesh::push_dish(m, {0, 1, 0}, {0.3f, 0.5f, 0.2f}, 1, 0.3f, WHITE, 0); }, 222, 648},
        {"mount plate", [](Mesh& m) { mesh::push_mount_plate(m, 0.86f, 0.15f, 0.185f); }, 408, 564},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m;
        mesh::push_box(m, {}, {1, 1, 1}, WHITE, 0);  // something already in the mesh
        c.build(m);
        EXPECT_EQ(m.vertices.size(), 24 + c.vertices);
        EXPECT_EQ(m.indices.size(), 36 + c.indices);
        EXPECT_TRUE(mesh::is_valid(m));
        uint32_t lowest = UINT32_MAX;
        // Starts behind the first box's 36 indices. A builder that forgot to add the current
        // vertex count would point back into that box, below 24.
        for (size_t i = 36; i < m.indices.size(); i++) lowest = std::min(lowest, m.indices[i]);
        EXPECT_GE(lowest, 24u) << "appended indices refer to the appended vertices";
    }
    // These builders return a mesh of their own, so they stay out of the table. The ring's 194
    // vertices are 97 pairs for 96 segments of 6 indices; the pillars' counts equal those of four
    // boxes.
    Mesh ring = mesh::progress_ring();
    EXPECT_EQ(ring.vertices.size(), 194u);
    EXPECT_EQ(ring.indices.size(), 576u);
    Mesh piles = mesh::building_pillars();
    EXPECT_EQ(piles.vertices.size(), 96u);
    EXPECT_EQ(piles.indices.size(), 144u);
    EXPECT_TRUE(mesh::is_valid(ring) && mesh::is_valid(piles));
}

TEST(Primitives, BoxFirstFaceAndIndexOrder) {
    Mesh m;
    mesh::push_box(m, {10, 20, 30}, {1, 2, 3}, {0.5f, 0.6f, 0.7f}, 0.25f);
    ASSERT_EQ(m.vertices.size(), 24u);
    // The first face is +x, at centre plus half size: 10 + 1 = 11.
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(m.vertices[i].pos.x, 11.0f);
        EXPECT_EQ(m.vertices[i].normal, vec3(1, 0, 0));
    }
    // Corners lie at y = 20 ± 2 and z = 30 ± 3. Their order makes the cross product of the first
    // two edges point to +x, so the winding agrees with the normal; swapping two corners would
    // turn the face inside out.
    EXPECT_EQ(m.vertices[0].pos, vec3(11, 18, 33));
    EXPECT_EQ(m.vertices[1].pos, vec3(11, 18, 27));
    EXPECT_EQ(m.vertices[2].pos, vec3(11, 22, 27));
    EXPECT_EQ(m.vertices[3].pos, vec3(11, 22, 33));
    EXPECT_EQ(m.vertices[0].anim, vec4(-1, 0.25f, 0, 0));
    // Each face is two triangles sharing its first corner, and the next face starts four vertices
    // later. The last index is therefore 5 * 4 + 3 = 23.
    const uint32_t head[] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    for (size_t i = 0; i < 12; i++) EXPECT_EQ(m.indices[i], head[i]);
    EXPECT_EQ(m.indices[35], 23u);
}

TEST(Primitives, BevelClampAndShading) {
    struct Case {
        vec3 half;
        float bevel;
        float expected;
    };
    // The bevel is held between 0.001 and 0.8 of the smallest half size: 5.0 on a box with half
    // height 0.1 becomes 0.08, while zero and negative bevels become 0.001 so that the strips keep
    // some width.
    for (Case c : {Case{{1, 0.1f, 3}, 5.0f, 0.08f}, Case{{1, 1, 1}, 0.0f, 0.001f}, Case{{1, 1, 1}, -2.0f, 0.001f}}) {
        Mesh m;
        mesh::push_bevel_box(m, {}, c.half, c.bevel, WHITE, {-1, 0, 0, 0});
        // First face is −x at x = −hx spanning y to ±(hy − β).
        EXPECT_FLOAT_EQ(m.vertices[0].pos.x, -c.half.x);
        EXPECT_NEAR(m.vertices[0].pos.y, -(c.half.y - c.expected), 1e-6);
        EXPECT_NEAR(m.vertices[0].pos.z, -(c.half.z - c.expected), 1e-6);
    }
    Mesh m;
    mesh::push_bevel_box(m, {}, {1, 1, 1}, 0.1f, WHITE, {0.3f, 0.4f, 0.5f, 0.6f});
    // The base colour is white, so the red channel shows the shade factor itself. Vertices 0 to 23
    // are the six faces, 24 to 71 the twelve edge strips and 72 to 95 the eight corner triangles.
    EXPECT_FLOAT_EQ(m.vertices[0].color.r, 0.94f);   // −x face
    EXPECT_FLOAT_EQ(m.vertices[4].color.r, 1.0f);    // +x face
    EXPECT_FLOAT_EQ(m.vertices[24].color.r, 1.12f);  // edge strips are not clamped
    EXPECT_FLOAT_EQ(m.vertices[72].color.r, 0.98f);  // corners
    for (const auto& v : m.vertices) EXPECT_EQ(v.anim, vec4(0.3f, 0.4f, 0.5f, 0.6f));
}

TEST(Primitives, FrustumOfZeroHeightHasFiniteSlantedNormal) {
    Mesh m;
    mesh::add_frustum(m, 0, 0, 0, 1.0f, 0.5f, 0.0f, WHITE, 0);
    // The slope is the radius difference over the height, with the height raised to 0.0001. Here
    // it is 0.5 / 0.0001 = 5000, so the normal points almost straight up instead of becoming
    // infinite.
    float g = 0.5f / 0.0001f;
    EXPECT_NEAR(m.vertices[0].normal.y, g / std::sqrt(1 + g * g), 1e-6);
    for (const auto& v : m.vertices) EXPECT_TRUE(std::isfinite(v.normal.x) && std::isfinite(v.normal.y));
}

TEST(Primitives, BeamDegenerateAndVertical) {
    Mesh m;
    // Equal ends give no direction, and normalising a zero vector would put NaN into the
    // positions. The beam must still add its usual 14 vertices.
    mesh::add_beam(m, {1, 1, 1}, {1, 1, 1}, 0.1f, WHITE);
    EXPECT_EQ(m.vertices.size(), 14u);
    for (const auto& v : m.vertices) EXPECT_TRUE(std::isfinite(v.pos.x) && std::isfinite(v.pos.y));
    Mesh up;
    // A vertical beam is parallel to an up vector, whose cross product with it would be zero. The
    // first vertex at z = 0.5 shows that a usable side axis was chosen.
    mesh::add_beam(up, {0, 0, 0}, {0, 2, 0}, 0.5f, WHITE);
    EXPECT_NEAR(up.vertices[0].pos.x, 0.0f, 1e-6);
    EXPECT_NEAR(up.vertices[0].pos.z, 0.5f, 1e-6);
}

TEST(Primitives, RampIsMarkedAndMirrorsBehind) {
    Mesh front, back;
    mesh::add_ramp(front, FRONT_RAMP);
    mesh::add_ramp(back, BACK_RAMP);
    for (const Mesh* m : {&front, &back})
        for (const auto& v : m->vertices) EXPECT_EQ(v.anim.z, -7.0f);
    // The deck's top starts 0.45 m inside the anchor and ends 8 m beyond it, 3 m lower.
    EXPECT_FLOAT_EQ(front.vertices[0].pos.z, 3.1f);
    EXPECT_FLOAT_EQ(front.vertices[0].pos.y, 0.55f);
    EXPECT_FLOAT_EQ(front.vertices[2].pos.z, 11.55f);
    EXPECT_NEAR(front.vertices[2].pos.y, -2.45f, 1e-6);
    ASSERT_EQ(front.vertices.size(), back.vertices.size());
    // Compared index by index, so both ramps must emit their vertices in the same order, with only
    // z changing sign.
    for (size_t i = 0; i < front.vertices.size(); i++) {
        EXPECT_NEAR(back.vertices[i].pos.z, -front.vertices[i].pos.z, 1e-5);
        EXPECT_NEAR(back.vertices[i].pos.y, front.vertices[i].pos.y, 1e-5);
    }
}

TEST(Primitives, GateMarksOnlyDoorAndSlatsAndFacesItsRamp) {
    for (const BuildingRamp& r : {FRONT_RAMP, BACK_RAMP}) {
        Mesh m;
        mesh::push_gate(m, r, 3.0f, WHITE, {0.1f, 0.2f, 0.3f});
        size_t marked = 0;
        for (size_t i = 0; i < m.vertices.size(); i++) {
            if (m.vertices[i].anim.z == 3.0f) {
                marked++;
                EXPECT_GE(i, 9 * 24u + 96u);  // after nine boxes and the lintel
            } else {
                EXPECT_EQ(m.vertices[i].anim.z, 0.0f);
            }
        }
        // The door is a bevel box of 96 vertices and the slats are four boxes of 24. The remaining
        // vertices must carry 0, or the marker would apply to the fixed frame too.
        EXPECT_EQ(marked, 96u + 4 * 24u);
        // The door's centre sits 2 cm outside the anchor, toward the ramp.
        float s = r.z > 0 ? 1.0f : -1.0f;
        float sum = 0.0f;
        // Vertices 312 to 407 are the door. It is symmetric, so the mean of its z values is its
        // centre: 3.57 for the front ramp and -3.57 for the back one.
        for (size_t i = 312; i < 408; i++) sum += m.vertices[i].pos.z;
        EXPECT_NEAR(sum / 96.0f, r.z + 0.02f * s, 1e-4);
    }
}

TEST(Primitives, DishVerticalAxisAndProgressRingMarkers) {
    Mesh m;
    mesh::push_dish(m, {0, 0, 0}, {0, 1, 0}, 1.0f, 0.3f, WHITE, 0.4f);
    // Axis along y takes (1, 0, 0) as reference: t1 = (0, 0, 1).
    EXPECT_NEAR(m.vertices[1].pos.z, 1.0f / 3.0f, 1e-6);
    EXPECT_NEAR(m.vertices[1].pos.y, 0.3f / 9.0f, 1e-6);
    EXPECT_EQ(m.vertices[0].anim, vec4(-1, 0.4f, 0, 0));
    // The last argument reaches the dish's first vertex, but the last vertex emitted keeps 0
    // there.
    EXPECT_EQ(m.vertices.back().anim, vec4(-1, 0, 0, 0));

    Mesh ring = mesh::progress_ring();
    EXPECT_EQ(ring.vertices[0].pos, vec3(0, 0, 0.82f));
    EXPECT_EQ(ring.vertices[1].anim, vec4(0, 1, 0, 0));
    // anim.x runs from 0 at the start of the ring to 1 at its end, so the last pair needs vertices
    // of its own rather than reusing the first. The last segment therefore starts at pair 95,
    // whose second vertex is 191.
    EXPECT_FLOAT_EQ(ring.vertices[193].anim.x, 1.0f);
    EXPECT_EQ(ring.indices[573], 191u);
}
