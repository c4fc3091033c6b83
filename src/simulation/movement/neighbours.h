#pragma once
// Neighbour searches over the cluster grids: which grid and window a search at a point reads,
// the units there read in place, and the fallback when the point lies off every grid.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "geo/sphere.h"
#include "simulation/movement/cluster_grid.h"

namespace vesk {
struct Simulation;

namespace simulation {

// The grid a search at p reads and p's 3 × 3 window on it.
struct NearWindow {
    const ClusterGrid* grid = nullptr;
    size_t grid_index = 0;  // its place in the world's cluster grids
    GridWindow window;
};

// The grid containing p whose centre is nearest (the earlier one on ties) and p's window;
// none when p lies off every grid. Locates p once per grid.
std::optional<NearWindow> near_window(const Simulation& sim, const DVec3& p);

// Off every grid: every live unit while fewer than 64 live, else nobody (with a warn line
// every 150 ticks).
void gridless_collect(const Simulation& sim, std::vector<uint32_t>& out);

// The units in the 3 × 3 cells around p of the grid containing p whose centre is nearest;
// without such a grid, as gridless_collect.
void grid_collect(const Simulation& sim, const DVec3& p, std::vector<uint32_t>& out);

// Calls f(v) for each unit grid_collect would list, in the same order, reading the grid's
// cells in place; `fallback` holds the list only when p lies off every grid.
template <class F>
void for_each_near(const Simulation& sim, const DVec3& p, std::vector<uint32_t>& fallback, F&& f) {
    if (const auto w = near_window(sim, p)) {
        w->grid->for_each_in(w->window, f);
        return;
    }
    gridless_collect(sim, fallback);
    for (const uint32_t v : fallback) f(v);
}

}  // namespace simulation
}  // namespace vesk
