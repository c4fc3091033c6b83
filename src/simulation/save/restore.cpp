// Simulation::restore_from_save: a decoded save put into a freshly created world. The save is
// outside input (files and links are anyone's), so every value that indexes a list is checked
// against that list here, and vectors that cannot be normalised keep a usable value.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include <glm/geometric.hpp>

#include "core/env.h"
#include "core/log.h"
#include "geo/sphere.h"
#include "simulation/production/deposit_list.h"
#include "simulation/save/restore_refs.h"
#include "simulation/simulation.h"

namespace vesk {

namespace {

constexpr double HOME_COLONY_REACH_M = 400.0;
constexpr double AI_CAMERA_ALTITUDE_M = 14000.0;
// A wreck lies tipped about 80 degrees from upright: nose = normalise(TIP_ALONG·t + TIP_UP·up).
constexpr double WRECK_TIP_ALONG = 0.985;
constexpr double WRECK_TIP_UP = 0.174;
const DVec3 POLE{0.0, 1.0, 0.0};

DVec3 normalized_or(const DVec3& v, const DVec3& fallback) { return try_normalize(v).value_or(fallback); }

// The tangent direction at `up` closest to v, or `fallback` when v has no tangent part.
DVec3 tangent_or(const DVec3& v, const DVec3& up, const DVec3& fallback) {
    return try_normalize(v - glm::dot(v, up) * up).value_or(fallback);
}

Building restored_building(const SavedBuilding& s) {
    Building b;
    b.kind = building_kind_from_index(s.kind).value_or(BuildingKind::MainBase);
    if (s.progress >= 1.0f) {
        b.state = BuildingState::operational();
    } else {
        // A progress that is not a number would keep the site from ever finishing.
        b.state = BuildingState::construction(std::isnan(s.progress) ? 0.0f : s.progress);
    }
    b.normal = normalized_or(s.normal, POLE);
    b.heading = normalized_or(s.heading, tangent_basis(b.normal).north);
    if (s.rally) {
        if (const auto r = try_normalize(*s.rally)) b.rally = *r;
    }
    b.health = s.health;
    b.carriers = s.carriers;
    b.store = s.store;
    b.store2 = s.store2;
    b.feed_a = s.feed_a;
    b.feed_b = s.feed_b;
    b.colony_id = s.colony_id;
    b.queue = s.queue;
    b.enabled = s.enabled;
    b.faction = s.faction;
    b.order_progress = 0.0f;
    b.powered = 1;
    return b;
}

Hopper restored_hopper(const SavedHopper& s, const std::vector<size_t>& restored) {
    Hopper h;
    for (const uint32_t k : s.passengers) {
        if (k < restored.size()) h.passengers.push_back(static_cast<uint32_t>(restored[k]));
    }
    h.normal = normalized_or(s.normal, POLE);
    h.flight_origin = normalized_or(s.flight_origin, h.normal);
    h.flight_target = normalized_or(s.flight_target, h.normal);
    h.heading = normalized_or(s.heading, tangent_basis(h.normal).north);
    h.alt_m = s.alt_m;
    h.flight_elapsed_s = s.flight_elapsed_s;
    h.flight_duration_s = s.flight_duration_s;
    h.pitch = s.pitch;
    h.velocity = s.velocity;
    h.wreck_time_s = s.wreck_time_s;
    h.fuel_kg = s.fuel_kg;
    h.refuel_kg_s = s.refuel_kg_s;
    h.throttle = s.throttle;
    h.autoland = s.autoland;
    h.faction = s.faction;
    // A state byte past the known states would leave the hopper in no state the step handles.
    h.state = s.state <= static_cast<uint8_t>(HopperState::Crashed) ? static_cast<HopperState>(s.state)
                                                                     : HopperState::Parked;
    h.roll = 0.0;
    h.rcs = 0.0f;
    h.legs = h.state == HopperState::AutoFlight ? 0.0f : 1.0f;
    h.nose = h.normal;
    if (h.state == HopperState::Crashed) {
        const DVec3 t = tangent_or(h.heading, h.normal, h.normal);
        h.nose = normalized_or(WRECK_TIP_ALONG * t + WRECK_TIP_UP * h.normal, h.normal);
    }
    return h;
}

// An id no building holds, for a duplicate when the ids have reached the top of the range.
uint32_t unused_colony_id(const std::vector<Building>& buildings) {
    std::set<uint32_t> used;
    for (const Building& b : buildings) used.insert(b.colony_id);
    uint32_t id = 1;
    while (used.count(id) != 0) id++;
    return id;
}

}  // namespace

void Simulation::restore_from_save(const SaveState& save) {
    auto& lg = log::target("vesk::simulation");

    // Build sites the world already has come before the saved ones in each side's site list.
    std::array<size_t, 2> sites_before{0, 0};
    for (const Building& b : buildings) {
        if (b.state.is_construction()) sites_before[side_index(b.faction)]++;
    }

    // 1. The world's own units die; they stay as dead entries before the restored ones.
    for (size_t u = 0; u < units.size(); u++) {
        units.state[u] = UNIT_DEAD;
        units.health[u] = 0.0f;
        units.aboard[u] = 0;
        units.tow_hopper[u] = -1;
    }

    // 2. Units, idle where they were saved.
    std::vector<size_t> restored;
    restored.reserve(save.units.size());
    units.reserve(units.size() + save.units.size());
    for (const SavedUnit& s : save.units) {
        const DVec3 p = normalized_or(s.normal, POLE);
        spawn_unit(p, p, s.faction, 0.0);
        const size_t u = units.size() - 1;
        units.heading[u] = normalized_or(s.heading, units.heading[u]);
        units.health[u] = s.health;
        units.anim_phase[u] = s.anim_phase;
        units.home_colony[u] = s.home_colony;
        units.load[u] = s.load;
        units.load_kind[u] = s.load_kind;
        units.workshop_shift[u] = s.workshop_shift;
        units.job_kind[u] = s.job_kind;
        units.job_target[u] = s.job_target;
        units.gather_deposit[u] = s.gather_deposit;
        units.build_site[u] = s.build_site;
        units.load_full[u] = s.load_full;
        units.fuel_slot[u] = s.fuel_slot;
        units.isru_from[u] = s.isru_from;
        units.isru_to[u] = s.isru_to;
        units.isru_substance[u] = s.isru_substance;
        units.state[u] = UNIT_IDLE;
        units.has_move[u] = 0;
        units.move_target[u] = p;
        restored.push_back(u);
    }

    // 3. Buildings, in their saved order after any the world already has.
    buildings.reserve(buildings.size() + save.buildings.size());
    for (const SavedBuilding& s : save.buildings) {
        buildings.push_back(restored_building(s));
        building_damage.push_back(0.0f);
    }
    // Building references past the list are cleared before anything reads them.
    for (const size_t u : restored) {
        units.isru_from[u] = simulation::index_within(units.isru_from[u], buildings.size(), simulation::ISRU_FROM_STORES);
        units.isru_to[u] = simulation::index_within(units.isru_to[u], buildings.size());
        if (simulation::job_targets_building(units.job_kind[u])) {
            units.job_target[u] = simulation::checked_job_target(units.job_kind[u], units.job_target[u],
                                                                 factions[side_index(units.faction[u])], buildings.size());
        }
    }

    // 4. Colony ids: older saves could give several main bases one id.
    next_colony_id = 0;
    for (const Building& b : buildings) next_colony_id = std::max(next_colony_id, b.colony_id);
    std::set<uint32_t> seen;
    uint32_t renumbered = 0;
    for (Building& b : buildings) {
        if (b.kind != BuildingKind::MainBase || b.colony_id == 0) continue;
        if (seen.insert(b.colony_id).second) continue;
        if (next_colony_id < std::numeric_limits<uint32_t>::max()) {
            next_colony_id += 1;
            b.colony_id = next_colony_id;
        } else {
            b.colony_id = unused_colony_id(buildings);
        }
        seen.insert(b.colony_id);
        renumbered++;
    }
    if (renumbered > 0) {
        lg.info("ЗАГРУЗКА: {} штабов имели ДУБЛИРУЮЩИЕСЯ id колоний (баг прежних сейвов) — розданы свежие id, "
                "жители переприписаны по близости",
                renumbered);
    }

    // 5. Home colonies: the nearest main base of the unit's side within reach.
    struct BaseRecord {
        uint32_t colony_id;
        uint8_t faction;
        DVec3 centre;
    };
    std::vector<BaseRecord> bases;
    for (const Building& b : buildings) {
        if (b.kind == BuildingKind::MainBase && b.colony_id != 0) bases.push_back({b.colony_id, b.faction, b.normal});
    }
    for (size_t u = 0; u < units.size(); u++) {
        if (!units.live(u)) continue;
        const BaseRecord* best = nullptr;
        double best_m = 0.0;
        for (const BaseRecord& r : bases) {
            if (r.faction != units.faction[u]) continue;
            const double d = ground_distance_m(units.normal[u], r.centre);
            if (best == nullptr || d < best_m) {
                best = &r;
                best_m = d;
            }
        }
        if (best != nullptr && best_m <= HOME_COLONY_REACH_M) units.home_colony[u] = best->colony_id;
    }

    // 6. Colony tables, workshop lists, ports and obstacles from the buildings.
    refresh_derived();

    // 7. Both sides' persistent economy values.
    for (size_t s = 0; s < 2; s++) {
        const SavedFaction& sf = save.factions[s];
        FactionState& f = factions[s];
        f.resources.metal = sf.metal;
        f.resources.regolith = sf.regolith;
        f.resources.water = sf.water;
        f.factory_metal = sf.factory_metal;
        f.factory_queue = sf.factory_queue;
        f.factory_progress = sf.factory_progress;
        f.spawn_count = sf.spawn_count;
        for (size_t i = 0; i < sf.workshop_stocks.size(); i++) {
            if (i < f.workshop_regolith.size()) f.workshop_regolith[i] = sf.workshop_stocks[i].first;
            if (i < f.workshop_metal.size()) f.workshop_metal[i] = sf.workshop_stocks[i].second;
        }
        f.regolith_supply = sf.regolith_supply;
        if (sf.order_gate != DVec3(0.0, 0.0, 0.0)) {
            f.order_gate = normalized_or(sf.order_gate, f.order_gate);
            f.order_rally = normalized_or(sf.order_rally, f.order_rally);
            f.order_spread = sf.order_spread;
        }
    }

    // 8. Hoppers, passengers as restored unit indices.
    if (save.hoppers) {
        hoppers.clear();
        hoppers.reserve(save.hoppers->size());
        for (const SavedHopper& s : *save.hoppers) hoppers.push_back(restored_hopper(s, restored));
    }

    // 9. Riders and tow crews.
    if (save.aboard) {
        const size_t n = std::min(save.aboard->size(), restored.size());
        for (size_t k = 0; k < n; k++) units.aboard[restored[k]] = (*save.aboard)[k];
    }
    if (save.tow_hopper) {
        const size_t n = std::min(save.tow_hopper->size(), restored.size());
        for (size_t k = 0; k < n; k++) {
            const int32_t h = (*save.tow_hopper)[k];
            units.tow_hopper[restored[k]] = h >= 0 && static_cast<size_t>(h) < hoppers.size() ? h : -1;
        }
    }

    // 10-11. Regrowth records and the tick.
    depleted_cells.clear();
    for (const MinedCell& m : save.depleted_cells) depleted_cells[m.cell] = DepletedCell{m.amount, m.tick};
    tick = save.tick;

    // 12. The new world's deposits brought up to their regrowth state.
    for (Deposit& d : deposits) {
        const auto it = depleted_cells.find(d.cell);
        if (it != depleted_cells.end()) d.amount = simulation::regrown_amount(it->second, tick, d.max);
    }
    if (deposits_version < std::numeric_limits<uint64_t>::max()) deposits_version += 1;

    // 13. War.
    war = save.war;

    // 14. The built-in commanders from their saved parts, with fresh timers and look cameras.
    const bool verbose = env::flag("VESK_AIDBG");
    for (const size_t side : {size_t{1}, size_t{0}}) {
        const auto& part = save.ai_commanders[side];
        if (!part) continue;
        ai_commanders[side] = AiCommander::from_saved(*part, tick, verbose);
        AiLookCamera& cam = ai_cameras[side];
        cam.settled_since_tick = 0;
        const DVec3 home = normalized_or(part->home_points[2], cam.target);
        cam.focus = home;
        cam.target = home;
        cam.altitude_m = AI_CAMERA_ALTITUDE_M;
        cam.target_altitude_m = AI_CAMERA_ALTITUDE_M;
        if (side == 1) second_side_active = 1;
    }

    // 15. Derived state again, now with both sides' final set-up.
    refresh_derived();

    // Every other list reference of the restored units checked against the rebuilt lists.
    // The refreshes above remap build sites by the world's previous site list, which never
    // held the saved sites, so builders would lose their site: the saved index is put back,
    // behind the sites the world already had.
    for (size_t k = 0; k < restored.size(); k++) {
        const size_t u = restored[k];
        const size_t side = side_index(units.faction[u]);
        const FactionState& f = factions[side];
        const int32_t site = save.units[k].build_site;
        const size_t at = sites_before[side] + static_cast<size_t>(site);
        units.build_site[u] = site >= 0 && at < f.build_sites.size() ? static_cast<int32_t>(at) : -1;
        units.job_target[u] =
            simulation::checked_job_target(units.job_kind[u], units.job_target[u], f, buildings.size());
        units.workshop_shift[u] = simulation::index_within(units.workshop_shift[u], f.workshops.size());
        units.fuel_slot[u] = simulation::index_within(units.fuel_slot[u], f.fuel_plants.size());
        units.gather_deposit[u] = simulation::index_within(units.gather_deposit[u], deposits.size());
    }

    // 16. Summary.
    lg.info("ЗАГРУЗКА: тик {} · юнитов {} · зданий {} · хопперов {} · война {}", tick, save.units.size(),
            save.buildings.size(), hoppers.size(), war != 0 ? "true" : "false");
}

}  // namespace vesk
