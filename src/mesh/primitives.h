#pragma once
// The shapes every procedural mesh is made of. Each appends its vertices at the end of the mesh
// and its indices offset by the vertex count found at entry; the order of both is fixed.

#include "mesh/mesh.h"
#include "world/records.h"

namespace vesk::mesh {

using glm::vec3;
using glm::vec4;

// 24 vertices, 36 indices; faces +x, −x, +y, −y, +z, −z.
void push_box(Mesh& m, vec3 centre, vec3 half, vec3 color, float emissive);
// Upright 18-segment side and top cap (no bottom): 58 / 162.
void add_cylinder(Mesh& m, float cx, float cz, float base_y, float radius, float height, vec3 color, float emissive);
// Side 38 / 108, plus 20 / 54 for each cap whose radius is at least 0.0001 (bottom, then top).
void add_frustum(Mesh& m, float cx, float cz, float base_y, float bottom_r, float top_r, float height, vec3 color,
                 float emissive);
// Open six-sided prism from a to b: 14 / 36.
void add_beam(Mesh& m, vec3 a, vec3 b, float radius, vec3 color);
// Chamfered box: 96 / 132. The bevel is kept within 0.001 .. 0.8 · the smallest half extent.
void push_bevel_box(Mesh& m, vec3 centre, vec3 half, float bevel, vec3 color, vec4 anim);
// The eight corners only: 8 / 36.
void push_corner_box(Mesh& m, vec3 centre, vec3 half, vec3 color, vec4 anim);
// 5 rings × 7: 35 / 144.
void push_ellipsoid(Mesh& m, vec3 centre, vec3 radii, vec3 color);
// Unit sphere at the origin posed by the unit shader: 45 / 192.
void push_unit_sphere(Mesh& m, float anim_x, float anim_y, vec3 color);
// Shader-posed tube of n segments: 2(n + 1) / 6n.
void push_limb_ring(Mesh& m, float anim_x, float anim_y, uint32_t segments, vec3 anchor, vec3 color);
// Shader-posed rectangular open tube: 8 / 24.
void push_limb_plate(Mesh& m, float anim_x, float half_a, float half_b, vec3 color);
// Sloped block whose top runs from (z0, top0) to (z1, top1): 24 / 36.
void push_slab(Mesh& m, float x, float half_width, float z0, float z1, float top0, float top1, float thickness,
               vec3 color, float emissive);
// Drive ramp of eight slabs running 8 m outward: 192 / 288, every vertex anim.z = −7.
void add_ramp(Mesh& m, const BuildingRamp& r);
// Gate house over a ramp's inner end: 504 / 732; the door and its slats carry `door_marker`.
void push_gate(Mesh& m, const BuildingRamp& r, float door_marker, vec3 trim, vec3 door);
// Parabolic dish with rim and feed mast: 222 / 648.
void push_dish(Mesh& m, vec3 centre, vec3 axis, float radius, float depth, vec3 color, float emissive);
// Cargo carrier plate with four bolts: 408 / 564.
void push_mount_plate(Mesh& m, float y, float w, float d);

// Construction progress ring: 194 / 576.
Mesh progress_ring();
// Four foundation piles in fractions of radius and depth: 96 / 144.
Mesh building_pillars();

}  // namespace vesk::mesh
