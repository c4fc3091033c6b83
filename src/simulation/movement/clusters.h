#pragma once
// Per-step spatial bookkeeping of the units: clusters of live units with one cluster
// grid each, the contact lists of nearby obstacle circles and rocks, and the ground slope factor.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "geo/sphere.h"
#include "world/records.h"
#include "simulation/movement/cluster_grid.h"

namespace vesk {

struct Terrain;
struct UnitColumns;

namespace simulation {

inline constexpr double CLUSTER_RADIUS_M = 6000.0;
inline constexpr size_t MAX_CLUSTERS = 8;
inline constexpr double CONTACT_MARGIN_M = 140.0;
// Contact lists and slopes are refreshed for one unit in this many each step.
inline constexpr uint64_t STAGGER = 15;

struct UnitCluster {
    DVec3 seed{0.0, 1.0, 0.0};  // position of the first member; never moves
    DVec3 sum{0.0, 0.0, 0.0};   // sum of the members' positions
    uint32_t count = 0;
};

// Live units not aboard a hopper, in index order, each joining the first cluster whose seed lies within 6 km.
std::vector<UnitCluster> find_clusters(const UnitColumns& units);

// Keeps the 8 clusters with the most members (equal counts to the earlier), in creation order.
void keep_largest_clusters(std::vector<UnitCluster>& clusters);

// Half extent and cell edge (metres) of the grid of a cluster centred at `centre`.
struct GridSize {
    double half_m = 0.0;
    double cell_m = 0.0;
};
GridSize cluster_grid_size(const DVec3& centre, const UnitColumns& units);

// One grid per kept cluster (grids reused in order, the list cut to the used ones), then
// every grid refilled with the live units not aboard a hopper.
void update_cluster_grids(std::vector<ClusterGrid>& grids, const UnitColumns& units);

// The contact list of a unit at p: obstacle circles within 140 m of their edge, in list
// order, then the large rocks within 140 m when there is a rock seed.
std::vector<Circle> contacts_at(const DVec3& p, std::span<const Circle> obstacles,
                                std::optional<uint64_t> rock_seed);
// The same, written into out (its storage kept).
void fill_contacts(const DVec3& p, std::span<const Circle> obstacles, std::optional<uint64_t> rock_seed,
                   std::vector<Circle>& out);

// Rebuilds the contact lists of the live units not aboard a hopper, due this tick or never built.
void refresh_contacts(UnitColumns& units, std::span<const Circle> obstacles, std::optional<uint64_t> rock_seed,
                      uint64_t tick);

// 1 + 0.9·min(slope, 0.45), the slope measured 2 m east and north of p.
double slope_factor_at(const Terrain& terrain, const DVec3& p);

// The slope factor of the live units due this tick.
void update_slopes(UnitColumns& units, const Terrain& terrain, uint64_t tick);

}  // namespace simulation
}  // namespace vesk
