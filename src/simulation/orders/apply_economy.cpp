// Arms that replace the world's lists (obstacles, build sites, factories, extractors,
// warehouses, workshops), set a side's economy and configure single buildings.

#include <algorithm>
#include <cmath>

#include "simulation/orders/apply_arms.h"
#include "simulation/simulation.h"

namespace vesk::simulation {

namespace {

// A frame standing at p, facing the local east.
BuildingFrame frame_at(const DVec3& p, double radius_m) {
    // Both callers pass a normalised p, which the tangent basis needs to give a heading along the
    // ground.
    return BuildingFrame{p, tangent_basis(p).east, radius_m};
}

// The building the command may configure: in range and of the command's faction byte.
Building* own_building(Simulation& sim, uint8_t faction, uint64_t idx) {
    // Out of range and wrong faction both give null, so callers need one test. The pointer leads
    // into sim.buildings and holds only until that vector is resized or replaced.
    if (idx >= sim.buildings.size()) return nullptr;
    Building& b = sim.buildings[idx];
    return b.faction == faction ? &b : nullptr;
}

}  // namespace

void apply_arm(Simulation& sim, const cmd::SetBuildings& c) {
    sim.command_obstacles.clear();
    for (const auto& [centre, radius] : c.obs) sim.command_obstacles.push_back(Circle{normalize(centre), radius});
    // The combined list is rebuilt in a fixed order, pre, command, post, so a new command replaces
    // the middle part and leaves the other two as they were.
    sim.obstacles = sim.pre_obstacles;
    sim.obstacles.insert(sim.obstacles.end(), sim.command_obstacles.begin(), sim.command_obstacles.end());
    sim.obstacles.insert(sim.obstacles.end(), sim.post_obstacles.begin(), sim.post_obstacles.end());
    // Contacts gathered from the old obstacles no longer fit. Until they are built again, the
    // stuck monitor shows units with a move order and no other status as PLANNING_ROUTE.
    std::fill(sim.units.contacts_built.begin(), sim.units.contacts_built.end(), uint8_t{0});
}

void apply_arm(Simulation& sim, const cmd::SetBuildSites& c) {
    // Sites are directions; one that cannot be normalised is kept as sent.
    std::vector<DVec3> sites;
    sites.reserve(c.sites.size());
    // Each site sent yields one entry, so count and order match the command.
    for (const DVec3& p : c.sites) sites.push_back(try_normalize(p).value_or(p));
    sim.set_build_sites(side_index(c.faction), sites);
}

// These rates replace the stored ones; unlike GrantResources, nothing is added up.
void apply_arm(Simulation& sim, const cmd::SetColonyEconomy& c) {
    FactionState& f = sim.factions[side_index(c.faction)];
    f.e_produce = c.e_produce;
    f.e_consume = c.e_consume;
    f.regolith_produce = c.regolith_produce;
    f.metal_produce = c.metal_produce;
    f.tessarin_rate = c.tessarin_rate;
}

// Gates, rallies, frames and spread are parallel lists: index i is the same factory in each, so
// they are cleared and filled together. The ports are rebuilt last, once the lists agree.
void apply_arm(Simulation& sim, const cmd::SetFactories& c) {
    FactionState& f = sim.factions[side_index(c.faction)];
    f.factory_gates.clear();
    f.factory_rallies.clear();
    f.factory_frames.clear();
    for (const auto& [gate, rally] : c.gates) {
        const DVec3 g = normalize(gate);
        f.factory_gates.push_back(g);
        f.factory_rallies.push_back(normalize(rally));
        f.factory_frames.push_back(frame_at(g, 0.0));
    }
    f.factory_spread.assign(c.gates.size(), 0);
    sim.rebuild_ports();
}

void apply_arm(Simulation& sim, const cmd::SetExtractors& c) {
    FactionState& f = sim.factions[side_index(c.faction)];
    f.extractor_deposits = c.deposits;
    f.extractor_buildings.clear();  // the next derived-state refresh pairs them again
}

// Centres, frames and kinds are parallel lists with one entry per position, and an empty command
// empties all three.
void apply_arm(Simulation& sim, const cmd::SetWarehouses& c) {
    FactionState& f = sim.factions[side_index(c.faction)];
    const size_t n = c.positions.size();
    f.colony_centres.clear();
    f.colony_frames.clear();
    for (const DVec3& p : c.positions) {
        const DVec3 q = normalize(p);
        f.colony_centres.push_back(q);
        f.colony_frames.push_back(frame_at(q, 11.0));
    }
    f.warehouse_capacity = c.capacity;
    // The last k colonies are warehouse colonies, one per started 1000 of capacity.
    size_t k = 0;
    // The n > 0 test also protects the clamp, whose lower bound of 1 would exceed an upper bound
    // of 0.
    if (n > 0 && c.capacity > 0.001f) {
        // A capacity of 2500 gives 2.5, rounded up to 3; with only two positions the clamp makes
        // it 2. Clamping happens before the cast, so a huge capacity cannot overflow size_t.
        const double wanted = std::ceil(static_cast<double>(c.capacity) / 1000.0);
        k = static_cast<size_t>(std::clamp(wanted, 1.0, static_cast<double>(n)));
    }
    f.colony_kinds.assign(n, 0);
    // With n = 5 and k = 3 the kinds become 0, 0, 1, 1, 1; k = 0 leaves them all 0.
    std::fill(f.colony_kinds.end() - static_cast<std::ptrdiff_t>(k), f.colony_kinds.end(), uint8_t{1});
    sim.rebuild_ports();
}

void apply_arm(Simulation& sim, const cmd::SetWorkshops& c) {
    sim.set_workshops(side_index(c.faction), c.workshops);
    sim.rebuild_ports();
}

void apply_arm(Simulation& sim, const cmd::SetBuildingEnabled& c) {
    Building* b = own_building(sim, c.faction, c.idx);
    if (!b || (b->kind != BuildingKind::Fabricator && b->kind != BuildingKind::TessFactory)) return;
    const uint8_t enabled = c.enabled ? 1 : 0;
    // Repeating the current setting stops here, which spares a refresh of the derived state.
    if (b->enabled == enabled) return;
    b->enabled = enabled;
    sim.refresh_derived();
}

void apply_arm(Simulation& sim, const cmd::SetBuildingCarriers& c) {
    Building* b = own_building(sim, c.faction, c.idx);
    if (!b || (b->kind != BuildingKind::Extractor && b->kind != BuildingKind::Fabricator)) return;
    // Capped before the comparison, so sending 25 to a building that already has 20 counts as no
    // change.
    const uint32_t carriers = std::min(c.carriers, 20u);
    if (b->carriers == carriers) return;
    b->carriers = carriers;
    sim.refresh_derived();
}

void apply_arm(Simulation& sim, const cmd::SetBuildingRally& c) {
    Building* b = own_building(sim, c.faction, c.idx);
    if (!b || b->kind != BuildingKind::TessFactory) return;
    // A command without a point removes the stored rally; if there was none, nothing is refreshed.
    if (!c.rally) {
        if (!b->rally) return;
        b->rally.reset();
    } else {
        // An exact repeat of the stored point is no change (no refresh).
        if (b->rally && *b->rally == *c.rally) return;
        // The stored point is normalised but the test above uses the point as sent, so the same
        // direction at another length counts as a change and refreshes.
        b->rally = normalize(*c.rally);
    }
    sim.refresh_derived();
}

}  // namespace vesk::simulation
