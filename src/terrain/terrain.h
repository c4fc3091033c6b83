#pragma once
// The planet's ground: one immutable height field shared read-only by every reader.
// Every formula here is shared by the simulation, placement, camera, picking and renderers,
// so they all stand on exactly the same ground.

#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/smart_ptr.h"
#include "geo/sphere.h"

namespace vesk {

struct VeskPack;

struct TerrainLevel {
    std::vector<float> data;  // row-major heights in metres
    uint64_t width = 0;
    uint64_t height = 0;
};

// Shaping of a raw height grid; the world start fills these.
struct TerrainParams {
    double ve = 5.638053097345132;         // gain of the local relief (raw minus trend)
    double ve_low = 1.8793510324483775;    // gain of the trend
    double trend_km = 300.0;               // half-width of the trend box at the equator
    double slope_max_deg = 89.0;           // 89 or more: no slope limit
    double lon_offset = 0.5;               // fraction of a turn
};

struct Landmark {
    double lon_deg = 0.0;
    double lat_deg = 0.0;
    double value = 0.0;
    std::string name;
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

    // Finished terrain from a raw equirectangular grid (row 0 at the +y pole).
    static Terrain build(const DVec3& reference, std::vector<float> grid, uint64_t width, uint64_t height,
                         uint64_t seed, const TerrainParams& params);
    // Terrain from the map pack's height layer; lon_offset of params is ignored (always 0).
    static Result<Terrain> from_pack(const DVec3& reference, const VeskPack& pack, uint64_t seed,
                                     const TerrainParams& params);
    // Terrain from a colour-coded elevation image: RGB8, row-major, row 0 at the +y pole.
    static Terrain from_color_image(const DVec3& reference, const std::vector<uint8_t>& rgb, uint64_t width,
                                    uint64_t height, uint64_t seed, const TerrainParams& params);
    // Highest, deepest and steepest points, for the world start's log.
    static std::vector<Landmark> landmarks(const Terrain& terrain);

    // Ground height in metres at a unit direction, relative to the planet radius.
    double height_at(const DVec3& dir) const;
    // Smoothed grid height without base height and detail noise.
    double grid_height(const DVec3& dir) const;
    // Raw height from mip level lod at equirectangular (u, v) in [0, 1].
    double sample_level(uint64_t lod, double u, double v) const;
    // Longitude fraction of a direction with this terrain's lon_offset applied.
    double lon_fraction(const DVec3& dir) const;
};

using TerrainRef = std::shared_ptr<const Terrain>;

struct SiteProbe {
    double relief_m = 0.0;
    double max_slope = 0.0;
    double tolerance_m = 0.0;
};

namespace terrain {

// Colatitude fraction of a direction: 0 at the +y pole, 1 at the −y pole.
double colat_fraction(const DVec3& dir);

// The one-dimensional Mitchell–Netravali (B = C = 1/3) filter of the grid lookups.
double mitchell_cubic(double a, double b, double c, double d, double t);

// Procedural relief finer than the grid, in metres.
double detail_noise(uint64_t seed, const DVec3& dir);
// The same noise with the octaves finer than the viewing distance left out.
double detail_noise_lod(uint64_t seed, const DVec3& dir, double distance_m, double fade_m);

// Flatness of a round site of radius_m metres around dir.
SiteProbe site_probe(const DVec3& dir, double radius_m, const Terrain& terrain);

// Trend box radius in columns for a grid of the given width.
uint64_t trend_radius(double trend_km, uint64_t width);

}  // namespace terrain
}  // namespace vesk
