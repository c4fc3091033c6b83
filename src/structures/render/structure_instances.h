#pragma once
// The structure renderer's CPU step: one 128-byte record per building and for the placement
// ghost, grouped by kind, with the footprint cache that keeps standing buildings free of
// terrain queries. Runs without a GPU; the renderer uploads and draws what it returns.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "geo/ground_frame.h"
#include "geo/sphere.h"
#include "terrain/terrain.h"
#include "world/records.h"

namespace vesk::structures {

inline constexpr uint32_t STRUCT_INITIAL_CAPACITY = 256;
inline constexpr double BASE_LIFT_M = 0.05;
inline constexpr double RING_LIFT_M = 0.5;
inline constexpr double PILLAR_EXTRA_M = 2.5;
inline constexpr double BUILDING_MAX_TILT_DEG = 30.0;
inline constexpr float MIN_GROWTH = 0.02f;

enum class StructureMode : uint8_t { Operational = 0, Construction = 1, GhostAllowed = 2, GhostDenied = 3 };
inline constexpr glm::vec3 GHOST_ALLOWED_TINT{0.25f, 1.0f, 0.45f};
inline constexpr glm::vec3 GHOST_DENIED_TINT{1.0f, 0.28f, 0.22f};

// Locations 3, 4, 5, 6, 8, 9, 10, 11 of the structure shaders.
struct StructureInstance {
    glm::vec4 pos_base;  // base relative to the eye; w the kind's height
    glm::vec4 up_in;     // up; w growth 0..1
    glm::vec4 fwd_in;    // heading; w mode
    glm::vec4 tint_in;   // ghost tint; w footprint radius
    glm::vec4 extra;     // ring lift, vertical scale, first gate, powered
    glm::vec4 scale2;    // horizontal scale, second gate, pillar depth, 0
    glm::vec4 gate_a;    // loading ports
    glm::vec4 gate_b;    // unloading ports
};
static_assert(sizeof(StructureInstance) == 128);

struct StructureUnif {
    glm::mat4 view_proj;
    glm::vec4 sun_dir;
    glm::vec4 params;  // x shader time
};
static_assert(sizeof(StructureUnif) == 96);

// Gate and port openings the frame animates beside each building record (0 closed, 1 open).
struct BuildingOpenings {
    float gate_open = 0.0f;
    float gate2_open = 0.0f;
    std::array<float, 4> load_port_open{};
    std::array<float, 4> unload_port_open{};
};

// The footprint's ground span and draw-up vector for the normal they were computed at.
struct GroundCacheEntry {
    DVec3 normal{0.0};
    double lowest = 0.0;
    double highest = 0.0;
    DVec3 up{0.0};
};

struct KindScales {
    float vertical = 1.0f;
    float horizontal = 1.0f;
};

// The placement ghost: a record whose state tag is 0, and its verdict.
struct GhostBuilding {
    Building building;
    bool allowed = false;
};

// Span and up vector of a footprint: nine height queries, four more with tilt.
template <HeightSource G>
GroundCacheEntry ground_entry(const Building& b, const G& terrain, bool tilt) {
    const double radius = spec(b.kind).radius_m;
    const auto [lo, hi] = ground_span(b.normal, radius, R, terrain);
    const DVec3 up = tilt ? fit_to_ground4(b.normal, radius, R, BUILDING_MAX_TILT_DEG, terrain) : b.normal;
    return {b.normal, lo, hi, up};
}

// One record; without a cache entry (the ghost) the footprint is measured here.
StructureInstance building_instance(const Terrain& terrain, const DVec3& eye, bool tilt, KindScales scales,
                                    const Building& b, const BuildingOpenings& open, std::optional<bool> ghost_allowed,
                                    const GroundCacheEntry* cached);

struct KindRange {
    uint32_t first = 0;
    uint32_t count = 0;
};

// Everything the structure renderer keeps between frames on the CPU side.
struct StructureBatch {
    // Footprints by building index, measured on one world's ground: the application drops
    // them when that game ends (`forget_ground`), so the next world's ground measures anew.
    std::vector<GroundCacheEntry> ground_cache;
    std::vector<StructureInstance> instances;  // kind order
    std::array<KindRange, BUILDING_KIND_COUNT> ranges{};
    uint32_t capacity = STRUCT_INITIAL_CAPACITY;
    uint32_t count = 0;
    uint64_t footprint_queries = 0;  // buildings whose footprint was measured, over the batch's life

    // Rebuilds the records. `openings` is indexed like `buildings` (missing entries closed).
    // Returns true when the instance buffer must be replaced by one of `capacity` instances.
    bool rebuild(const Terrain& terrain, const DVec3& eye, bool tilt, std::span<const KindScales> scales,
                 std::span<const Building> buildings, std::span<const BuildingOpenings> openings,
                 const std::optional<GhostBuilding>& ghost);
    // Drops the footprints: the next rebuild measures every building on the ground it is given.
    void forget_ground() { ground_cache.clear(); }
};

// Smallest power of two not below twice the total (257 → 1,024).
uint32_t grown_capacity(uint32_t total);

enum class StructureDrawStep : uint8_t { Kind, Pillars, Rings };
struct StructureDraw {
    StructureDrawStep step = StructureDrawStep::Kind;
    uint8_t kind = 0;
    uint32_t first = 0;
    uint32_t count = 0;
};

// One draw per kind with records, then pillars and rings over all records; none when empty.
std::vector<StructureDraw> structure_draws(const StructureBatch& batch);

}  // namespace vesk::structures
