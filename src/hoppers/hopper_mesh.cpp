/*
 * Assembles the ship from boxes, cylinders and frustums, appended part by part to one mesh. Each
 * add_ function pushes its shapes at fixed ship-frame coordinates, with y = 0 at the foot plane.
 * The parts the shader moves or hides remember where their vertices start and are tagged through
 * mark_from once their shapes are in. Stacked sections share heights and radii, so changing one
 * means moving its neighbours too.
 */
#include "hoppers/hopper_mesh.h"

#include <cmath>

#include "mesh/primitives.h"

namespace vesk::mesh {
namespace {

const vec3 LIGHT_METAL{0.55f, 0.58f, 0.62f};
const vec3 DARK_METAL{0.34f, 0.36f, 0.40f};
const vec3 HOPPER_MESH_HULL{0.74f, 0.76f, 0.80f};
const vec3 ENGINE{0.18f, 0.15f, 0.13f};
const vec3 BELL{0.6f, 0.38f, 0.22f};
const vec3 NEON{0.2f, 0.85f, 1.0f};
const float PI = 3.14159265f;

// Tags everything from first to the current end of the mesh, so it must run before another part is
// appended. It replaces the whole anim vector: y, which the shader reads as glow, becomes 0, so a
// marked part cannot be emissive.
void mark_from(Mesh& m, size_t first, float part) {
    for (size_t i = first; i < m.vertices.size(); ++i) m.vertices[i].anim = vec4(part, 0.0f, 0.0f, 0.0f);
}

void add_legs(Mesh& m) {
    const size_t first = m.vertices.size();
    const float signs[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    // The signs mirror one leg into the four quadrants. Only centres are multiplied by them; box
    // sizes stay positive.
    for (const auto& s : signs) {
        const float sx = s[0], sz = s[1];
        push_box(m, {1.2f * sx, 1.35f, 1.2f * sz}, {0.2f, 0.18f, 0.2f}, LIGHT_METAL, 0.0f);
        push_box(m, {1.271f * sx, 0.75f, 1.271f * sz}, {0.14f, 0.72f, 0.14f}, DARK_METAL, 0.0f);
        push_box(m, {1.55f * sx, 0.28f, 1.55f * sz}, {0.16f, 0.28f, 0.16f}, LIGHT_METAL, 0.0f);
        add_cylinder(m, 1.55f * sx, 1.55f * sz, 0.0f, 0.5f, 0.12f, DARK_METAL, 0.0f);
    }
    mark_from(m, first, HOPPER_LEG_MARK);
}

void add_engines(Mesh& m) {
    // The skirt's top, at 0.55 + 0.7 = 1.25 with radius 1.55, meets the bottom of the hull's first
    // frustum.
    add_frustum(m, 0, 0, 0.55f, 1.7f, 1.55f, 0.7f, DARK_METAL, 0.0f);  // skirt
    add_cylinder(m, 0, 0, 0.28f, 0.42f, 0.3f, ENGINE, 0.0f);
    add_frustum(m, 0, 0, 0.05f, 0.72f, 0.42f, 0.25f, BELL, 0.12f);
    for (int k = 0; k < 3; ++k) {
        // Three outer engines 120 degrees apart on a circle of radius 0.95, turned by 0.5 rad from
        // the x axis.
        const float a = 0.5f + static_cast<float>(k) * 2.0f * PI / 3.0f;
        const float x = 0.95f * std::cos(a), z = 0.95f * std::sin(a);
        add_cylinder(m, x, z, 0.35f, 0.24f, 0.22f, ENGINE, 0.0f);
        add_frustum(m, x, z, 0.12f, 0.4f, 0.24f, 0.24f, BELL, 0.1f);
    }
}

void add_hull(Mesh& m) {
    // Each section starts at or just under the top of the one below: this frustum ends at 1.25 +
    // 0.5 = 1.75, where the tank begins, and the upper tank ends at 3.44 + 1.5 = 4.94, where the
    // shoulder begins. The shoulder ends at 5.84 and the neck at 6.94, the base of the nose cone.
    add_frustum(m, 0, 0, 1.25f, 1.55f, 1.8f, 0.5f, HOPPER_MESH_HULL, 0.0f);
    add_cylinder(m, 0, 0, 1.75f, 1.8f, 1.6f, HOPPER_MESH_HULL, 0.0f);                            // tank
    add_cylinder(m, 0, 0, 3.3f, 1.84f, 0.14f, DARK_METAL, 0.0f);                     // band
    add_cylinder(m, 0, 0, 3.44f, 1.8f, 1.5f, HOPPER_MESH_HULL, 0.0f);                            // upper tank
    add_cylinder(m, 0, 0, 4.7f, 1.83f, 0.18f, vec3(0.86f, 0.42f, 0.18f), 0.0f);      // stripe
    for (int k = 0; k < 8; ++k) {
        const float a = static_cast<float>(k) * PI / 4.0f;
        push_box(m, {1.82f * std::cos(a), 2.6f, 1.82f * std::sin(a)}, {0.06f, 1.4f, 0.16f}, DARK_METAL, 0.0f);
        // Even ribs only, which gives four blocks 90 degrees apart.
        if (k % 2 == 0)
            push_box(m, {1.86f * std::cos(a), 4.15f, 1.86f * std::sin(a)}, {0.12f, 0.16f, 0.12f}, LIGHT_METAL, 0.0f);
    }
    for (int k = 0; k < 4; ++k) {
        const float a = 0.4f + static_cast<float>(k) * PI / 2.0f;
        push_box(m, {1.5f * std::cos(a), 5.35f, 1.5f * std::sin(a)}, {0.1f, 0.1f, 0.1f}, NEON, 0.7f);
    }
    for (int k = 0; k < 10; ++k) {
        const float a = static_cast<float>(k) * PI / 5.0f;
        push_box(m, {1.72f * std::cos(a), 4.05f, 1.72f * std::sin(a)}, {0.15f, 0.26f, 0.15f}, NEON, 0.75f);
    }
    add_frustum(m, 0, 0, 4.94f, 1.8f, 1.35f, 0.9f, HOPPER_MESH_HULL, 0.0f);  // shoulder
    add_frustum(m, 0, 0, 5.84f, 1.35f, 0.7f, 1.1f, HOPPER_MESH_HULL, 0.0f);  // neck
}

// Marked because the shader pulls the fins of a wreck in towards the axis at y = 4.9, inside the
// upper tank.
void add_fins(Mesh& m) {
    const size_t first = m.vertices.size();
    push_box(m, {1.15f, 5.5f, 0.0f}, {0.05f, 0.42f, 0.55f}, LIGHT_METAL, 0.0f);
    push_box(m, {-1.15f, 5.5f, 0.0f}, {0.05f, 0.42f, 0.55f}, LIGHT_METAL, 0.0f);
    push_box(m, {0.0f, 5.5f, 1.15f}, {0.55f, 0.42f, 0.05f}, LIGHT_METAL, 0.0f);
    push_box(m, {0.0f, 5.5f, -1.15f}, {0.55f, 0.42f, 0.05f}, LIGHT_METAL, 0.0f);
    mark_from(m, first, HOPPER_FIN_MARK);
}

void add_top(Mesh& m) {
    add_frustum(m, 0, 0, 6.94f, 0.7f, 0.18f, 0.6f, HOPPER_MESH_HULL, 0.0f);  // nose cone
    push_box(m, {0.0f, 7.62f, 0.0f}, {0.12f, 0.16f, 0.12f}, NEON, 0.9f);
    push_box(m, {0.55f, 5.1f, 0.0f}, {0.03f, 0.5f, 0.03f}, LIGHT_METAL, 0.0f);
    push_box(m, {-0.5f, 4.9f, 0.35f}, {0.03f, 0.42f, 0.03f}, LIGHT_METAL, 0.0f);
}

// Part of every ship's mesh, though the shader places it only for a wreck. There it is laid out
// along the ground normal instead of the ship's axis, so these coordinates are relative to the
// ground, not the hull.
void add_crash_pit(Mesh& m) {
    const size_t first = m.vertices.size();
    add_cylinder(m, 0, 0, 0.02f, 5.6f, 0.1f, vec3(0.17f, 0.12f, 0.10f), 0.0f);
    add_cylinder(m, 0, 0, 0.1f, 3.0f, 0.22f, vec3(0.12f, 0.085f, 0.07f), 0.0f);
    add_cylinder(m, 0, 0, -0.5f, 2.1f, 0.5f, vec3(0.05f, 0.04f, 0.035f), 0.0f);
    mark_from(m, first, HOPPER_PIT_MARK);
}

}  // namespace

Mesh hopper_mesh() {
    Mesh m;
    add_legs(m);
    add_engines(m);
    add_hull(m);
    add_fins(m);
    add_top(m);
    add_crash_pit(m);
    return m;
}

}  // namespace vesk::mesh
