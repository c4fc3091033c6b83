// Fuel carriers: units with a fuel slot shuttle propellant from their FuelPlant to the needy
// landing pads. Also the nearest-free-unit search that fuel and ISRU carriers share.

#include "simulation/logistics/fuel_carriers.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <glm/geometric.hpp>

#include "simulation/logistics/job_kinds.h"
#include "simulation/simulation.h"

namespace vesk {
namespace simulation {
namespace {

constexpr float FUEL_CARRIERS_LOAD_PRESENT = 0.001f;
constexpr uint8_t LOAD_PROPELLANT = 4;
// A pad below this asks for propellant; each needy pad gets up to two carriers.
constexpr float PAD_NEEDY_BELOW = 3610.0f;
constexpr size_t CARRIERS_PER_NEEDY_PAD = 2;

const Building* fuel_carriers_building_at(const Simulation& sim, uint64_t i) {
    return i < sim.buildings.size() ? &sim.buildings[i] : nullptr;
}

// The first nearest of the listed points.
size_t nearest_point(const DVec3& from, const std::vector<DVec3>& points, const std::vector<size_t>& among) {
    size_t best = among.front();
    double best_d = ground_distance_m(from, points[best]);
    for (size_t k = 1; k < among.size(); k++) {
        const double d = ground_distance_m(from, points[among[k]]);
        if (d < best_d) {
            best_d = d;
            best = among[k];
        }
    }
    return best;
}

}  // namespace

FreeUnits free_units(const Simulation& sim, size_t side) {
    FreeUnits free;
    const UnitColumns& c = sim.units;
    for (size_t u = 0; u < c.size(); u++) {
        if (side_index(c.faction[u]) != side || !c.live(u) || c.fuel_slot[u] >= 0 || !sim.unit_is_free(u)) continue;
        free.unit.push_back(static_cast<uint32_t>(u));
        free.point.push_back(c.normal[u]);
    }
    return free;
}

std::optional<size_t> take_nearest(FreeUnits& free, const DVec3& p) {
    if (free.unit.empty()) return std::nullopt;
    size_t from = 0;
    while (from < free.searched_from.size() && free.searched_from[from] != p) from++;
    if (from == free.searched_from.size()) {
        std::vector<double> chords(free.point.size());
        for (size_t k = 0; k < free.point.size(); k++) {
            const DVec3 d = free.point[k] - p;
            chords[k] = glm::dot(d, d);
        }
        free.searched_from.push_back(p);
        free.chord_sq.push_back(std::move(chords));
    }
    // The squared chord orders like the ground distance; only candidates within rounding of
    // the closest chord are compared by the ground distance itself and then by index.
    const std::vector<double>& chords = free.chord_sq[from];
    double best_chord = std::numeric_limits<double>::infinity();
    for (const double c : chords) best_chord = std::min(best_chord, c);
    const double band = best_chord * (1.0 + 1e-9);
    size_t best = free.unit.size();
    double best_d = 0.0;
    for (size_t k = 0; k < chords.size(); k++) {
        if (chords[k] > band) continue;
        const double dist = ground_distance_m(free.point[k], p);
        if (best == free.unit.size() || dist < best_d || (dist == best_d && free.unit[k] < free.unit[best])) {
            best = k;
            best_d = dist;
        }
    }
    const size_t u = free.unit[best];
    const auto drop = [best](auto& v) {
        v[best] = v.back();
        v.pop_back();
    };
    drop(free.unit);
    drop(free.point);
    for (std::vector<double>& c : free.chord_sq) drop(c);
    return u;
}

void fuel_carriers(Simulation& sim, size_t side) {
    UnitColumns& c = sim.units;
    const FactionState& f = sim.factions[side];
    const auto of_side = [&](size_t u) { return side_index(c.faction[u]) == side && c.live(u); };

    // A slot past a shrunk plant list is given up, and with it a propellant load.
    for (size_t u = 0; u < c.size(); u++) {
        if (!of_side(u) || c.fuel_slot[u] < 0 || static_cast<size_t>(c.fuel_slot[u]) < f.fuel_plants.size()) continue;
        c.fuel_slot[u] = -1;
        sim.set_job(u, JOB_NONE, -1);
        if (c.load_kind[u] == LOAD_PROPELLANT) c.load[u] = 0.0f;
    }
    if (f.fuel_plants.empty() || f.landing_pads.empty()) return;

    const DVec3 home = sim.home_sites[side];
    std::vector<float> plant_stock(f.fuel_plants.size(), 0.0f);
    std::vector<DVec3> plant_point(f.fuel_plants.size(), home);
    float total = 0.0f;
    for (size_t i = 0; i < f.fuel_plants.size(); i++) {
        if (const Building* b = fuel_carriers_building_at(sim, f.fuel_plants[i])) {
            plant_stock[i] = b->store;
            plant_point[i] = b->normal;
        }
        total += plant_stock[i];
    }
    std::vector<DVec3> pad_point(f.landing_pads.size(), home);
    std::vector<size_t> needy, all_pads;
    for (size_t j = 0; j < f.landing_pads.size(); j++) {
        const Building* b = fuel_carriers_building_at(sim, f.landing_pads[j]);
        const float stock = b != nullptr ? b->store : 0.0f;
        if (b != nullptr) pad_point[j] = b->normal;
        if (stock < PAD_NEEDY_BELOW) needy.push_back(j);
        all_pads.push_back(j);
    }

    size_t carriers = 0;
    for (size_t u = 0; u < c.size(); u++) {
        if (!of_side(u) || c.fuel_slot[u] < 0) continue;
        carriers++;
        const size_t slot = static_cast<size_t>(c.fuel_slot[u]);
        if (c.exiting[u] != 0) {
            sim.set_job(u, JOB_NONE, -1);
        } else if (c.load[u] > FUEL_CARRIERS_LOAD_PRESENT && c.load_kind[u] == LOAD_PROPELLANT) {
            // A loaded carrier heads for a pad even when none is needy.
            const size_t pad = nearest_point(c.normal[u], pad_point, needy.empty() ? all_pads : needy);
            sim.set_job(u, JOB_DELIVER_PROPELLANT, static_cast<int32_t>(pad));
        } else if (needy.empty() || slot >= plant_stock.size() || !(plant_stock[slot] > FUEL_CARRIERS_LOAD_PRESENT)) {
            sim.set_job(u, JOB_NONE, -1);
        } else {
            sim.set_job(u, JOB_FETCH_PROPELLANT, static_cast<int32_t>(slot));
        }
    }

    const size_t quota = CARRIERS_PER_NEEDY_PAD * needy.size();
    if (carriers >= quota || !(total > FUEL_CARRIERS_LOAD_PRESENT)) return;
    // Stocks are not lowered by drafting, so every carrier of this tick goes to one plant.
    size_t s = 0;
    for (size_t i = 1; i < plant_stock.size(); i++) {
        if (plant_stock[i] >= plant_stock[s]) s = i;
    }
    FreeUnits free = free_units(sim, side);
    for (; carriers < quota; carriers++) {
        const std::optional<size_t> u = take_nearest(free, plant_point[s]);
        if (!u) break;
        sim.clear_unit_task(*u);
        c.fuel_slot[*u] = static_cast<int32_t>(s);
        c.load[*u] = 0.0f;
        sim.set_job(*u, JOB_FETCH_PROPELLANT, static_cast<int32_t>(s));
        c.exiting[*u] = 0;
    }
}

}  // namespace simulation

void Simulation::fuel_and_isru_carriers() {
    for (size_t side = 0; side < 2; side++) {
        simulation::fuel_carriers(*this, side);
        simulation::isru_carriers(*this, side);
    }
}

}  // namespace vesk
