/*
 * Turns building records into the per-instance vertex data the renderer uploads, and into the list
 * of draws over it. A rebuild measures footprints that are not yet cached, packs each building
 * into a list for its kind, then joins the lists so that a kind is one contiguous range. The draw
 * list is derived from those ranges and the record count, so it has to be asked for after the
 * rebuild it describes.
 */
#include "structures/render/structure_instances.h"

#include <algorithm>
#include <bit>

namespace vesk::structures {

StructureInstance building_instance(const Terrain& terrain, const DVec3& eye, bool tilt, KindScales scales,
                                    const Building& b, const BuildingOpenings& open, std::optional<bool> ghost_allowed,
                                    const GroundCacheEntry* cached) {
    const BuildingSpec& s = spec(b.kind);
    // The centre height is queried for every record, cached or not; a cache entry holds only the
    // span and the up vector.
    const double hc = terrain.height_at(b.normal);
    const GroundCacheEntry ground = cached ? *cached : ground_entry(b, terrain, tilt);

    float growth = 1.0f;
    StructureMode mode = StructureMode::Operational;
    glm::vec3 tint{1.0f};
    // The ghost verdict is tested before the construction state, so a ghost keeps growth 1 and
    // shows at full height.
    if (ghost_allowed) {
        mode = *ghost_allowed ? StructureMode::GhostAllowed : StructureMode::GhostDenied;
        tint = *ghost_allowed ? GHOST_ALLOWED_TINT : GHOST_DENIED_TINT;
    } else if (b.state.is_construction()) {
        mode = StructureMode::Construction;
        growth = std::min(1.0f, std::max(MIN_GROWTH, b.state.progress));
    }

    StructureInstance out{};
    // The eye is subtracted in double, so the large radius cancels out before the cast to float
    // rounds anything.
    out.pos_base = glm::vec4(glm::vec3(b.normal * (R + hc + BASE_LIFT_M) - eye), s.height_m);
    out.up_in = glm::vec4(glm::vec3(ground.up), growth);
    // The mode travels as a float, so the shaders test it against half steps: above 1.5 means
    // either ghost.
    out.fwd_in = glm::vec4(glm::vec3(b.heading), static_cast<float>(mode));
    out.tint_in = glm::vec4(tint, static_cast<float>(s.radius_m));
    // With the centre at 100 m, highest ground at 103 and lowest at 98, the ring lift is 3.5 and
    // the pillar depth 4.5.
    out.extra = glm::vec4(static_cast<float>(std::max(ground.highest - hc, 0.0) + RING_LIFT_M), scales.vertical,
                          open.gate_open, b.powered != 0 ? 1.0f : 0.0f);
    out.scale2 = glm::vec4(scales.horizontal, open.gate2_open,
                           static_cast<float>(std::max(hc - ground.lowest, 0.0) + PILLAR_EXTRA_M), 0.0f);
    const auto& lp = open.load_port_open;
    const auto& up = open.unload_port_open;
    out.gate_a = {lp[0], lp[1], lp[2], lp[3]};
    out.gate_b = {up[0], up[1], up[2], up[3]};
    return out;
}

// std::bit_ceil needs a representable result, so the total must not exceed 2^30.
uint32_t grown_capacity(uint32_t total) { return std::bit_ceil(2 * total); }

bool StructureBatch::rebuild(const Terrain& terrain, const DVec3& eye, bool tilt, std::span<const KindScales> scales,
                             std::span<const Building> buildings, std::span<const BuildingOpenings> openings,
                             const std::optional<GhostBuilding>& ghost) {
    // New entries start with a zero normal, which no unit normal equals, so the loop measures
    // them.
    ground_cache.resize(buildings.size());
    std::array<std::vector<StructureInstance>, BUILDING_KIND_COUNT> lists;
    static const BuildingOpenings CLOSED{};
    for (size_t i = 0; i < buildings.size(); ++i) {
        const Building& b = buildings[i];
        GroundCacheEntry& entry = ground_cache[i];
        // The normal is the only key: when indices shift, a building at another place is measured
        // again, but other ground at the same normal needs forget_ground first.
        if (entry.normal != b.normal) {
            entry = ground_entry(b, terrain, tilt);
            ++footprint_queries;
        }
        const size_t k = static_cast<size_t>(b.kind);
        lists[k].push_back(building_instance(terrain, eye, tilt, scales[k], b, i < openings.size() ? openings[i] : CLOSED,
                                             std::nullopt, &entry));
    }
    // The ghost lands last in its kind's range. Its null cache entry means it is measured on every
    // rebuild and not counted in footprint_queries.
    if (ghost) {
        const size_t k = static_cast<size_t>(ghost->building.kind);
        lists[k].push_back(building_instance(terrain, eye, tilt, scales[k], ghost->building, CLOSED, ghost->allowed,
                                             nullptr));
    }
    instances.clear();
    instances.reserve(buildings.size() + 1);
    for (size_t k = 0; k < lists.size(); ++k) {
        // Lists of 2, 0 and 3 records give the ranges {0, 2}, {2, 0} and {2, 3}.
        ranges[k] = {static_cast<uint32_t>(instances.size()), static_cast<uint32_t>(lists[k].size())};
        instances.insert(instances.end(), lists[k].begin(), lists[k].end());
    }
    count = static_cast<uint32_t>(instances.size());
    // Capacity only grows: 257 records against 256 raise it to 1,024, and it then holds until the
    // count passes 1,024.
    if (count <= capacity) return false;
    capacity = grown_capacity(count);
    return true;
}

std::vector<StructureDraw> structure_draws(const StructureBatch& batch) {
    std::vector<StructureDraw> out;
    if (batch.count == 0) return out;
    for (size_t k = 0; k < batch.ranges.size(); ++k)
        if (batch.ranges[k].count != 0)
            out.push_back({StructureDrawStep::Kind, static_cast<uint8_t>(k), batch.ranges[k].first, batch.ranges[k].count});
    // Pillars and rings use one mesh for all kinds, so each is a single draw; their shaders
    // discard the records whose mode does not fit.
    out.push_back({StructureDrawStep::Pillars, 0, 0, batch.count});
    out.push_back({StructureDrawStep::Rings, 0, 0, batch.count});
    return out;
}

}  // namespace vesk::structures
