// Store synchronisation: surpluses of a side's total are spread over its stores by free room,
// deficits are taken out in proportion to what each store holds, and whatever cannot be
// placed or found moves the total back to the stores' sum.

#include "simulation/logistics/store_sync.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "simulation/simulation.h"

namespace vesk::simulation {
namespace {

constexpr double SYNC_EPS = 0.001;
constexpr double WEIGHT_EPS = 1e-6;

float* store_field(Building& b, uint8_t resource) {
    switch (resource) {
        case RESOURCE_REGOLITH: return &b.store;
        case RESOURCE_METAL: return &b.feed_a;
        default: return &b.feed_b;
    }
}

double store_capacity(const Building& b, uint8_t resource) {
    if (b.kind == BuildingKind::Warehouse) return 1000.0;
    if (b.kind != BuildingKind::MainBase) return 0.0;
    return resource == RESOURCE_METAL ? 250.0 : 230.0;
}

float* side_total(FactionState& f, uint8_t resource) {
    switch (resource) {
        case RESOURCE_REGOLITH: return &f.resources.regolith;
        case RESOURCE_METAL: return &f.resources.metal;
        default: return &f.resources.water;
    }
}

void sync_resource(Simulation& sim, FactionState& f, const std::vector<size_t>& stores, uint8_t resource) {
    float* total = side_total(f, resource);
    const bool negative = *total < 0.0f;
    const double t = std::max(static_cast<double>(*total), 0.0);
    double s = 0.0;
    for (size_t i : stores) s += *store_field(sim.buildings[i], resource);
    double d = t - s;
    if (std::fabs(d) <= SYNC_EPS) {
        // A negative total still counts as nothing held.
        if (negative) *total = static_cast<float>(std::max(t - d, 0.0));
        return;
    }

    double weight_sum = 0.0;
    for (size_t i : stores) {
        const Building& b = sim.buildings[i];
        const double content = *store_field(sim.buildings[i], resource);
        weight_sum += d > 0.0 ? std::max(store_capacity(b, resource) - content, 0.0) : std::max(content, 0.0);
    }
    const bool spread = weight_sum > WEIGHT_EPS;
    if (spread) {
        const double ratio = d / weight_sum;
        for (size_t i : stores) {
            Building& b = sim.buildings[i];
            float* field = store_field(b, resource);
            const double content = *field;
            const double room = std::max(store_capacity(b, resource) - content, 0.0);
            const double weight = d > 0.0 ? room : std::max(content, 0.0);
            const double delta = std::clamp(weight * ratio, -content, room);
            *field = static_cast<float>(content + delta);
            d -= delta;
        }
    }
    // What did not fit (or was missing) leaves the total; a negative total always ends here so
    // that it reads as the stores' sum rather than staying below zero.
    if (!spread || std::fabs(d) > SYNC_EPS || negative) *total = static_cast<float>(std::max(t - d, 0.0));
}

}  // namespace

void sync_side_stores(Simulation& sim, size_t side) {
    std::vector<size_t> stores;
    for (size_t i = 0; i < sim.buildings.size(); i++) {
        const Building& b = sim.buildings[i];
        if (side_index(b.faction) != side || !b.state.is_operational()) continue;
        if (b.kind == BuildingKind::MainBase || b.kind == BuildingKind::Warehouse) stores.push_back(i);
    }
    if (stores.empty()) return;
    FactionState& f = sim.factions[side];
    for (uint8_t r : {RESOURCE_REGOLITH, RESOURCE_METAL, RESOURCE_WATER}) sync_resource(sim, f, stores, r);
}

void sync_stores(Simulation& sim) {
    sync_side_stores(sim, 0);
    sync_side_stores(sim, 1);
}

}  // namespace vesk::simulation
