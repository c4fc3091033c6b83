// Reading a flow field: local coordinates, cell points, sampling and tracing a path.

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/numeric.h"
#include "simulation/movement/flow_field.h"

namespace vesk {

namespace {

// Directions in a built field are unit length or exactly (0, 0), so a tiny threshold on the
// squared length tells them apart.
bool has_direction(const glm::dvec2& d) { return d.x * d.x + d.y * d.y >= 1e-9; }

// Column or row of a local coordinate already known to lie on the grid.
uint64_t cell_index(double coordinate, double half_size, double cell, uint64_t dim) {
    // The cap matters when dim was clamped to 400: with half_size 8000 and cell 24, a coordinate
    // of 7000 gives 625 and is put in column 399.
    return std::min(dim - 1, sat_cast<uint64_t>(std::floor((coordinate + half_size) / cell)));
}

}  // namespace

// Drops the chord's part along centre, so a point at angle t from centre lands R sin t away,
// slightly less than its distance on the ground.
glm::dvec2 FlowField::local(const DVec3& p) const {
    const DVec3 d = p - centre;
    return {glm::dot(d, axis_a) * R, glm::dot(d, axis_b) * R};
}

DVec3 FlowField::cell_point(uint64_t r, uint64_t q) const {
    // The 0.5 picks the middle of the cell: with half_size 150 and cell 5, column 0 lies at -147.5
    // m.
    const double x = ((static_cast<double>(q) + 0.5) * cell - half_size) / R;
    const double y = ((static_cast<double>(r) + 0.5) * cell - half_size) / R;
    return normalize(centre + x * axis_a + y * axis_b);
}

std::optional<size_t> FlowField::cell_of(const DVec3& p) const {
    if (dim == 0 || dirs.size() != dim * dim) return std::nullopt;
    const glm::dvec2 l = local(p);
    // Written as a negated test so that NaN coordinates also count as off the grid.
    if (!(std::abs(l.x) < half_size && std::abs(l.y) < half_size)) return std::nullopt;
    const uint64_t q = cell_index(l.x, half_size, cell, dim);
    const uint64_t r = cell_index(l.y, half_size, cell, dim);
    return static_cast<size_t>(r * dim + q);
}

std::optional<DVec3> FlowField::sample(const DVec3& p) const {
    const std::optional<size_t> at = cell_of(p);
    if (!at) return std::nullopt;
    const glm::dvec2 d = dirs[*at];
    if (has_direction(d)) {
        DVec3 w = d.x * axis_a + d.y * axis_b;
        // The axes are tangent at centre, not at p; removing the part along p keeps the heading on
        // the ground there.
        w -= glm::dot(w, p) * p;
        const double len = glm::length(w);
        if (len >= 1e-9) return w / len;
        return std::nullopt;
    }

    // A cell without a direction (blocked, unreachable or the goal): head for the nearest
    // ring cell that has one.
    const auto row = static_cast<int64_t>(*at / dim);
    const auto col = static_cast<int64_t>(*at % dim);
    const int64_t n = static_cast<int64_t>(dim);
    for (int64_t k = 1; k <= 4; k++) {
        for (int64_t dr = -k; dr <= k; dr++) {
            for (int64_t dq = -k; dq <= k; dq++) {
                // Only the ring's border: its inside was scanned with smaller k. Within a ring the
                // first usable cell in row order wins, not the closest.
                if (std::abs(dr) != k && std::abs(dq) != k) continue;
                const int64_t rr = row + dr;
                const int64_t qq = col + dq;
                if (rr < 0 || qq < 0 || rr >= n || qq >= n) continue;
                const size_t index = static_cast<size_t>(rr * n + qq);
                if (!has_direction(dirs[index])) continue;
                const DVec3 to = cell_point(static_cast<uint64_t>(rr), static_cast<uint64_t>(qq));
                const DVec3 t = tangent_direction(p, to);
                if (glm::dot(t, t) > 1e-18) return t;
            }
        }
    }
    return std::nullopt;
}

namespace flowfield {

std::vector<DVec3> trace(const FlowField& field, const DVec3& start) {
    DVec3 p = normalize(start);
    std::vector<DVec3> out{p};
    const double step = 0.9 * field.cell / R;
    const double stop = 1.5 * field.cell / R;
    const double cs = std::cos(step);
    const double sn = std::sin(step);
    // The cap ends walks that circle without reaching the goal; the result has at most 258 points.
    for (int i = 0; i < 256; i++) {
        const DVec3 to_goal = p - field.goal;
        if (glm::dot(to_goal, to_goal) < stop * stop) break;
        const std::optional<DVec3> d = field.sample(p);
        if (!d) break;
        // Turns p along the great circle by one step; normalising stops rounding from building up.
        p = normalize(cs * p + sn * *d);
        out.push_back(p);
    }
    out.push_back(field.goal);
    return out;
}

}  // namespace flowfield
}  // namespace vesk
