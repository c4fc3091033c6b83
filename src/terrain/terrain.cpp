#include "terrain/terrain.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace vesk {

Terrain Terrain::flat_terrain() { return Terrain{}; }

double Terrain::height_at(const DVec3& dir) const {
    if (flat) return flat_height;
    return grid_height(dir) - base_height + terrain::detail_noise(seed, dir);
}

double Terrain::grid_height(const DVec3&) const {
    // The grid filter arrives with the terrain work; until then every built terrain is level.
    return static_cast<double>(grid.empty() ? 0.0f : grid[0]);
}

namespace terrain {

double detail_noise(uint64_t, const DVec3&) { return 0.0; }

SiteProbe site_probe(const DVec3& dir, double radius_m, const Terrain& t) {
    double r = std::max(radius_m, 1.0);
    auto tb = tangent_basis(dir);
    double heights[17];
    heights[0] = t.height_at(dir);
    for (int k = 0; k < 16; k++) {
        double a = 2.0 * M_PI * k / 16.0;
        DVec3 p = offset_on_sphere(dir, tb.east, tb.north, r * std::cos(a) / R, r * std::sin(a) / R);
        heights[k + 1] = t.height_at(p);
    }
    double lo = heights[0], hi = heights[0], slope = 0.0;
    double chord = 2.0 * r * std::sin(M_PI / 16.0);
    for (int k = 0; k < 16; k++) {
        lo = std::min(lo, heights[k + 1]);
        hi = std::max(hi, heights[k + 1]);
        slope = std::max(slope, std::abs(heights[k + 1] - heights[0]) / r);
        slope = std::max(slope, std::abs(heights[(k + 1) % 16 + 1] - heights[k + 1]) / chord);
    }
    return {hi - lo, slope, 0.75 + 0.32 * radius_m};
}

}  // namespace terrain
}  // namespace vesk
