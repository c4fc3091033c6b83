/*
 * Appends building parts to one mesh and stamps the animation channels on the vertices just added.
 * A part method notes the vertex count, calls one mesh primitive, then hands the old count to
 * finish as the start of the range to stamp. The count has to be taken before the primitive runs,
 * or the new part would miss its stamp.
 */
#include "structures/part_writer.h"

#include <cmath>

#include "world/ramp_list.h"

namespace vesk::structures {

// Phase 0 is a real value, so the phase is written without a test. A zero in the other three keeps
// what the primitive wrote and so can't clear a channel. The primitives behind beam and ellipsoid
// get no emission, so their glow is set here.
void PartWriter::finish(size_t first, PartAnim a) {
    mesh::set_anim_channel(mesh_, first, 0, a.phase);
    if (a.emit != 0.0f) mesh::set_anim_channel(mesh_, first, 1, a.emit);
    if (a.door != 0.0f) mesh::set_anim_channel(mesh_, first, 2, a.door);
    if (a.spin != 0.0f) mesh::set_anim_channel(mesh_, first, 3, a.spin);
}

void PartWriter::box(vec3 c, vec3 h, vec3 color, PartAnim a) {
    size_t first = mesh_.vertices.size();
    mesh::push_box(mesh_, c, h, color, a.emit);
    finish(first, a);
}

void PartWriter::bevel_box(vec3 c, vec3 h, float bevel, vec3 color, PartAnim a) {
    size_t first = mesh_.vertices.size();
    mesh::push_bevel_box(mesh_, c, h, bevel, color, {a.phase, a.emit, a.door, a.spin});
    finish(first, a);
}

void PartWriter::cylinder(vec3 base, float r, float h, vec3 color, PartAnim a) {
    size_t first = mesh_.vertices.size();
    mesh::add_cylinder(mesh_, base.x, base.z, base.y, r, h, color, a.emit);
    finish(first, a);
}

void PartWriter::frustum(vec3 base, float rb, float rt, float h, vec3 color, PartAnim a) {
    size_t first = mesh_.vertices.size();
    mesh::add_frustum(mesh_, base.x, base.z, base.y, rb, rt, h, color, a.emit);
    finish(first, a);
}

void PartWriter::beam(vec3 from, vec3 to, float r, vec3 color, PartAnim a) {
    size_t first = mesh_.vertices.size();
    mesh::add_beam(mesh_, from, to, r, color);
    finish(first, a);
}

void PartWriter::ellipsoid(vec3 c, vec3 r, vec3 color, PartAnim a) {
    size_t first = mesh_.vertices.size();
    mesh::push_ellipsoid(mesh_, c, r, color);
    finish(first, a);
}

void PartWriter::dish(vec3 c, vec3 axis, float radius, float depth, vec3 color, PartAnim a) {
    size_t first = mesh_.vertices.size();
    mesh::push_dish(mesh_, c, axis, radius, depth, color, a.emit);
    finish(first, a);
}

void PartWriter::gate(const BuildingRamp& r, float marker, vec3 trim, vec3 door, float phase) {
    size_t first = mesh_.vertices.size();
    mesh::push_gate(mesh_, r, marker, trim, door);
    mesh::set_anim_channel(mesh_, first, 0, phase);
}

void PartWriter::ramp(const BuildingRamp& r, float phase) {
    size_t first = mesh_.vertices.size();
    mesh::add_ramp(mesh_, r);
    mesh::set_anim_channel(mesh_, first, 0, phase);
}

void lay_ramps(PartWriter& w, BuildingKind kind, float phase) {
    for (const BuildingRamp& r : gates::ramp_list(kind)) w.ramp(r, phase);
}

std::vector<float> series(float from, float to, float step) {
    // Rounding the step count guards the end value against float error: 1.22 to 3.02 by 0.36 gives
    // 5 steps, hence 6 values. The step must not be zero, and a span that isn't a whole number of
    // steps ends near `to`, not on it.
    long steps = std::lround((static_cast<double>(to) - from) / step);
    std::vector<float> out;
    for (long i = 0; i <= steps; i++) out.push_back(static_cast<float>(from + static_cast<double>(step) * i));
    return out;
}

}  // namespace vesk::structures
