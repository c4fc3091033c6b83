/*
 * Builds the walking unit at two levels of detail by appending coloured primitives to one Mesh.
 * The anim vector on a vertex tells how it is placed: a negative x marks a rigid part, while 0 to
 * 3 names the leg it belongs to. Arms and cargo get their final anim by vertex range after their
 * parts are pushed, so the start index must be taken before those pushes. Both builders turn the
 * triangles outward once the tags are final, and the low one then moves the open tubes behind the
 * closed boxes.
 */
#include <algorithm>
#include <array>

#include "core/env.h"
#include "mesh/primitives.h"
#include "unit_meshes/unit_facing.h"
#include "unit_meshes/unit_meshes.h"

namespace vesk::mesh {
namespace {

using glm::vec3;
using glm::vec4;

// Palette of the unit.
constexpr vec3 UNIT_MESH_HULL(0.16f, 0.34f, 0.37f);
constexpr vec3 PANEL(0.09f, 0.22f, 0.25f);
constexpr vec3 DARK(0.055f, 0.12f, 0.15f);
constexpr vec3 TEAL(0.24f, 0.48f, 0.48f);
constexpr vec3 LENS(0.48f, 0.96f, 1.0f);
constexpr vec3 AMBER(0.95f, 0.62f, 0.1f);
constexpr vec3 RUST(0.48f, 0.2f, 0.075f);
constexpr vec3 STEEL(0.58f, 0.67f, 0.64f);
constexpr vec3 JOINT(0.12f, 0.15f, 0.16f);
// Equal to the hull colour but a separate constant, so changing one leaves the other as it is.
constexpr vec3 ARM_MID(0.16f, 0.34f, 0.37f);

// The negative x makes placed() in the facing pass use position and normal as they stand, and
// makes the scale measurement count the vertex.
constexpr vec4 RIGID(-1.0f, 0.0f, 0.0f, 0.0f);

void bevel(Mesh& m, vec3 c, vec3 h, float b, vec3 color) { push_bevel_box(m, c, h, b, color, RIGID); }

// Coordinates are in the unit's own frame, with y up and the lens end at positive z. Details are
// separate solids that overlap or sit on the hull, so moving a hull box means moving what is
// attached to it.
void hull_and_details(Mesh& m) {
    bevel(m, {0, 0.62f, -0.015f}, {0.205f, 0.115f, 0.46f}, 0.055f, UNIT_MESH_HULL);
    bevel(m, {0, 0.755f, -0.035f}, {0.155f, 0.032f, 0.34f}, 0.016f, PANEL);
    bevel(m, {0, 0.495f, -0.02f}, {0.155f, 0.028f, 0.37f}, 0.014f, DARK);
    bevel(m, {0, 0.69f, 0.535f}, {0.135f, 0.085f, 0.115f}, 0.045f, TEAL);
    // The three ellipsoids are stepped forward so that each shows in front of the last: their tips
    // reach z = 0.675, 0.706 and 0.712.
    push_ellipsoid(m, {0, 0.705f, 0.655f}, {0.105f, 0.066f, 0.02f}, DARK);
    push_ellipsoid(m, {0, 0.705f, 0.681f}, {0.075f, 0.046f, 0.025f}, LENS);
    push_ellipsoid(m, {0.022f, 0.72f, 0.704f}, {0.018f, 0.012f, 0.008f}, {0.82f, 1.0f, 1.0f});
    for (float x : {-0.085f, 0.085f})
        push_ellipsoid(m, {x, 0.665f, 0.648f}, {0.027f, 0.025f, 0.018f}, {0.15f, 0.72f, 0.82f});
    add_beam(m, {-0.13f, 0.605f, 0.585f}, {0.13f, 0.605f, 0.585f}, 0.022f, DARK);
    for (float x : {-0.085f, 0.0f, 0.085f}) bevel(m, {x, 0.615f, 0.592f}, {0.023f, 0.018f, 0.009f}, 0.006f, AMBER);

    // Multiplying x by s builds both flanks from one set of numbers. The side panel spans x from
    // 0.204 to 0.224, which sinks it 1 mm into the hull's 0.205 half-width and leaves no gap.
    for (float s : {-1.0f, 1.0f}) {
        bevel(m, {0.214f * s, 0.635f, -0.03f}, {0.01f, 0.07f, 0.285f}, 0.008f, PANEL);
        push_box(m, {0.226f * s, 0.635f, -0.08f}, {0.004f, 0.055f, 0.006f}, DARK, 0.0f);
        bevel(m, {0.218f * s, 0.722f, -0.025f}, {0.012f, 0.018f, 0.315f}, 0.007f, TEAL);
        bevel(m, {0.226f * s, 0.65f, 0.105f}, {0.006f, 0.022f, 0.075f}, 0.004f, RUST);
        add_beam(m, {0.232f * s, 0.68f, -0.245f}, {0.232f * s, 0.648f, -0.185f}, 0.0055f, RUST);
        add_beam(m, {0.233f * s, 0.602f, 0.205f}, {0.233f * s, 0.628f, 0.248f}, 0.0045f, {0.67f, 0.39f, 0.19f});
        for (float z0 : {-0.255f, -0.155f, -0.055f})
            add_beam(m, {0.229f * s, 0.585f, z0}, {0.229f * s, 0.665f, z0 + 0.07f}, 0.008f, STEEL);
        // Pairs of y and z, one for each corner of the side panel; x comes from the flank being
        // built.
        const std::array<std::pair<float, float>, 4> bolts = {
            {{0.585f, -0.275f}, {0.685f, -0.275f}, {0.585f, 0.215f}, {0.685f, 0.215f}}};
        for (auto [y, z] : bolts) push_ellipsoid(m, {0.232f * s, y, z}, {0.006f, 0.012f, 0.012f}, STEEL);
    }

    push_box(m, {0, 0.789f, 0.105f}, {0.006f, 0.004f, 0.205f}, DARK, 0.0f);
    for (float s : {-1.0f, 1.0f}) {
        bevel(m, {0.105f * s, 0.794f, 0.115f}, {0.042f, 0.007f, 0.105f}, 0.006f, TEAL);
        push_ellipsoid(m, {0.105f * s, 0.804f, 0.045f}, {0.01f, 0.005f, 0.01f}, STEEL);
        push_ellipsoid(m, {0.105f * s, 0.804f, 0.185f}, {0.01f, 0.005f, 0.01f}, STEEL);
    }
    bevel(m, {0, 0.815f, -0.12f}, {0.105f, 0.035f, 0.15f}, 0.012f, DARK);
    for (float z : {-0.22f, -0.16f, -0.10f, -0.04f}) push_box(m, {0, 0.862f, z}, {0.12f, 0.01f, 0.01f}, STEEL, 0.0f);
    add_beam(m, {-0.11f, 0.79f, -0.28f}, {-0.17f, 0.7f, -0.4f}, 0.012f, AMBER);
    add_beam(m, {0.11f, 0.79f, -0.28f}, {0.17f, 0.7f, -0.4f}, 0.012f, RUST);
    add_beam(m, {0.075f, 0.77f, 0.46f}, {0.135f, 0.96f, 0.38f}, 0.014f, DARK);
    // Centred on the end point of the beam above, so the two must move together.
    push_ellipsoid(m, {0.135f, 0.96f, 0.38f}, {0.028f, 0.028f, 0.028f}, AMBER);
    bevel(m, {0, 0.635f, -0.482f}, {0.145f, 0.072f, 0.012f}, 0.008f, PANEL);
    for (float y : {0.595f, 0.625f, 0.655f, 0.685f}) add_beam(m, {-0.085f, y, -0.498f}, {0.045f, y, -0.498f}, 0.007f, STEEL);
    push_ellipsoid(m, {-0.105f, 0.685f, -0.505f}, {0.018f, 0.018f, 0.01f}, {0.95f, 0.18f, 0.08f});
    push_ellipsoid(m, {0.105f, 0.685f, -0.505f}, {0.018f, 0.018f, 0.01f}, AMBER);
    bevel(m, {0.095f, 0.615f, -0.504f}, {0.032f, 0.02f, 0.006f}, 0.004f, RUST);
    push_ellipsoid(m, {-0.105f, 0.6f, -0.505f}, {0.02f, 0.02f, 0.008f}, DARK);
}

// Appends one leg, with l (0 to 3) stored as the leg number for the shader. The parts are not laid
// out where they appear on the unit: foot boxes sit around the origin, and anim.y says which kind
// of placement each part needs.
void leg(Mesh& m, float l) {
    push_limb_plate(m, l, 0.075f, 0.026f, {0.18f, 0.34f, 0.35f});
    push_limb_plate(m, l, 0.058f, 0.03f, STEEL);
    push_limb_ring(m, l, 1.0f, 8, {0, 0, 1}, {0.31f, 0.55f, 0.54f});
    push_limb_ring(m, l, 1.0f, 6, {-0.05f, 0.015f, 0.2f}, AMBER);
    // The 2 in y selects the foot case in placed(), which mirrors x. With another value, the
    // facing pass would judge these boxes in the wrong frame and could turn them inside out.
    const vec4 foot(l, 2.0f, 0.0f, 0.0f);
    push_bevel_box(m, {0, 0, 0}, {0.09f, 0.016f, 0.128f}, 0.00768f, {0.045f, 0.055f, 0.055f}, foot);
    // The codes 3, 4 and 5 tell the three joints apart; all lie above the 2.5 limit in placed(),
    // so the spheres are judged without a mirror.
    for (float joint : {3.0f, 4.0f, 5.0f}) push_unit_sphere(m, l, joint, JOINT);
    push_bevel_box(m, {0, 0.008f, 0.095f}, {0.058f, 0.01f, 0.024f}, 0.006f, AMBER, foot);
    for (float z : {-0.08f, 0.004f, 0.084f})
        push_bevel_box(m, {0, -0.026f, z}, {0.06f, 0.004f, 0.026f}, 0.003f, {0.018f, 0.022f, 0.022f}, foot);
}

// One arm; side −1 is the left arm, +1 its mirror. Every vertex ends up (−1, marker, group, 0).
void arm(Mesh& m, float side, float marker) {
    // Coordinates below are written for the left arm. With side = -1, x = -0.115 stays as it is;
    // with side = +1 it becomes 0.115.
    auto at = [side](float x, float y, float z) { return vec3(-side * x, y, z); };
    struct Group {
        size_t first;
        float z;
    };
    // Each entry holds the first vertex of an arm segment and the value its vertices get in
    // anim.z. An entry must be filled before the segment's first push, or the vertices in between
    // go to the segment before.
    std::array<Group, 3> groups{};

    groups[0] = {m.vertices.size(), 0.0f};
    // Takes a bare x instead of a point, so the mirroring of at() is written out by hand.
    add_cylinder(m, -side * -0.115f, 0.285f, 0.745f, 0.055f, 0.032f, JOINT, 0.0f);
    push_ellipsoid(m, at(-0.115f, 0.795f, 0.285f), vec3(0.052f), JOINT);
    add_beam(m, at(-0.115f, 0.795f, 0.285f), at(-0.127f, 0.842f, 0.035f), 0.046f, TEAL);
    push_ellipsoid(m, at(-0.127f, 0.842f, 0.035f), vec3(0.056f), JOINT);

    // This segment starts at the joint where the previous one ended, (-0.127, 0.842, 0.035). Keep
    // the repeated points equal, or the arm comes apart there.
    groups[1] = {m.vertices.size(), 0.6f};
    add_beam(m, at(-0.127f, 0.842f, 0.035f), at(-0.105f, 0.8f, 0.262f), 0.04f, ARM_MID);
    push_box(m, at(-0.146f, 0.831f, 0.1485f), {0.009f, 0.009f, 0.07f}, {0.055f, 0.12f, 0.15f}, 0.0f);
    push_ellipsoid(m, at(-0.105f, 0.8f, 0.262f), vec3(0.044f), JOINT);

    groups[2] = {m.vertices.size(), 0.9f};
    push_box(m, at(-0.105f, 0.794f, 0.328f), {0.048f, 0.03f, 0.05f}, TEAL, 0.0f);
    std::array<float, 3> fingers = {-0.141f, -0.105f, -0.069f};
    if (side > 0) fingers = {-0.069f, -0.105f, -0.141f};  // mirrored: still in order of increasing x
    for (float x : fingers) {
        push_box(m, at(x, 0.788f, 0.39f), {0.012f, 0.013f, 0.03f}, ARM_MID, 0.0f);
        push_ellipsoid(m, at(x, 0.776f, 0.42f), vec3(0.015f), JOINT);
        push_box(m, at(x + 0.005f, 0.756f, 0.446f), {0.01f, 0.011f, 0.024f}, TEAL, 0.05f);
    }
    push_ellipsoid(m, at(-0.157f, 0.79f, 0.348f), vec3(0.018f), JOINT);
    push_box(m, at(-0.149f, 0.772f, 0.368f), {0.011f, 0.012f, 0.019f}, TEAL, 0.05f);

    size_t end = m.vertices.size();
    // A segment runs up to the start of the next, and the last one up to the end of the mesh. This
    // replaces the whole anim vector, so it has to follow the last push of the arm.
    for (size_t g = 0; g < groups.size(); g++) {
        size_t last = g + 1 < groups.size() ? groups[g + 1].first : end;
        for (size_t i = groups[g].first; i < last; i++) m.vertices[i].anim = {-1.0f, marker, groups[g].z, 0.0f};
    }
}

// Moves the triangles of the open leg tubes behind all others, keeping both groups' order.
void tubes_last(Mesh& m) {
    using Triangle = std::array<uint32_t, 3>;
    // Whole triangles are moved, so the winding set by the facing pass survives.
    std::vector<Triangle> tris;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) tris.push_back({m.indices[i], m.indices[i + 1], m.indices[i + 2]});
    // The first vertex decides for the triangle, which is enough because a triangle's corners come
    // from one primitive. The test is the leg tube case of placed(), negated so that tubes go to
    // the back.
    std::stable_partition(tris.begin(), tris.end(), [&](const Triangle& t) {
        const glm::vec4& anim = m.vertices[t[0]].anim;
        return !(anim.x >= 0.0f && anim.y < 1.5f);
    });
    m.indices.clear();
    for (const Triangle& t : tris) m.indices.insert(m.indices.end(), t.begin(), t.end());
}

// Tags from first to the end of the mesh, so it must run before the next variant is pushed. Codes
// 1 to 3 become 11 to 13, clear of the arm markers 20 and 21.
void tag_cargo(Mesh& m, size_t first, float code) {
    for (size_t i = first; i < m.vertices.size(); i++) m.vertices[i].anim = {-1.0f, 10.0f + code, 0.0f, 0.0f};
}

// The three loads occupy the same space above the hull and differ in their tag, which is what
// allows one to be picked per unit. A new variant needs its own first index and its own code.
void cargo_variants(Mesh& m) {
    size_t first = m.vertices.size();
    const vec3 wall(0.3f, 0.32f, 0.33f);
    push_box(m, {0, 0.86f, 0.02f}, {0.15f, 0.012f, 0.19f}, {0.16f, 0.17f, 0.18f}, 0.0f);
    push_box(m, {0, 0.915f, 0.21f}, {0.15f, 0.055f, 0.014f}, wall, 0.0f);
    push_box(m, {0, 0.915f, -0.17f}, {0.15f, 0.055f, 0.014f}, wall, 0.0f);
    push_box(m, {0.15f, 0.915f, 0.02f}, {0.014f, 0.055f, 0.19f}, wall, 0.0f);
    push_box(m, {-0.15f, 0.915f, 0.02f}, {0.014f, 0.055f, 0.19f}, wall, 0.0f);
    push_bevel_box(m, {0, 0.94f, 0.02f}, {0.13f, 0.042f, 0.17f}, 0.04f, {0.42f, 0.2f, 0.11f}, RIGID);
    push_bevel_box(m, {-0.03f, 0.964f, -0.02f}, {0.062f, 0.02f, 0.07f}, 0.022f, {0.52f, 0.26f, 0.14f}, RIGID);
    push_mount_plate(m, 0.86f, 0.156f, 0.196f);
    tag_cargo(m, first, 1.0f);

    first = m.vertices.size();
    const vec3 plate(0.62f, 0.66f, 0.7f);
    push_bevel_box(m, {0, 0.86f, 0.02f}, {0.14f, 0.019f, 0.18f}, 0.006f, plate, RIGID);
    // Plate centres are 0.04 apart and each is 0.038 thick, which leaves a 2 mm slit between them;
    // the small x and z shifts keep the edges from lining up.
    push_bevel_box(m, {0.00217f, 0.90f, 0.02108f}, {0.14f, 0.019f, 0.18f}, 0.006f, plate, RIGID);
    push_bevel_box(m, {0.00405f, 0.94f, 0.02202f}, {0.14f, 0.019f, 0.18f}, 0.006f, {0.82f, 0.86f, 0.9f}, RIGID);
    push_mount_plate(m, 0.86f, 0.15f, 0.185f);
    tag_cargo(m, first, 2.0f);

    first = m.vertices.size();
    const vec3 grey(0.34f, 0.36f, 0.38f);
    const vec3 brass(0.85f, 0.72f, 0.2f);
    add_beam(m, {0, 0.9f, -0.185f}, {0, 0.9f, 0.185f}, 0.088f, {0.72f, 0.74f, 0.76f});
    push_box(m, {0, 0.848f, 0}, {0.092f, 0.04f, 0.11f}, grey, 0.0f);
    push_mount_plate(m, 0.84f, 0.1f, 0.15f);
    push_box(m, {0, 0.96f, 0}, {0.07f, 0.036f, 0.03f}, {0.2f, 0.55f, 0.85f}, 0.0f);
    push_box(m, {0, 0.986f, 0.02f}, {0.01f, 0.01f, 0.14f}, grey, 0.0f);
    push_box(m, {0, 1.008f, 0.15f}, {0.022f, 0.03f, 0.022f}, grey, 0.0f);
    push_box(m, {0, 1.032f, 0.15f}, {0.032f, 0.008f, 0.008f}, brass, 0.0f);
    push_box(m, {0.052f, 0.93f, 0.156f}, {0.02f, 0.02f, 0.01f}, brass, 0.0f);
    tag_cargo(m, first, 3.0f);
}

}  // namespace

Mesh unit_mesh() {
    Mesh m;
    hull_and_details(m);
    for (int l = 0; l < 4; l++) leg(m, static_cast<float>(l));
    arm(m, -1.0f, 20.0f);
    arm(m, 1.0f, 21.0f);
    if (!env::flag("VESK_NOCARGO")) cargo_variants(m);
    // Has to come after the arms and cargo are tagged, because the pass reads anim to decide how a
    // triangle is placed.
    face_outward_as_drawn(m);
    return m;
}

// Four hull boxes and four feet make eight boxes of 36 indices, the 288 of
// UNIT_LOW_CLOSED_INDICES. Adding or removing a box here means changing that constant too.
Mesh unit_mesh_low() {
    Mesh m;
    push_corner_box(m, {0, 0.62f, -0.015f}, {0.205f, 0.115f, 0.46f}, UNIT_MESH_HULL, RIGID);
    push_corner_box(m, {0, 0.69f, 0.535f}, {0.135f, 0.085f, 0.115f}, TEAL, RIGID);
    push_corner_box(m, {0, 0.705f, 0.665f}, {0.08f, 0.05f, 0.025f}, LENS, RIGID);
    push_corner_box(m, {0, 0.815f, -0.12f}, {0.105f, 0.035f, 0.15f}, DARK, RIGID);
    for (int i = 0; i < 4; i++) {
        float l = static_cast<float>(i);
        push_limb_ring(m, l, 0.0f, 4, {0, 0, 1}, {0.18f, 0.34f, 0.35f});
        push_limb_ring(m, l, 1.0f, 4, {0, 0, 1}, {0.31f, 0.55f, 0.54f});
        push_corner_box(m, {0, 0, 0}, {0.075f, 0.025f, 0.115f}, {0.045f, 0.055f, 0.055f}, {l, 2.0f, 0.0f, 0.0f});
    }
    face_outward_as_drawn(m);
    // The loop above alternates tubes and feet, so without this step the closed index range would
    // contain tubes and miss feet.
    tubes_last(m);
    return m;
}

}  // namespace vesk::mesh
