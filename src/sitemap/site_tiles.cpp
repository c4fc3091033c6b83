/*
 * Turns grid cells into draped square tiles, four vertices each, and supplies the fixed index list
 * that joins every four into two triangles.
 */
#include "sitemap/site_tiles.h"

#include <algorithm>

namespace vesk::sitemap {

std::span<const SiteCell> SiteGrid::drawn() const {
    // Clamped, as first() requires a count within the span.
    return std::span(cells).first(static_cast<size_t>(std::min<uint64_t>(evaluated, cells.size())));
}

void build_tiles(std::vector<SiteVertex>& out, std::span<const SiteCell> cells, const Terrain& terrain,
                 const DVec3& eye, double half_side_m) {
    out.clear();
    const double s = half_side_m / R;
    const size_t n = std::min(cells.size(), SITE_MAX_TILES);
    out.reserve(n * 4);
    constexpr double CORNERS[4][2] = {{-1.0, -1.0}, {1.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0}};
    for (size_t i = 0; i < n; ++i) {
        const SiteCell& cell = cells[i];
        const auto [east, north] = tangent_basis(cell.point);
        for (const auto& [se, sn] : CORNERS) {
            // Offsets lie in the tangent plane; normalising brings each corner back to a unit
            // direction for the height lookup.
            const DVec3 d = normalize(cell.point + se * s * east + sn * s * north);
            const double rho = R + terrain.height_at(d) + SITE_LIFT_M;
            // The eye is subtracted in double before narrowing, so planet-sized coordinates do not
            // cost float precision.
            out.push_back({glm::vec3(rho * d - eye), 1.0f, cell.fit});
        }
    }
}

std::vector<uint32_t> tile_indices() {
    std::vector<uint32_t> idx;
    idx.reserve(SITE_MAX_TILES * 6);
    for (uint32_t q = 0; q < SITE_MAX_TILES; ++q)
        for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) idx.push_back(4 * q + k);
    return idx;
}

}  // namespace vesk::sitemap
