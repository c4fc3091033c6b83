#pragma once
// One mesh per building kind (an imported model with the kind's ramps, else the procedural
// mesh) and the kind scale that fits each mesh to its footprint radius and height.

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "mesh/mesh.h"
#include "world/records.h"

namespace vesk::structures {

// Horizontal (x, z) and vertical (y) factors.
struct KindScale {
    double horizontal = 1.0;
    double vertical = 1.0;
    bool operator==(const KindScale&) const = default;
};

// File name of the kind's model under models/ ("mainbase", "landing_pad", ...).
std::string_view model_key(BuildingKind kind);

// The kind's procedural mesh, ramps and gates included.
Mesh procedural_mesh(BuildingKind kind);

// An imported model gets the kind's ramps appended (nothing else); without one the
// procedural mesh is used unchanged.
Mesh mesh_from(BuildingKind kind, std::optional<Mesh> model);

// mesh_from with models/<key>.json tried again on every call (no cache).
Mesh building_mesh(BuildingKind kind);
std::array<std::pair<BuildingKind, Mesh>, BUILDING_KIND_COUNT> building_meshes(
    const std::array<BuildingKind, BUILDING_KIND_COUNT>& kinds);

// Scale that stretches `mesh` to the kind's footprint radius and height, ramp vertices left out.
KindScale measure_kind_scale(BuildingKind kind, const Mesh& mesh);
// All eleven kinds from building_meshes, in index order.
std::array<KindScale, BUILDING_KIND_COUNT> measure_kind_scales();

// The kind's scale; the first call in the process measures every kind once (concurrent
// first callers wait), later calls only read.
KindScale kind_scale(BuildingKind kind);

}  // namespace vesk::structures
