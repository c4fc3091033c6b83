#pragma once
// The planet's ground: one immutable height field shared read-only by every reader.

#include <cstdint>
#include <memory>
#include <vector>

#include "geo/sphere.h"

namespace vesk {

struct TerrainLevel {
    std::vector<float> data;  // row-major heights in metres
    uint64_t width = 0;
    uint64_t height = 0;
};

struct Terrain {
    std::vector<float> grid{0.0f};
    std::vector<TerrainLevel> levels;
    uint64_t width = 1;
    uint64_t height = 1;
    double metres_per_column = 1.0;
    double base_height = 0.0;
    double lon_offset = 0.0;
    uint64_t seed = 0;
    double flat_height = 0.0;
    bool flat = true;

    // The flat terrain of a new world: a 1 × 1 grid of 0, every query answers 0.
    static Terrain flat_terrain();

    // Ground height in metres at a unit direction, relative to the planet radius.
    double height_at(const DVec3& dir) const;
    // Smoothed grid height without base height and detail noise.
    double grid_height(const DVec3& dir) const;
};

using TerrainRef = std::shared_ptr<const Terrain>;

struct SiteProbe {
    double relief_m = 0.0;
    double max_slope = 0.0;
    double tolerance_m = 0.0;
};

namespace terrain {

// Procedural relief finer than the grid, in metres.
double detail_noise(uint64_t seed, const DVec3& dir);

// Flatness of a round site of radius_m metres around dir.
SiteProbe site_probe(const DVec3& dir, double radius_m, const Terrain& terrain);

}  // namespace terrain
}  // namespace vesk
