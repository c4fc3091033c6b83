/*
 * Groups the units on the ground into clusters, lays a search grid over each of the largest, and
 * refreshes per-unit contact lists and slope factors. update_cluster_grids runs the whole grid
 * chain: find clusters, drop the small ones, size and reset a grid for each, then refill them all.
 * Contacts and slopes are costlier per unit, so they are spread over STAGGER ticks by unit index.
 * Positions are unit vectors, so lengths in metres are divided by R before they are compared with
 * them.
 */
#include "simulation/movement/clusters.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/numeric.h"
#include "scatter/rocks.h"
#include "world/units.h"
#include "terrain/terrain.h"

namespace vesk::simulation {
namespace {

constexpr double CLUSTER_ANGLE = CLUSTER_RADIUS_M / R;
constexpr double GRID_MARGIN_M = 80.0;
constexpr double GRID_HALF_MIN_M = 200.0;
constexpr double GRID_HALF_MAX_M = 6000.0;
constexpr double GRID_CELLS = 300.0;
constexpr double GRID_CELL_MIN_M = 6.0;
constexpr double SLOPE_PROBE_M = 2.0;

// Adding the index spreads the work: at tick 30 units 0, 15 and 30 are due, at tick 31 units 14
// and 29.
bool due(uint64_t tick, size_t u) { return (tick + static_cast<uint64_t>(u)) % STAGGER == 0; }

// Riders wait inside their hopper: they join no cluster or grid and need no contacts.
bool on_ground(const UnitColumns& units, size_t i) { return units.live(i) && units.aboard[i] == 0; }

}  // namespace

// A single greedy pass: a unit joins the first cluster in reach, not the nearest, so the result
// depends on unit order. Comparing with the fixed seed rather than a moving mean keeps earlier
// members within the radius.
std::vector<UnitCluster> find_clusters(const UnitColumns& units) {
    std::vector<UnitCluster> clusters;
    for (size_t i = 0; i < units.size(); i++) {
        if (!on_ground(units, i)) continue;
        const DVec3& p = units.normal[i];
        bool joined = false;
        for (UnitCluster& c : clusters) {
            if (ground_angle_below(c.seed, p, CLUSTER_ANGLE)) {
                c.sum += p;
                c.count++;
                joined = true;
                break;
            }
        }
        if (!joined) clusters.push_back(UnitCluster{p, p, 1});
    }
    return clusters;
}

void keep_largest_clusters(std::vector<UnitCluster>& clusters) {
    if (clusters.size() <= MAX_CLUSTERS) return;
    std::vector<size_t> order(clusters.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = i;
    // The sort is stable, so equal counts keep creation order and the earlier cluster survives the
    // cut.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return clusters[a].count > clusters[b].count; });
    order.resize(MAX_CLUSTERS);
    // Size decided who stays; sorting the surviving indices brings back creation order.
    std::sort(order.begin(), order.end());
    std::vector<UnitCluster> kept;
    kept.reserve(MAX_CLUSTERS);
    for (const size_t i : order) kept.push_back(clusters[i]);
    clusters = std::move(kept);
}

// Sizes the grid by the farthest ground unit within the cluster radius of the centre, whichever
// cluster that unit joined. A farthest unit at 500 m gives a half size of 580 m and the minimum 6
// m cell; one at 2000 m gives 2080 m and cells of 4160 / 300, about 13.9 m.
GridSize cluster_grid_size(const DVec3& centre, const UnitColumns& units) {
    // A negative value marks that no unit was found. The half size is then the margin of 80 m,
    // which the clamp raises to 200 m.
    double far_chord = -1.0;
    for (size_t i = 0; i < units.size(); i++) {
        if (!on_ground(units, i)) continue;
        const DVec3& p = units.normal[i];
        if (!ground_angle_below(centre, p, CLUSTER_ANGLE)) continue;
        far_chord = std::max(far_chord, glm::length(p - centre) * R);
    }
    const double half = far_chord < 0.0 ? GRID_MARGIN_M : GRID_MARGIN_M + far_chord;
    const double clamped = std::clamp(half, GRID_HALF_MIN_M, GRID_HALF_MAX_M);
    return GridSize{clamped, std::max(2.0 * clamped / GRID_CELLS, GRID_CELL_MIN_M)};
}

void update_cluster_grids(std::vector<ClusterGrid>& grids, const UnitColumns& units) {
    std::vector<UnitCluster> clusters = find_clusters(units);
    keep_largest_clusters(clusters);
    size_t used = 0;
    for (const UnitCluster& c : clusters) {
        // Members whose positions cancel out leave no direction to normalise, so the cluster gets
        // no grid.
        if (glm::dot(c.sum, c.sum) < 1e-12) continue;
        const DVec3 centre = c.sum / glm::length(c.sum);
        const GridSize size = cluster_grid_size(centre, units);
        if (used < grids.size()) {
            grids[used].reset(centre, size.half_m, size.cell_m);
        } else {
            grids.emplace_back();
            grids.back().reset(centre, size.half_m, size.cell_m);
        }
        used++;
    }
    // With no cluster in use the old grids are kept, and the refill below still empties them of
    // units that have gone.
    if (used > 0) grids.resize(used);
    const bool riders = std::any_of(units.aboard.begin(), units.aboard.end(), [](uint8_t a) { return a != 0; });
    // rebuild can exclude one state only, so riders are marked dead in a copy and the real states
    // stay untouched. The copy has to outlive the span taken from it.
    std::vector<uint8_t> riders_as_dead;
    if (riders) {
        riders_as_dead = units.state;
        for (size_t i = 0; i < units.size(); i++) {
            if (units.aboard[i] != 0) riders_as_dead[i] = UNIT_DEAD;
        }
    }
    const std::span<const uint8_t> states = riders ? std::span<const uint8_t>(riders_as_dead) : units.state;
    for (ClusterGrid& g : grids) g.rebuild(units.normal, states, UNIT_DEAD);
}

std::vector<Circle> contacts_at(const DVec3& p, std::span<const Circle> obstacles,
                                std::optional<uint64_t> rock_seed) {
    std::vector<Circle> out;
    fill_contacts(p, obstacles, rock_seed, out);
    return out;
}

// Distances here are straight chords on the unit sphere. The margin is added to the circle's
// radius, so it counts from the edge, not the centre.
void fill_contacts(const DVec3& p, std::span<const Circle> obstacles, std::optional<uint64_t> rock_seed,
                   std::vector<Circle>& out) {
    constexpr double margin = CONTACT_MARGIN_M / R;
    out.clear();
    for (const Circle& c : obstacles) {
        if (glm::length(p - c.centre) < c.radius + margin) out.push_back(c);
    }
    if (rock_seed) {
        for (const scatter::Rock& r : scatter::rocks_in_radius(*rock_seed, p, margin)) {
            out.push_back(Circle{r.centre, r.radius});
        }
    }
}

void refresh_contacts(UnitColumns& units, std::span<const Circle> obstacles, std::optional<uint64_t> rock_seed,
                      uint64_t tick) {
    for (size_t u = 0; u < units.size(); u++) {
        if (!on_ground(units, u)) continue;
        // A unit whose list was never built is served at once instead of waiting for its turn.
        // Others keep a list that can be up to 14 ticks old.
        if (!due(tick, u) && units.contacts_built[u] != 0) continue;
        // Refilled in place: a list keeps its storage, so the lists stay where the first
        // refresh laid them out, in unit order, instead of scattering over the heap.
        fill_contacts(units.normal[u], obstacles, rock_seed, units.contacts[u]);
        units.contacts_built[u] = 1;
    }
}

// Takes the slope from two height differences and combines them by Pythagoras. Rises of 0.3 m east
// and 0.4 m north over 2 m give 0.15 and 0.2, a slope of 0.25 and a factor of 1.225. The cap at
// 0.45 limits the factor to 1.405.
double slope_factor_at(const Terrain& terrain, const DVec3& p) {
    const TangentBasis b = tangent_basis(p);
    const double h0 = terrain.height_at(p);
    // The probe step leaves the unit sphere slightly, so the point is normalised before the height
    // is read.
    const double h1 = terrain.height_at(normalize(p + b.east * (SLOPE_PROBE_M / R)));
    const double h2 = terrain.height_at(normalize(p + b.north * (SLOPE_PROBE_M / R)));
    const double rise_north = (h2 - h0) / SLOPE_PROBE_M;
    const double rise_east = (h1 - h0) / SLOPE_PROBE_M;
    const double s = std::sqrt(rise_north * rise_north + rise_east * rise_east);
    // A NaN height reads as the steepest ground, never as a NaN factor.
    return 1.0 + 0.9 * nmin(s, 0.45);
}

// Riders are included here, unlike in refresh_contacts. A unit keeps its previous factor until its
// turn comes.
void update_slopes(UnitColumns& units, const Terrain& terrain, uint64_t tick) {
    for (size_t u = 0; u < units.size(); u++) {
        if (!units.live(u) || !due(tick, u)) continue;
        units.slope_factor[u] = slope_factor_at(terrain, units.normal[u]);
    }
}

}  // namespace vesk::simulation
