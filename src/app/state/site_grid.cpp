/*
 * Keeps a grid of candidate building sites around the camera focus and fills in their verdicts
 * over several frames. step_site_grid drives the rest: it derives a size from the view, lays the
 * grid out again when the old one no longer fits, then checks the next batch of cells. `evaluated`
 * marks the progress: cells before it were checked in the current layout, later ones still hold
 * what the layout gave them.
 */
#include "app/state/site_grid.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace vesk {
namespace {

// Below 18 km the orbit view narrows to 26°, blending back to the setting by 50 km; the grid
// must cover what that view shows.
double site_grid_orbit_fov(double distance_m, double fov) {
    // The min keeps a setting already narrower than 26° unchanged, as fov - m is then 0. The blend
    // is a smoothstep: at 34 km s is 0.5 and the result lies halfway.
    const double m = std::min(fov, 0.4537856);
    const double s = std::clamp((distance_m - 18'000.0) / 32'000.0, 0.0, 1.0);
    return m + (fov - m) * s * s * (3.0 - 2.0 * s);
}

}  // namespace

int64_t site_cell_index(double v) { return static_cast<int64_t>(std::round(v)); }

SiteGridSize site_grid_size(double distance_m, float fov, float aspect) {
    const double f = site_grid_orbit_fov(distance_m, static_cast<double>(fov));
    const double width = 2.0 * std::max(distance_m, 30.0) * std::tan(f / 2.0);
    // 61 rows span 60 steps, which cover the visible height plus 6 %: 1000 m gives cells of 1060 /
    // 60 = 17.7 m. Close to the ground the minimum cell size takes over.
    const double cell = std::max(width * 1.06 / 60.0, SITE_CELL_MIN_M);
    const double a = static_cast<double>(std::max(aspect, 0.2f));
    // One cell more than the steps needed: with 60 steps in height and an aspect of 1.78,
    // ceil(106.8) + 1 = 108 columns.
    const double cols = std::ceil(a * width * 1.06 / cell) + 1.0;
    const auto k = static_cast<uint64_t>(
        std::clamp(cols, static_cast<double>(SITE_GRID_MIN_COLS), static_cast<double>(SITE_GRID_MAX_COLS)));
    return {cell, k};
}

bool site_grid_fits(const SiteGrid& grid, const DVec3& focus, const SiteGridSize& size, BuildingKind kind) {
    if (grid.cells.empty()) return false;
    if (std::abs(size.cell_m - grid.cell_m) / std::max(grid.cell_m, 1e-6) > 0.15) return false;
    // Both points lie on the unit sphere, so their chord times R is the distance in metres.
    if (glm::length(focus - grid.centre) * R > 1.5 * size.cell_m) return false;
    return size.cols == grid.cols && kind == grid.kind;
}

void lay_out_site_grid(SiteGrid& grid, const DVec3& focus, const SiteGridSize& size, BuildingKind kind) {
    // Compared before the grid's fields are overwritten below.
    const double change = std::abs(size.cell_m - grid.cell_m) / std::max(grid.cell_m, 1e-6);
    const bool reuse = change < 0.3 && !grid.cells.empty() && kind == grid.kind;

    SiteGrid old;
    if (reuse) old = std::move(grid);
    grid.cells.clear();
    grid.centre = focus;
    grid.kind = kind;
    grid.cell_m = size.cell_m;
    grid.cols = size.cols;
    // Results taken over are only a first picture; starting from 0 has every cell checked again
    // for its new point.
    grid.evaluated = 0;

    const TangentBasis frame = tangent_basis(focus);
    const TangentBasis old_frame = tangent_basis(old.centre);
    const auto k0 = static_cast<int64_t>(old.cols);
    const int64_t r0 = k0 > 0 ? static_cast<int64_t>(old.cells.size()) / k0 : 0;
    const double step = size.cell_m / R;

    grid.cells.reserve(SITE_GRID_ROWS * size.cols);
    for (uint64_t i = 0; i < SITE_GRID_ROWS; ++i) {
        // Row 30 of 0..60 passes through the focus.
        const double north = (static_cast<double>(i) - 30.0) * step;
        for (uint64_t j = 0; j < size.cols; ++j) {
            const double east = (static_cast<double>(j) - (static_cast<double>(size.cols) - 1.0) / 2.0) * step;
            SiteCell cell;
            cell.point = normalize(focus + frame.east * east + frame.north * north);
            if (reuse && k0 > 0) {
                const DVec3 rel = cell.point - old.centre;
                // Inverts the layout formula in the old frame: with 5 old columns, a point one
                // cell east of the old centre gives 1 + 2 = column 3.
                const int64_t a = site_cell_index(glm::dot(rel, old_frame.east) * R / old.cell_m +
                                              (static_cast<double>(k0) - 1.0) / 2.0);
                const int64_t b = site_cell_index(glm::dot(rel, old_frame.north) * R / old.cell_m +
                                              (static_cast<double>(r0) - 1.0) / 2.0);
                if (a >= 0 && b >= 0 && a < k0 && b < r0 && a + k0 * b < static_cast<int64_t>(old.cells.size())) {
                    const SiteCell& prev = old.cells[static_cast<size_t>(a + k0 * b)];
                    cell.height = prev.height;
                    cell.fit = prev.fit;
                }
            }
            grid.cells.push_back(cell);
        }
    }
}

size_t evaluate_site_cells(SiteGrid& grid, const std::function<bool(const DVec3&)>& accepts,
                           const std::function<double(const DVec3&)>& height, size_t budget) {
    const size_t start = std::min<size_t>(grid.evaluated, grid.cells.size());
    const size_t end = std::min(grid.cells.size(), start + budget);
    for (size_t i = start; i < end; ++i) {
        SiteCell& cell = grid.cells[i];
        cell.fit = accepts(cell.point) ? SITE_FIT_YES : SITE_FIT_NO;
        cell.height = height(cell.point);
    }
    grid.evaluated += end - start;
    return end - start;
}

void step_site_grid(SiteGrid& grid, bool build_mode, bool has_ghost, BuildingKind kind, const DVec3& focus,
                    double distance_m, float fov, float aspect, const std::function<bool(const DVec3&)>& accepts,
                    const std::function<double(const DVec3&)>& height) {
    if (!build_mode) {
        if (!grid.cells.empty()) {
            // An empty grid never fits, so the next build mode starts with a new layout.
            grid.cells.clear();
            grid.evaluated = 0;
        }
        return;
    }
    if (!has_ghost) return;
    const SiteGridSize size = site_grid_size(distance_m, fov, aspect);
    if (!site_grid_fits(grid, focus, size, kind)) lay_out_site_grid(grid, focus, size, kind);
    evaluate_site_cells(grid, accepts, height);
}

}  // namespace vesk
