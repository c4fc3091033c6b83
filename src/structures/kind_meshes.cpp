/*
 * Picks the mesh for a building kind and works out how far that mesh must be stretched to fill the
 * radius and height in the kind's spec. building_mesh looks for an imported model, and mesh_from
 * either adds ramps to it or falls back to the procedural builder. kind_scale reads a table that
 * measure_kind_scales fills from those same meshes on the first call. That table stays as it is
 * for the rest of the process, so a model file changed later can alter building_mesh's result but
 * not the scale.
 */
#include "structures/kind_meshes.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "mesh/primitives.h"
#include "mesh_import/model_import.h"
#include "structures/building_meshes.h"
#include "world/ramp_list.h"

namespace vesk::structures {

// The kind's number is the index, so the strings must stay in enum order and a new kind needs its
// string at the matching place.
std::string_view model_key(BuildingKind kind) {
    static constexpr std::string_view keys[BUILDING_KIND_COUNT] = {
        "mainbase",   "reactor",    "extractor", "fabricator",   "tessfactory", "warehouse",
        "landing_pad", "fuel_plant", "compressor", "electrolyzer", "sabatier"};
    return keys[static_cast<size_t>(kind)];
}

Mesh procedural_mesh(BuildingKind kind) {
    switch (kind) {
        case BuildingKind::MainBase: return mesh::main_base_mesh();
        case BuildingKind::Reactor: return mesh::reactor_mesh();
        case BuildingKind::Extractor: return mesh::extractor_mesh();
        case BuildingKind::Fabricator: return mesh::fabricator_mesh();
        case BuildingKind::TessFactory: return mesh::tess_factory_mesh();
        case BuildingKind::Warehouse: return mesh::warehouse_mesh();
        case BuildingKind::LandingPad: return mesh::landing_pad_mesh();
        case BuildingKind::FuelPlant: return mesh::fuel_plant_mesh();
        case BuildingKind::Compressor: return mesh::compressor_mesh();
        case BuildingKind::Electrolyzer: return mesh::electrolyzer_mesh();
        case BuildingKind::Sabatier: return mesh::sabatier_mesh();
    }
    return {};
}

Mesh mesh_from(BuildingKind kind, std::optional<Mesh> model) {
    if (!model) return procedural_mesh(kind);
    for (const BuildingRamp& r : gates::ramp_list(kind)) mesh::add_ramp(*model, r);
    return std::move(*model);
}

Mesh building_mesh(BuildingKind kind) { return mesh_from(kind, mesh_import::load_model_json(model_key(kind))); }

std::array<std::pair<BuildingKind, Mesh>, BUILDING_KIND_COUNT> building_meshes(
    const std::array<BuildingKind, BUILDING_KIND_COUNT>& kinds) {
    std::array<std::pair<BuildingKind, Mesh>, BUILDING_KIND_COUNT> out;
    for (size_t i = 0; i < kinds.size(); i++) out[i] = {kinds[i], building_mesh(kinds[i])};
    return out;
}

KindScale measure_kind_scale(BuildingKind kind, const Mesh& m) {
    float max_y = 0.0f;
    float max_r = 0.0f;
    for (const MeshVertex& v : m.vertices) {
        // Counting ramp vertices could raise max_r, and the building itself would then be scaled
        // too small.
        if (std::abs(v.anim.z - RAMP_MARK) <= 0.5f) continue;
        max_y = std::max(max_y, v.pos.y);
        max_r = std::max(max_r, std::sqrt(v.pos.x * v.pos.x + v.pos.z * v.pos.z));
    }
    // The floor of 0.001 keeps the divisions below finite for a mesh with no vertices left to
    // measure.
    max_y = std::max(max_y, 0.001f);
    max_r = std::max(max_r, 0.001f);
    const BuildingSpec& s = spec(kind);
    return {s.radius_m / static_cast<double>(max_r), static_cast<double>(s.height_m / max_y)};
}

std::array<KindScale, BUILDING_KIND_COUNT> measure_kind_scales() {
    std::array<KindScale, BUILDING_KIND_COUNT> table{};
    for (const auto& [kind, m] : building_meshes(ALL_BUILDING_KINDS)) table[static_cast<size_t>(kind)] = measure_kind_scale(kind, m);
    return table;
}

KindScale kind_scale(BuildingKind kind) {
    static std::once_flag once;
    static std::array<KindScale, BUILDING_KIND_COUNT> table{};
    // If measuring throws, the flag stays unset and the next caller tries again.
    std::call_once(once, [] { table = measure_kind_scales(); });
    return table[static_cast<size_t>(kind)];
}

}  // namespace vesk::structures
