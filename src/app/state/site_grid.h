#pragma once
// The build-site grid: while a building is being placed, cells around the camera focus are
// checked with the confirming click's placement rules, a bounded number per frame, so the
// site map can show where the kind fits. The grid is laid out again only when the view
// changed noticeably, and a small move keeps the results already known.

#include <cstdint>
#include <functional>
#include <vector>

#include "geo/sphere.h"
#include "sitemap/site_tiles.h"
#include "world/records.h"

namespace vesk {

inline constexpr uint64_t SITE_GRID_ROWS = 61;
inline constexpr uint64_t SITE_GRID_MAX_COLS = 134;
inline constexpr uint64_t SITE_GRID_MIN_COLS = 3;
inline constexpr double SITE_CELL_MIN_M = 8.0;
inline constexpr size_t SITE_CHECKS_PER_FRAME = 384;

inline constexpr float SITE_FIT_UNKNOWN = 0.5f;
inline constexpr float SITE_FIT_YES = 1.0f;
inline constexpr float SITE_FIT_NO = 0.0f;

using SiteCell = sitemap::SiteCell;
using SiteGrid = sitemap::SiteGrid;

struct SiteGridSize {
    double cell_m = 0.0;
    uint64_t cols = 0;
};

// The old cell under a point: indices round halves away from zero.
int64_t site_cell_index(double v);
// Cell size and cells per row for a camera distance, its vertical field-of-view setting and
// the window aspect.
SiteGridSize site_grid_size(double distance_m, float fov, float aspect);
// Whether the grid still fits the view: same size within 15 %, centre within 1.5 cells, same
// columns and kind.
bool site_grid_fits(const SiteGrid& grid, const DVec3& focus, const SiteGridSize& size, BuildingKind kind);
// A new layout centred on the focus; with a size change under 30 % and the same kind, the new
// cells take the results of the old cells under them.
void lay_out_site_grid(SiteGrid& grid, const DVec3& focus, const SiteGridSize& size, BuildingKind kind);
// Checks up to `budget` cells from `evaluated` on; returns how many were checked.
size_t evaluate_site_cells(SiteGrid& grid, const std::function<bool(const DVec3&)>& accepts,
                           const std::function<double(const DVec3&)>& height, size_t budget = SITE_CHECKS_PER_FRAME);
// One frame of the grid: empty outside build mode, kept or laid out again, then evaluated.
void step_site_grid(SiteGrid& grid, bool build_mode, bool has_ghost, BuildingKind kind, const DVec3& focus,
                    double distance_m, float fov, float aspect, const std::function<bool(const DVec3&)>& accepts,
                    const std::function<double(const DVec3&)>& height);

}  // namespace vesk
