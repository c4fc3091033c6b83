// The propellant chain: compressors, electrolyzers, Sabatier reactors and fuel plants, and
// parked hoppers refuelling from their pads.

#include "simulation/production/propellant_chain.h"

#include <array>

#include "core/numeric.h"
#include "simulation/simulation.h"

namespace vesk {
namespace simulation {
namespace {

// Smallest batch a plant applies.
constexpr float MIN_BATCH_KG = 1e-6f;

constexpr float CO2_RATE = 0.8f;
constexpr float CO2_CAP = 400.0f;

constexpr float H2_RATE = 0.15f;
constexpr float H2_CAP = 600.0f;
constexpr float H2_FULL = 599.999f;
constexpr float O2_CAP = 600.0f;
// 9 kg of water give 1 kg of H2 and 8 kg of O2.
constexpr float WATER_PER_H2 = 9.0f;
constexpr float O2_PER_H2 = 8.0f;

constexpr float CH4_RATE = 0.35f;
constexpr float CH4_CAP = 300.0f;
constexpr float CH4_FULL = 299.999f;
// 2.75 kg CO2 and 0.5 kg H2 give 1 kg CH4 and 2.25 kg water.
constexpr float CO2_PER_CH4 = 2.75f;
constexpr float H2_PER_CH4 = 0.5f;
constexpr float WATER_PER_CH4 = 2.25f;

constexpr float FUEL_RATE = 1.2f;
constexpr float FUEL_CAP = 15200.0f;
constexpr float FUEL_FULL = 15199.999f;
// The mixture is 1 part CH4 to 3.6 parts O2.
constexpr float MIX_PARTS = 4.6f;
constexpr float O2_PARTS = 3.6f;
// Without any Sabatier the plant burns CH4 alone, 0.45 kg per kg, at a third of the rate.
constexpr float FALLBACK_RATE = 0.4f;
constexpr float FALLBACK_CH4_PER_KG = 0.45f;

constexpr float REFUEL_RATE = 20.0f;
constexpr float TANK_NEARLY_FULL = 7599.999f;
constexpr double PAD_REACH_M = 30.0;

bool works(const Building& b, BuildingKind kind) {
    return b.kind == kind && b.state.is_operational() && b.powered != 0;
}

void compress(Building& b, float dt) { b.store = nmin(b.store + CO2_RATE * dt, CO2_CAP); }

void electrolyze(Building& b, std::array<float, 3>& totals, float dt) {
    if (b.store >= H2_FULL) return;
    const float w = nmax(b.feed_a, 0.0f);
    const float x = nmin(nmin(H2_RATE * dt, H2_CAP - b.store), w / WATER_PER_H2);
    if (!(x > MIN_BATCH_KG)) return;
    b.feed_a = nmax(w - WATER_PER_H2 * x, 0.0f);
    b.store += x;
    b.store2 = nmin(b.store2 + O2_PER_H2 * x, O2_CAP);
    totals[0] += x;
}

void methanate(Building& b, FactionState& side, std::array<float, 3>& totals, float dt) {
    if (b.store >= CH4_FULL) return;
    const float c = nmax(b.feed_a, 0.0f);
    const float h = nmax(b.feed_b, 0.0f);
    const float x = nmin(nmin(CH4_RATE * dt, CH4_CAP - b.store), nmin(c / CO2_PER_CH4, h / H2_PER_CH4));
    if (!(x > MIN_BATCH_KG)) return;
    b.feed_a = nmax(c - CO2_PER_CH4 * x, 0.0f);
    b.feed_b = nmax(h - H2_PER_CH4 * x, 0.0f);
    b.store += x;
    totals[1] += x;
    // The water goes to the side's total; the store synchronisation spreads it.
    side.resources.water += WATER_PER_CH4 * x;
}

void make_propellant(Building& b, bool side_has_sabatier, std::array<float, 3>& totals, float dt) {
    if (b.store >= FUEL_FULL) return;
    const float m = nmax(b.feed_a, 0.0f);
    const float o = nmax(b.feed_b, 0.0f);
    const float room = FUEL_CAP - b.store;
    const float x = nmin(nmin(FUEL_RATE * dt, room), nmin(MIX_PARTS * m, MIX_PARTS * o / O2_PARTS));
    if (x > MIN_BATCH_KG) {
        b.feed_a = nmax(m - x / MIX_PARTS, 0.0f);
        b.feed_b = nmax(o - O2_PARTS * x / MIX_PARTS, 0.0f);
        b.store += x;
        totals[2] += x;
        return;
    }
    if (side_has_sabatier) return;
    const float y = nmin(nmin(FALLBACK_RATE * dt, room), m / FALLBACK_CH4_PER_KG);
    if (!(y > MIN_BATCH_KG)) return;
    b.feed_a = nmax(m - FALLBACK_CH4_PER_KG * y, 0.0f);
    b.store += y;
}

}  // namespace

void run_propellant_plants(Simulation& sim, float dt) {
    std::vector<Building>& buildings = sim.buildings;
    for (Building& b : buildings) {
        if (works(b, BuildingKind::Compressor)) compress(b, dt);
    }
    for (Building& b : buildings) {
        if (works(b, BuildingKind::Electrolyzer)) electrolyze(b, sim.isru_totals, dt);
    }
    for (Building& b : buildings) {
        if (works(b, BuildingKind::Sabatier)) methanate(b, sim.factions[side_index(b.faction)], sim.isru_totals, dt);
    }
    // The fallback recipe is barred by any Operational Sabatier of the side, powered or not.
    std::array<bool, 2> has_sabatier{};
    for (const Building& b : buildings) {
        if (b.kind == BuildingKind::Sabatier && b.state.is_operational()) has_sabatier[side_index(b.faction)] = true;
    }
    for (Building& b : buildings) {
        if (works(b, BuildingKind::FuelPlant)) make_propellant(b, has_sabatier[side_index(b.faction)], sim.isru_totals, dt);
    }
}

void refuel_parked_hoppers(Simulation& sim, float dt) {
    for (Hopper& h : sim.hoppers) {
        h.refuel_kg_s = 0.0f;
        if (h.state != HopperState::Parked || !(h.fuel_kg < TANK_NEARLY_FULL)) continue;
        for (Building& pad : sim.buildings) {
            if (!works(pad, BuildingKind::LandingPad) || side_index(pad.faction) != side_index(h.faction) ||
                !(ground_distance_m(pad.normal, h.normal) <= PAD_REACH_M)) {
                continue;
            }
            // The first pad in reach decides alone, even when it is empty.
            const float take = nmin(nmin(REFUEL_RATE * dt, HOPPER_FULL_TANK_KG - h.fuel_kg), nmax(pad.store, 0.0f));
            if (take > 0.0f) {
                pad.store = nmax(pad.store - take, 0.0f);
                h.fuel_kg = nmin(h.fuel_kg + take, HOPPER_FULL_TANK_KG);
                h.refuel_kg_s = take / nmax(dt, 1e-6f);
            }
            break;
        }
    }
}

}  // namespace simulation

void Simulation::phase_propellant_chain(float dt) { simulation::run_propellant_plants(*this, dt); }

void Simulation::phase_hopper_refuelling(float dt) { simulation::refuel_parked_hoppers(*this, dt); }

}  // namespace vesk
