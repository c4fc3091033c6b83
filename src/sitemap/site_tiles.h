#pragma once
// The build-site grid as the frame keeps it while a building is placed, and its cells turned
// into square tiles draped on the relief: four corners each 0.55 m above the ground at its own
// direction. No GPU here.

#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "geo/sphere.h"
#include "terrain/terrain.h"
#include "world/records.h"

namespace vesk::sitemap {

// One grid cell: its centre, the ground height there (0 until evaluated) and whether the
// building may stand there (1 yes, 0 no, 0.5 not evaluated yet).
struct SiteCell {
    DVec3 point{0.0, 1.0, 0.0};
    double height = 0.0;
    float fit = 0.5f;
};

// The frame's grid, row by row, and how far it has been evaluated from its start.
struct SiteGrid {
    std::vector<SiteCell> cells;
    DVec3 centre{0.0, 1.0, 0.0};
    BuildingKind kind = BuildingKind::MainBase;
    double cell_m = 0.0;
    uint64_t cols = 0;
    uint64_t evaluated = 0;

    // The cells the renderer draws: the evaluated ones.
    std::span<const SiteCell> drawn() const;
};

// One tile corner, the 32-byte vertex format.
struct SiteVertex {
    glm::vec3 pos{0.0f};
    float fade = 1.0f;
    float ok = 0.5f;
    float unused[3] = {0.0f, 0.0f, 0.0f};
};
static_assert(sizeof(SiteVertex) == 32);

inline constexpr size_t SITE_MAX_TILES = 8192;
inline constexpr double SITE_LIFT_M = 0.55;

// Four corners per cell, for the first min(cells, 8,192); half_side_m is half a tile's side.
// Replaces `out`; the number of tiles is out.size() / 4.
void build_tiles(std::vector<SiteVertex>& out, std::span<const SiteCell> cells, const Terrain& terrain,
                 const DVec3& eye, double half_side_m);
// Two triangles per tile for all 8,192 tiles: (4q, 4q+1, 4q+2), (4q, 4q+2, 4q+3).
std::vector<uint32_t> tile_indices();

}  // namespace vesk::sitemap
