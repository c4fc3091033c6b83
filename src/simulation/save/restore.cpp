// Simulation::restore_from_save: a decoded save put into a freshly created world. The save is
// outside input (files and links are anyone's), so every value that indexes a list is checked
// against that list here, and vectors that cannot be normalised keep a usable value.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string_view>
#include <vector>

#include "core/env.h"
#include "core/log.h"
#include "geo/sphere.h"
#include "simulation/production/deposit_list.h"
#include "simulation/save/restore_records.h"
#include "simulation/save/restore_refs.h"
#include "simulation/simulation.h"

namespace vesk {

namespace {

using simulation::normalized_or;

constexpr double HOME_COLONY_REACH_M = 400.0;
constexpr double AI_CAMERA_ALTITUDE_M = 14000.0;
const DVec3 POLE{0.0, 1.0, 0.0};

// Build sites the world already has come before the saved ones in each side's site list.
std::array<size_t, 2> build_sites_before(const std::vector<Building>& buildings) {
    std::array<size_t, 2> before{0, 0};
    for (const Building& b : buildings) {
        if (b.state.is_construction()) before[side_index(b.faction)]++;
    }
    return before;
}

// The world's own units die; they stay as dead entries before the restored ones.
void kill_world_units(UnitColumns& units) {
    for (size_t u = 0; u < units.size(); u++) {
        units.state[u] = UNIT_DEAD;
        units.health[u] = 0.0f;
        units.aboard[u] = 0;
        units.tow_hopper[u] = -1;
    }
}

// Units, idle where they were saved; the world index of each saved unit.
std::vector<size_t> restore_units(Simulation& sim, const std::vector<SavedUnit>& saved) {
    UnitColumns& units = sim.units;
    std::vector<size_t> restored;
    restored.reserve(saved.size());
    units.reserve(units.size() + saved.size());
    for (const SavedUnit& s : saved) {
        const DVec3 p = normalized_or(s.normal, POLE);
        sim.spawn_unit(p, p, s.faction, 0.0);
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
    return restored;
}

// Buildings in their saved order after any the world already has; the restored units'
// building references past the list are cleared before anything reads them.
void restore_buildings(Simulation& sim, const std::vector<SavedBuilding>& saved, const std::vector<size_t>& restored) {
    sim.buildings.reserve(sim.buildings.size() + saved.size());
    for (const SavedBuilding& s : saved) {
        sim.buildings.push_back(simulation::restored_building(s));
        sim.building_damage.push_back(0.0f);
    }
    UnitColumns& units = sim.units;
    const size_t count = sim.buildings.size();
    for (const size_t u : restored) {
        units.isru_from[u] = simulation::index_within(units.isru_from[u], count, simulation::ISRU_FROM_STORES);
        units.isru_to[u] = simulation::index_within(units.isru_to[u], count);
        if (simulation::job_targets_building(units.job_kind[u])) {
            units.job_target[u] = simulation::checked_job_target(units.job_kind[u], units.job_target[u],
                                                                 sim.factions[side_index(units.faction[u])], count);
        }
    }
}

// An id no building holds, for a duplicate when the ids have reached the top of the range.
uint32_t unused_colony_id(const std::vector<Building>& buildings) {
    std::set<uint32_t> used;
    for (const Building& b : buildings) used.insert(b.colony_id);
    uint32_t id = 1;
    while (used.count(id) != 0) id++;
    return id;
}

// Older saves could give several main bases one colony id: every later one gets a fresh id.
void renumber_duplicate_colonies(Simulation& sim) {
    sim.next_colony_id = 0;
    for (const Building& b : sim.buildings) sim.next_colony_id = std::max(sim.next_colony_id, b.colony_id);
    std::set<uint32_t> seen;
    uint32_t renumbered = 0;
    for (Building& b : sim.buildings) {
        if (b.kind != BuildingKind::MainBase || b.colony_id == 0) continue;
        if (seen.insert(b.colony_id).second) continue;
        if (sim.next_colony_id < std::numeric_limits<uint32_t>::max()) {
            sim.next_colony_id += 1;
            b.colony_id = sim.next_colony_id;
        } else {
            b.colony_id = unused_colony_id(sim.buildings);
        }
        seen.insert(b.colony_id);
        renumbered++;
    }
    if (renumbered > 0) {
        log::target("vesk::simulation")
            .info("ЗАГРУЗКА: {} штабов имели ДУБЛИРУЮЩИЕСЯ id колоний (баг прежних сейвов) — розданы свежие id, "
                  "жители переприписаны по близости",
                  renumbered);
    }
}

// Each live unit belongs to the nearest main base of its side within reach.
void assign_home_colonies(Simulation& sim) {
    struct BaseRecord {
        uint32_t colony_id;
        uint8_t faction;
        DVec3 centre;
    };
    std::vector<BaseRecord> bases;
    for (const Building& b : sim.buildings) {
        if (b.kind == BuildingKind::MainBase && b.colony_id != 0) bases.push_back({b.colony_id, b.faction, b.normal});
    }
    UnitColumns& units = sim.units;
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
}

// Both sides' persistent economy values.
void restore_factions(Simulation& sim, const std::array<SavedFaction, 2>& saved) {
    for (size_t s = 0; s < 2; s++) {
        const SavedFaction& sf = saved[s];
        FactionState& f = sim.factions[s];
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
}

// Hoppers with their passengers as restored unit indices, then riders and tow crews; each
// only when the save holds its list.
void restore_hoppers_and_crews(Simulation& sim, const SaveState& save, const std::vector<size_t>& restored) {
    if (save.hoppers) {
        sim.hoppers.clear();
        sim.hoppers.reserve(save.hoppers->size());
        for (const SavedHopper& s : *save.hoppers) {
            sim.hoppers.push_back(simulation::restored_hopper(s, sim.hoppers.size(), restored));
        }
    }
    UnitColumns& units = sim.units;
    if (save.aboard) {
        const size_t n = std::min(save.aboard->size(), restored.size());
        for (size_t k = 0; k < n; k++) units.aboard[restored[k]] = (*save.aboard)[k];
    }
    if (save.tow_hopper) {
        const size_t n = std::min(save.tow_hopper->size(), restored.size());
        for (size_t k = 0; k < n; k++) {
            const int32_t h = (*save.tow_hopper)[k];
            units.tow_hopper[restored[k]] = h >= 0 && static_cast<size_t>(h) < sim.hoppers.size() ? h : -1;
        }
    }
}

// The regrowth records, and the new world's deposits brought up to their regrowth state at
// the saved tick.
void restore_regrowth(Simulation& sim, const std::vector<MinedCell>& cells) {
    sim.depleted_cells.clear();
    for (const MinedCell& m : cells) sim.depleted_cells[m.cell] = DepletedCell{m.amount, m.tick};
    for (Deposit& d : sim.deposits) {
        const auto it = sim.depleted_cells.find(d.cell);
        if (it != sim.depleted_cells.end()) d.amount = simulation::regrown_amount(it->second, sim.tick, d.max);
    }
    if (sim.deposits_version < std::numeric_limits<uint64_t>::max()) sim.deposits_version += 1;
}

// A commander's saved points with each one that cannot be normalised (zero, denormal, huge,
// not a number) replaced by the side's home, the point a new world gives its commander:
// normalising it would give not-a-number, and no later save of the world could be written.
SavedAiCommander with_usable_points(const SavedAiCommander& part, size_t side, const DVec3& home) {
    SavedAiCommander out = part;
    auto repair = [&](DVec3& p, std::string_view what) {
        if (try_normalize(p)) return;
        log::target("vesk::simulation")
            .warn("ЗАГРУЗКА: ИИ-{}: точка {} не нормируется — взята точка дома стороны", side, what);
        p = home;
    };
    repair(out.home_points[0], "дома");
    repair(out.home_points[1], "отсчёта");
    repair(out.home_points[2], "опоры");
    for (SavedAiColony& c : out.colonies) {
        repair(c.points[0], "колонии");
        repair(c.points[1], "залежи колонии");
    }
    return out;
}

// The built-in commanders from their saved parts, with fresh timers and look cameras.
void restore_commanders(Simulation& sim, const std::array<std::optional<SavedAiCommander>, 2>& saved) {
    const bool verbose = env::flag("VESK_AIDBG");
    for (const size_t side : {size_t{1}, size_t{0}}) {
        if (!saved[side]) continue;
        const std::optional<SavedAiCommander> part = with_usable_points(*saved[side], side, sim.home_sites[side]);
        sim.ai_commanders[side] = AiCommander::from_saved(*part, sim.tick, verbose);
        AiLookCamera& cam = sim.ai_cameras[side];
        cam.settled_since_tick = 0;
        const DVec3 home = normalized_or(part->home_points[2], cam.target);
        cam.focus = home;
        cam.target = home;
        cam.altitude_m = AI_CAMERA_ALTITUDE_M;
        cam.target_altitude_m = AI_CAMERA_ALTITUDE_M;
        if (side == 1) sim.second_side_active = 1;
    }
}

// Every other list reference of the restored units checked against the rebuilt lists. The
// refreshes remap build sites by the world's previous site list, which never held the saved
// sites, so builders would lose their site: the saved index is put back, behind the sites the
// world already had.
void check_unit_references(Simulation& sim, const std::vector<SavedUnit>& saved, const std::vector<size_t>& restored,
                           const std::array<size_t, 2>& sites_before) {
    UnitColumns& units = sim.units;
    for (size_t k = 0; k < restored.size(); k++) {
        const size_t u = restored[k];
        const size_t side = side_index(units.faction[u]);
        const FactionState& f = sim.factions[side];
        const int32_t site = saved[k].build_site;
        const size_t at = sites_before[side] + static_cast<size_t>(site);
        units.build_site[u] = site >= 0 && at < f.build_sites.size() ? static_cast<int32_t>(at) : -1;
        units.job_target[u] =
            simulation::checked_job_target(units.job_kind[u], units.job_target[u], f, sim.buildings.size());
        units.workshop_shift[u] = simulation::index_within(units.workshop_shift[u], f.workshops.size());
        units.fuel_slot[u] = simulation::index_within(units.fuel_slot[u], f.fuel_plants.size());
        units.gather_deposit[u] = simulation::index_within(units.gather_deposit[u], sim.deposits.size());
    }
}

}  // namespace

void Simulation::restore_from_save(const SaveState& save) {
    const std::array<size_t, 2> sites_before = build_sites_before(buildings);
    kill_world_units(units);
    const std::vector<size_t> restored = restore_units(*this, save.units);
    restore_buildings(*this, save.buildings, restored);
    renumber_duplicate_colonies(*this);
    assign_home_colonies(*this);
    refresh_derived();
    restore_factions(*this, save.factions);
    restore_hoppers_and_crews(*this, save, restored);
    tick = save.tick;
    restore_regrowth(*this, save.depleted_cells);
    war = save.war;
    restore_commanders(*this, save.ai_commanders);
    // Derived state again, now with both sides' final set-up.
    refresh_derived();
    check_unit_references(*this, save.units, restored, sites_before);
    log::target("vesk::simulation")
        .info("ЗАГРУЗКА: тик {} · юнитов {} · зданий {} · хопперов {} · война {}", tick, save.units.size(),
              save.buildings.size(), hoppers.size(), war != 0 ? "true" : "false");
}

}  // namespace vesk
