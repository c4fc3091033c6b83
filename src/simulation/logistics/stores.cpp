// Colony stores: the physical stores of a side's MainBases and Warehouses that carriers
// fill and empty. The side totals are the callers' business.

#include <cmath>

#include <glm/geometric.hpp>

#include "simulation/simulation.h"

namespace vesk {
namespace {

// A colony store is chosen only when it holds at least this much.
constexpr float PICK_MIN = 0.5f;
// Capacities of a MainBase colony's stores and of the fallback without a store building.
constexpr float STORES_BASE_REGOLITH_CAP = 230.0f;
constexpr float STORES_BASE_METAL_CAP = 250.0f;
constexpr float WAREHOUSE_CAP = 1000.0f;
// A FuelPlant uses this fixed cap in isru_delivery_room. Other kinds use their spec's store_cap,
// raised to ISRU_MIN_CAP when it is lower.
constexpr float FUEL_PLANT_ISRU_CAP = 450.0f;
constexpr float ISRU_MIN_CAP = 200.0f;

// Kinds without a colony store get 0, so their free room works out as none. A Warehouse holds 1000
// of either resource. At a MainBase, any code other than RESOURCE_METAL gets the regolith figure.
float store_cap(BuildingKind kind, uint8_t resource) {
    if (kind == BuildingKind::Warehouse) return WAREHOUSE_CAP;
    if (kind != BuildingKind::MainBase) return 0.0f;
    return resource == RESOURCE_METAL ? STORES_BASE_METAL_CAP : STORES_BASE_REGOLITH_CAP;
}

// Returns a pointer into the building itself, so a write through it changes the store directly. It
// must not be kept across a change to the buildings vector. Any code other than regolith or metal
// lands on feed_b.
float* stores_store_field(Building& b, uint8_t resource) {
    switch (resource) {
        case RESOURCE_REGOLITH: return &b.store;
        case RESOURCE_METAL: return &b.feed_a;
        default: return &b.feed_b;
    }
}

}  // namespace

// Precomputes, for each side and colony, the index of its store building, with -1 for none.
// colony_store_building judges freshness by counts alone, so this has to run again after a change
// that leaves the counts equal, such as a moved centre or one building replaced by another.
void Simulation::fill_colony_store_memo() {
    colony_store_memo.assign(factions.size(), {});
    colony_store_memo_buildings = buildings.size();
    for (size_t s = 0; s < factions.size(); s++) colony_store_memo[s].assign(factions[s].colony_centres.size(), -1);
    // In building order, so each colony keeps the first store building at its centre.
    for (size_t i = 0; i < buildings.size(); i++) {
        const Building& b = buildings[i];
        if (b.kind != BuildingKind::MainBase && b.kind != BuildingKind::Warehouse) continue;
        const size_t s = side_index(b.faction);
        if (s >= factions.size()) continue;
        const std::vector<DVec3>& centres = factions[s].colony_centres;
        for (size_t j = 0; j < centres.size(); j++) {
            if (colony_store_memo[s][j] >= 0) continue;
            const DVec3 d = b.normal - centres[j];
            // The limit is a squared distance, so normals up to 1e-6 apart count as the same
            // place. The loop goes on after a match, so colonies with coinciding centres share one
            // building.
            if (glm::dot(d, d) <= 1e-12) colony_store_memo[s][j] = static_cast<int32_t>(i);
        }
    }
}

// Answers from the memo while its sizes still match, otherwise by a scan that applies the same
// rule. The faction must be a valid index, as it is not checked; a colony past the end gives none.
std::optional<size_t> Simulation::colony_store_building(size_t faction, size_t colony) const {
    const FactionState& f = factions[faction];
    if (colony >= f.colony_centres.size()) return std::nullopt;
    if (faction < colony_store_memo.size() && colony_store_memo_buildings == buildings.size() &&
        colony_store_memo[faction].size() == f.colony_centres.size()) {
        const int32_t i = colony_store_memo[faction][colony];
        // In a matching memo -1 is a final answer, so no scan follows.
        if (i < 0) return std::nullopt;
        return static_cast<size_t>(i);
    }
    const DVec3& centre = f.colony_centres[colony];
    for (size_t i = 0; i < buildings.size(); i++) {
        const Building& b = buildings[i];
        if (side_index(b.faction) != faction) continue;
        if (b.kind != BuildingKind::MainBase && b.kind != BuildingKind::Warehouse) continue;
        const DVec3 d = b.normal - centre;
        // Tolerance and building order must stay the same as in fill_colony_store_memo, or the
        // answer would depend on whether the memo is fresh.
        if (glm::dot(d, d) > 1e-12) continue;
        return i;
    }
    return std::nullopt;
}

// Returns how much was taken, limited by what the store holds: asking 5 of a store with 3 returns
// 3 and leaves 0.
float Simulation::take_from_colony(size_t faction, size_t colony, uint8_t resource, float amount) {
    const std::optional<size_t> b = colony_store_building(faction, colony);
    // Without a store building there is nothing to debit, so the full amount counts as taken.
    if (!b) return amount;
    float* store = stores_store_field(buildings[*b], resource);
    // A store a little below zero from earlier float arithmetic gives nothing.
    const float taken = std::fmin(amount, std::fmax(*store, 0.0f));
    *store -= taken;
    return taken;
}

// Room left for one resource, never below zero. A MainBase holding 200 regolith has 230 - 200 = 30
// left.
float Simulation::colony_free_capacity(size_t faction, size_t colony, bool regolith) const {
    const uint8_t resource = regolith ? RESOURCE_REGOLITH : RESOURCE_METAL;
    if (const std::optional<size_t> i = colony_store_building(faction, colony)) {
        const Building& b = buildings[*i];
        const float held = regolith ? b.store : b.feed_a;
        return std::fmax(store_cap(b.kind, resource) - held, 0.0f);
    }
    // Without a store building the colony is measured by the side's totals: base capacity plus
    // warehouse_capacity, less everything the side holds.
    const FactionState& f = factions[faction];
    const float base = regolith ? STORES_BASE_REGOLITH_CAP : STORES_BASE_METAL_CAP;
    const float total = regolith ? f.resources.regolith : f.resources.metal;
    return std::fmax(base + f.warehouse_capacity - total, 0.0f);
}

// Finds the nearest colony to the point with enough stock. The comparison is strict, so of two
// equally distant colonies the earlier index wins.
std::optional<size_t> Simulation::pick_colony_store(size_t faction, const DVec3& point, bool metal,
                                                    uint32_t colony_id, size_t u) const {
    const FactionState& f = factions[faction];
    const float total = metal ? f.resources.metal : f.resources.regolith;
    // A side without colony centres still gets index 0 if its total suffices. take_from_colony
    // finds no building for that index and grants the amount in full.
    if (f.colony_centres.empty()) {
        if (total >= PICK_MIN) return size_t{0};
        return std::nullopt;
    }
    std::optional<size_t> best;
    double best_d2 = 0.0;
    for (size_t i = 0; i < f.colony_centres.size(); i++) {
        // Ids exclude a colony when both are nonzero and differ. A zero on either side, or a
        // colony without an id entry, matches.
        if (i < f.colony_ids.size() && colony_id != 0 && f.colony_ids[i] != 0 && f.colony_ids[i] != colony_id) {
            continue;
        }
        float stock = total;
        if (const std::optional<size_t> b = colony_store_building(faction, i)) {
            stock = metal ? buildings[*b].feed_a : buildings[*b].store;
        }
        if (std::fmax(stock, 0.0f) < PICK_MIN) continue;
        // Skips the store this unit is currently avoiding. A u past the last unit turns the test
        // off.
        if (u < units.size() && units.avoid_store_ticks[u] != 0 && units.avoid_store[u] == static_cast<int64_t>(i)) {
            continue;
        }
        const DVec3 d = f.colony_centres[i] - point;
        const double d2 = glm::dot(d, d);
        if (!best || d2 < best_d2) {
            best = i;
            best_d2 = d2;
        }
    }
    return best;
}

// Room for the substance the unit carries: codes 2 and 3 are measured against feed_b, the rest
// against feed_a. A FuelPlant with 430 in that field has 20 left. An index out of range gives 0,
// as a full building does.
float Simulation::isru_delivery_room(size_t u, size_t building) const {
    if (u >= units.size() || building >= buildings.size()) return 0.0f;
    const Building& b = buildings[building];
    const float cap =
        b.kind == BuildingKind::FuelPlant ? FUEL_PLANT_ISRU_CAP : std::fmax(spec(b.kind).store_cap, ISRU_MIN_CAP);
    const uint8_t s = units.isru_substance[u];
    const float field = (s == 2 || s == 3) ? b.feed_b : b.feed_a;
    return std::fmax(cap - field, 0.0f);
}

}  // namespace vesk
