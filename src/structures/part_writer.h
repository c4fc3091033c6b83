#pragma once
// Shared by the procedural building builders: each part is one primitive call whose vertices
// then get the row's final anim values (construction phase, emission, door marker, spin).

#include <utility>
#include <vector>

#include "mesh/primitives.h"

namespace vesk::structures {

using glm::vec3;

// Both signs of a ± in the part lists, minus first.
inline constexpr float SIGNS[2] = {-1.0f, 1.0f};
inline constexpr float PI = 3.14159265358979f;

struct PartAnim {
    float phase = -1.0f;  // anim.x, always written
    float emit = 0.0f;    // anim.y, written when non-zero
    float door = 0.0f;    // anim.z, written when non-zero
    float spin = 0.0f;    // anim.w, written when non-zero
};

class PartWriter {
public:
    // Room for the largest building up front: growth copies dominate building time otherwise.
    PartWriter() {
        mesh_.vertices.reserve(8192);
        mesh_.indices.reserve(16384);
    }

    void box(vec3 centre, vec3 half, vec3 color, PartAnim a);
    void bevel_box(vec3 centre, vec3 half, float bevel, vec3 color, PartAnim a);
    // Upright; `base` is the centre of the base disc (x, base y, z).
    void cylinder(vec3 base, float radius, float height, vec3 color, PartAnim a);
    void frustum(vec3 base, float bottom_r, float top_r, float height, vec3 color, PartAnim a);
    void beam(vec3 from, vec3 to, float radius, vec3 color, PartAnim a);
    void ellipsoid(vec3 centre, vec3 radii, vec3 color, PartAnim a);
    void dish(vec3 centre, vec3 axis, float radius, float depth, vec3 color, PartAnim a);
    // Gate and ramps keep their own markers; only the phase is written over them.
    void gate(const BuildingRamp& ramp, float door_marker, vec3 trim, vec3 door, float phase);
    void ramp(const BuildingRamp& ramp, float phase);

    Mesh take() { return std::move(mesh_); }

private:
    void finish(size_t first, PartAnim a);
    Mesh mesh_;
};

// One ramp per record of the kind's ramp list, in list order.
void lay_ramps(PartWriter& w, BuildingKind kind, float phase = -1.0f);

// from, from + step, ..., to (both ends included).
std::vector<float> series(float from, float to, float step);

}  // namespace vesk::structures
