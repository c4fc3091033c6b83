// Building a flow field: grid extent and cell size from the move and the obstacles near it,
// the blocked map, narrowness near walls, a shortest-path search from the goal and the
// descent direction of every reachable cell.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <functional>

#include <glm/geometric.hpp>

#include "core/numeric.h"
#include "simulation/movement/flow_field.h"

namespace vesk::flowfield {

namespace {

constexpr uint32_t UNREACHED = std::numeric_limits<uint32_t>::max();
constexpr int NEIGHBOURS[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

double max_abs(const glm::dvec2& v) { return std::max(std::abs(v.x), std::abs(v.y)); }

// Cell row or column of a local coordinate; negative values give 0.
uint64_t clamp_cell(double coordinate, double half_size, double cell, uint64_t dim) {
    return std::min(dim - 1, sat_cast<uint64_t>(std::floor((coordinate + half_size) / cell)));
}

// Working buffers of a build, kept between builds of one thread: a field is built for every
// group move, and allocating and clearing them cost more than the open-ground search itself.
struct BuildScratch {
    std::vector<uint8_t> blocked;
    std::vector<uint8_t> narrow;
    std::vector<uint32_t> cost;
    std::vector<uint64_t> heap;
};

BuildScratch& scratch() {
    thread_local BuildScratch s;
    return s;
}

void blocked_map(const FlowField& f, std::span<const Circle> circles, double clearance, std::vector<uint8_t>& blocked) {
    const uint64_t dim = f.dim;
    blocked.assign(dim * dim, 0);
    const double half_cell = 0.5 * f.cell / R;
    for (const Circle& c : circles) {
        const double grown = c.radius + clearance + half_cell;
        const double grown_sq = grown * grown;
        // Only cells whose local box can reach the circle; a cell of slack covers the
        // difference between the tangent plane and the sphere.
        const glm::dvec2 l = f.local(c.centre);
        const double reach = grown * R + f.cell + 1.0;
        const double lo_a = (l.x - reach + f.half_size) / f.cell;
        const double hi_a = (l.x + reach + f.half_size) / f.cell;
        const double lo_b = (l.y - reach + f.half_size) / f.cell;
        const double hi_b = (l.y + reach + f.half_size) / f.cell;
        if (!(hi_a >= 0.0 && hi_b >= 0.0 && lo_a < static_cast<double>(dim) && lo_b < static_cast<double>(dim))) {
            continue;
        }
        const uint64_t q0 = sat_cast<uint64_t>(std::floor(lo_a));
        const uint64_t r0 = sat_cast<uint64_t>(std::floor(lo_b));
        const uint64_t q1 = std::min(dim - 1, sat_cast<uint64_t>(std::floor(hi_a)));
        const uint64_t r1 = std::min(dim - 1, sat_cast<uint64_t>(std::floor(hi_b)));
        for (uint64_t r = r0; r <= r1; r++) {
            for (uint64_t q = q0; q <= q1; q++) {
                uint8_t& b = blocked[r * dim + q];
                if (b) continue;
                const DVec3 d = f.cell_point(r, q) - c.centre;
                if (glm::dot(d, d) < grown_sq) b = 1;
            }
        }
    }
}

// Per free cell, the number of the eight directions with a blocked cell 1 to 6 cells away.
void narrowness_map(const std::vector<uint8_t>& blocked, uint64_t dim, std::vector<uint8_t>& narrow) {
    narrow.assign(dim * dim, 0);
    const int64_t n = static_cast<int64_t>(dim);
    for (int64_t r = 0; r < n; r++) {
        for (int64_t q = 0; q < n; q++) {
            if (blocked[static_cast<size_t>(r * n + q)]) continue;
            uint8_t count = 0;
            for (const auto& step : NEIGHBOURS) {
                for (int64_t k = 1; k <= 6; k++) {
                    const int64_t qq = q + step[0] * k;
                    const int64_t rr = r + step[1] * k;
                    if (qq < 0 || rr < 0 || qq >= n || rr >= n) break;
                    if (blocked[static_cast<size_t>(rr * n + qq)]) {
                        count++;
                        break;
                    }
                }
            }
            narrow[static_cast<size_t>(r * n + q)] = count;
        }
    }
}

// With no blocked cell the costs are the grid's octile distances from the goal, and each
// cell's first cheapest lower neighbour is the step straight or diagonally toward the goal
// (a diagonal saves more than a straight step whenever both coordinates differ). The search
// would find exactly these directions; they are written without it. Needs straight <
// diagonal <= 2 straight, which any cell of 5 m or more gives.
bool open_ground_directions(FlowField& f, uint64_t goal_r, uint64_t goal_q, uint32_t straight, uint32_t diagonal) {
    if (!(straight < diagonal && diagonal <= 2 * static_cast<uint64_t>(straight))) return false;
    // NEIGHBOURS index of the step (dq, dr) = (−sign dq, −sign dr), by sign + 1.
    constexpr int TOWARD_GOAL[3][3] = {{4, 0, 5}, {2, -1, 3}, {6, 1, 7}};
    const uint64_t n = f.dim;
    f.dirs.assign(n * n, glm::dvec2(0.0));
    for (uint64_t r = 0; r < n; r++) {
        const int sr = r < goal_r ? -1 : (r > goal_r ? 1 : 0);
        for (uint64_t q = 0; q < n; q++) {
            const int sq = q < goal_q ? -1 : (q > goal_q ? 1 : 0);
            const int i = TOWARD_GOAL[sq + 1][sr + 1];
            if (i >= 0) f.dirs[r * n + q] = glm::normalize(glm::dvec2(NEIGHBOURS[i][0], NEIGHBOURS[i][1]));
        }
    }
    return true;
}

}  // namespace

std::optional<FlowField> build(const DVec3& goal, const DVec3& start, std::span<const Circle> circles,
                               double clearance, double margin_m) {
    FlowField f;
    f.centre = normalize(goal + start);
    const TangentBasis tb = tangent_basis(f.centre);
    f.axis_a = tb.east;
    f.axis_b = tb.north;
    f.goal = goal;

    const glm::dvec2 goal_local = f.local(goal);
    const double reach = nmax(max_abs(goal_local), max_abs(f.local(start)));
    const double extent_f = std::max(margin_m, 0.0) + reach;
    if (!(extent_f >= 25.0)) return std::nullopt;

    double extent = extent_f;
    bool near_circle = false;
    for (const Circle& c : circles) {
        const double m = max_abs(f.local(c.centre));
        const double rho = c.radius * R;
        if (200.0 + extent_f > m - rho) {
            near_circle = true;
            extent = std::max(extent, m + rho);
        }
    }
    f.half_size = std::min(8000.0, std::max(150.0, extent + 140.0));
    const double limit = near_circle ? 24.0 : 60.0;
    f.cell = std::min(limit, std::max(5.0, extent_f / 90.0));
    uint64_t dim = sat_cast<uint64_t>(std::ceil(2.0 * f.half_size / f.cell));
    f.dim = std::clamp<uint64_t>(dim, 8, 400);

    if (!(std::abs(goal_local.x) < f.half_size && std::abs(goal_local.y) < f.half_size)) return std::nullopt;
    const uint64_t cells = f.dim * f.dim;
    BuildScratch& work = scratch();
    std::vector<uint8_t>& blocked = work.blocked;
    blocked_map(f, circles, clearance, blocked);

    const uint64_t goal_q = clamp_cell(goal_local.x, f.half_size, f.cell, f.dim);
    const uint64_t goal_r = clamp_cell(goal_local.y, f.half_size, f.cell, f.dim);
    const uint64_t goal_index = goal_r * f.dim + goal_q;
    if (blocked[goal_index]) return std::nullopt;

    // Shortest paths from the goal; costs are 16 per metre.
    double step_cost[8];
    for (int i = 0; i < 8; i++) {
        const double len = std::sqrt(static_cast<double>(NEIGHBOURS[i][0] * NEIGHBOURS[i][0] +
                                                         NEIGHBOURS[i][1] * NEIGHBOURS[i][1]));
        step_cost[i] = len * f.cell * 16.0;
    }
    const bool open_ground = std::find(blocked.begin(), blocked.end(), uint8_t{1}) == blocked.end();
    if (open_ground &&
        open_ground_directions(f, goal_r, goal_q, sat_cast<uint32_t>(step_cost[0]), sat_cast<uint32_t>(step_cost[4]))) {
        return f;
    }
    std::vector<uint8_t>& narrow = work.narrow;
    if (near_circle) narrowness_map(blocked, f.dim, narrow);
    else narrow.assign(cells, 0);

    const double narrow_cost = f.cell * 16.0;
    std::vector<uint32_t>& cost = work.cost;
    cost.assign(cells, UNREACHED);
    // Entries pack (cost, cell index) into one integer, so they pop by cost, then by index.
    // A min-heap on the kept storage.
    std::vector<uint64_t>& open = work.heap;
    open.clear();
    const auto later = std::greater<uint64_t>();
    auto entry = [](uint32_t c, uint64_t index) { return (static_cast<uint64_t>(c) << 32) | index; };
    cost[goal_index] = 0;
    open.push_back(entry(0, goal_index));
    const int64_t n = static_cast<int64_t>(f.dim);
    while (!open.empty()) {
        std::pop_heap(open.begin(), open.end(), later);
        const uint64_t top = open.back();
        open.pop_back();
        const uint32_t c = static_cast<uint32_t>(top >> 32);
        const uint64_t index = top & 0xffffffffULL;
        if (c > cost[index]) continue;
        const int64_t r = static_cast<int64_t>(index / f.dim);
        const int64_t q = static_cast<int64_t>(index % f.dim);
        for (int i = 0; i < 8; i++) {
            const int64_t qq = q + NEIGHBOURS[i][0];
            const int64_t rr = r + NEIGHBOURS[i][1];
            if (qq < 0 || rr < 0 || qq >= n || rr >= n) continue;
            const uint64_t next = static_cast<uint64_t>(rr * n + qq);
            if (blocked[next]) continue;
            double step = step_cost[i];
            if (narrow[next] > 4) step += static_cast<double>(narrow[next]) * narrow_cost;
            const uint32_t sum = sat_add(c, sat_cast<uint32_t>(step));
            if (sum < cost[next]) {
                cost[next] = sum;
                open.push_back(entry(sum, next));
                std::push_heap(open.begin(), open.end(), later);
            }
        }
    }

    f.dirs.assign(cells, glm::dvec2(0.0));
    for (int64_t r = 0; r < n; r++) {
        for (int64_t q = 0; q < n; q++) {
            const uint64_t index = static_cast<uint64_t>(r * n + q);
            if (blocked[index] || cost[index] == UNREACHED) continue;
            int best = -1;
            uint32_t best_cost = cost[index];
            for (int i = 0; i < 8; i++) {
                const int64_t qq = q + NEIGHBOURS[i][0];
                const int64_t rr = r + NEIGHBOURS[i][1];
                if (qq < 0 || rr < 0 || qq >= n || rr >= n) continue;
                const uint64_t next = static_cast<uint64_t>(rr * n + qq);
                if (blocked[next]) continue;
                if (cost[next] < best_cost) {
                    best_cost = cost[next];
                    best = i;
                }
            }
            if (best >= 0) f.dirs[index] = glm::normalize(glm::dvec2(NEIGHBOURS[best][0], NEIGHBOURS[best][1]));
        }
    }
    return f;
}

}  // namespace vesk::flowfield
