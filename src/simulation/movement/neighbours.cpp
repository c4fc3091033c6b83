/*
 * Gathers unit indices near a point by choosing one cluster grid and reading the cells of its
 * window, or by a capped scan of the unit columns when no grid locates the point. Output vectors
 * are cleared first, so a caller may reuse one buffer between searches.
 */
#include "simulation/movement/neighbours.h"

#include "core/log.h"
#include "simulation/movement/clusters.h"
#include "simulation/movement/combat.h"
#include "simulation/movement/locomotion.h"
#include "simulation/simulation.h"

namespace vesk::simulation {

std::optional<NearWindow> near_window(const Simulation& sim, const DVec3& p) {
    std::optional<NearWindow> best;
    double best_d = 0.0;
    for (size_t i = 0; i < sim.cluster_grids.size(); i++) {
        const ClusterGrid& g = sim.cluster_grids[i];
        const auto rc = g.locate(p);
        if (!rc) continue;
        const double d = chord_sq(p, g.centre);
        if (!best || d < best_d) {
            // The result points into sim.cluster_grids, so it must not be kept past a change to
            // that vector.
            best = NearWindow{&g, i, g.window(*rc, 1)};
            best_d = d;
        }
    }
    return best;
}

void gridless_collect(const Simulation& sim, std::vector<uint32_t>& out) {
    out.clear();
    const UnitColumns& c = sim.units;
    for (size_t i = 0; i < c.size(); i++) {
        if (c.live(i)) out.push_back(static_cast<uint32_t>(i));
        // Reaching the limit, even exactly, counts as too many: the partial list would hold only
        // the lowest indices, so it is emptied below.
        if (out.size() >= GRIDLESS_SCAN_LIMIT) break;
    }
    if (out.size() >= GRIDLESS_SCAN_LIMIT) {
        out.clear();
        if (sim.tick % 150 == 0) {
            log::target("vesk::simulation")
                .warn("grid_collect: точка вне всех {} кластерных сеток (хвост за капом K={}), живых ≥{} — соседи "
                      "не собраны (тик {})",
                      sim.cluster_grids.size(), MAX_CLUSTERS, GRIDLESS_SCAN_LIMIT, sim.tick);
        }
    }
}

void grid_collect(const Simulation& sim, const DVec3& p, std::vector<uint32_t>& out) {
    out.clear();
    if (const auto w = near_window(sim, p)) {
        w->grid->for_each_in(w->window, [&](uint32_t v) { out.push_back(v); });
        return;
    }
    gridless_collect(sim, out);
}

}  // namespace vesk::simulation
