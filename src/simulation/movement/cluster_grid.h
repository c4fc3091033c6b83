#pragma once
// Tangent-plane cluster grid: a square uniform grid on the tangent plane at a
// cluster's centre whose cells hold unit indices. The step sizes one grid per cluster of units
// (simulation/clusters.h) and refills it every step; neighbour and enemy searches read it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

#include "core/numeric.h"
#include "geo/sphere.h"

namespace vesk {

// A clipped window of cells: first and last row and column, inclusive.
struct GridWindow {
    uint64_t r0 = 0, r1 = 0, q0 = 0, q1 = 0;
};

struct ClusterGrid {
    std::vector<std::vector<uint32_t>> cells;  // dim² lists, cell (r, q) at r·dim + q
    DVec3 centre{0.0, 1.0, 0.0};
    DVec3 axis_a{0.0, 0.0, 1.0};  // east of tangent_basis(centre): the column direction
    DVec3 axis_b{1.0, 0.0, 0.0};  // north of tangent_basis(centre): the row direction
    double half_size = 0.0;       // metres from the centre to the grid edge
    double cell = 0.0;            // cell edge in metres
    uint64_t dim = 0;             // cells per row and column (0 only before the first reset)
    // The cells the last rebuild filed into: the next rebuild empties only these, since a
    // grid of thousands of cells holds a few hundred units.
    std::vector<uint32_t> filled;
    // Per index, the cell the last rebuild filed it in (NOT_FILED for none): the same
    // filing read in index order.
    std::vector<uint32_t> filed_cell;
    static constexpr uint32_t NOT_FILED = UINT32_MAX;

    // Sets the frame and sizes; when dim changes the grid becomes dim² empty lists, otherwise
    // the cells keep what the last rebuild filed.
    void reset(const DVec3& centre, double half_size_m, double cell_m);

    // Empties the cells of the last rebuild (keeping their storage), then files every index i
    // whose state differs from `excluded` and whose position lies on the grid, in ascending
    // order. Cells are written only here, so every other cell is already empty.
    void rebuild(std::span<const DVec3> positions, std::span<const uint8_t> states, uint8_t excluded);

    // The (row, column) of a point strictly inside the grid's square, or none.
    std::optional<std::pair<uint64_t, uint64_t>> locate(const DVec3& p) const;

    // p's coordinates on the grid's plane in metres from the centre (along axis_a, axis_b),
    // and the cell of such coordinates: locate(p) is locate_at(project(p)).
    // Inline: every index build and neighbour search runs them for each unit.
    std::pair<double, double> project(const DVec3& p) const {
        const DVec3 d = p - centre;
        return {glm::dot(d, axis_a) * R, glm::dot(d, axis_b) * R};
    }
    std::optional<std::pair<uint64_t, uint64_t>> locate_at(std::pair<double, double> ab) const {
        if (dim == 0 || cells.size() != dim * dim) return std::nullopt;
        const auto [a, b] = ab;
        // Strict test; NaN fails it and stays off the grid.
        if (!(std::abs(a) < half_size) || !(std::abs(b) < half_size)) return std::nullopt;
        const uint64_t col = std::min(dim - 1, sat_cast<uint64_t>(std::floor((a + half_size) / cell)));
        const uint64_t row = std::min(dim - 1, sat_cast<uint64_t>(std::floor((b + half_size) / cell)));
        return std::pair{row, col};
    }

    // The (2k+1)² window around the cell (row, col), clipped to the grid.
    GridWindow window(std::pair<uint64_t, uint64_t> row_col, uint32_t k) const;

    // How many indices the window's cells hold.
    uint64_t count(const GridWindow& w) const;

    // Calls f(index) for the contents of the window in place, in collect's order.
    template <class F>
    void for_each_in(const GridWindow& w, F&& f) const {
        for (uint64_t r = w.r0; r <= w.r1; r++) {
            for (uint64_t q = w.q0; q <= w.q1; q++) {
                for (const uint32_t j : cells[static_cast<size_t>(r * dim + q)]) f(j);
            }
        }
    }

    // Clears `out`, then appends the contents of the (2k+1)² window around p's cell (row by
    // row, column by column, clipped to the grid). Empty when p is off the grid.
    void collect(const DVec3& p, uint32_t k, std::vector<uint32_t>& out) const;

    // The nearest unit of another faction in the window of radius k around unit u, with its
    // squared chord; the walk stops once n candidates were seen (n = 0 acts as 1).
    std::optional<std::pair<uint32_t, double>> nearest_enemy(uint32_t u, std::span<const DVec3> positions,
                                                             std::span<const uint8_t> factions,
                                                             std::span<const uint8_t> states, uint8_t excluded,
                                                             uint32_t k, uint32_t n) const;

    // The same around (row, col), the cell locate gave for u's position.
    std::optional<std::pair<uint32_t, double>> nearest_enemy_at(std::pair<uint64_t, uint64_t> row_col, uint32_t u,
                                                                std::span<const DVec3> positions,
                                                                std::span<const uint8_t> factions,
                                                                std::span<const uint8_t> states, uint8_t excluded,
                                                                uint32_t k, uint32_t n) const;

    bool operator==(const ClusterGrid&) const = default;
};

}  // namespace vesk
