// Simulation::save_state: the copy of the world a savegame holds.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "simulation/save/restore_refs.h"
#include "simulation/simulation.h"

namespace vesk {

namespace {

SavedUnit saved_unit(const UnitColumns& u, size_t i) {
    SavedUnit s;
    s.normal = u.normal[i];
    s.heading = u.heading[i];
    s.health = u.health[i];
    s.anim_phase = u.anim_phase[i];
    s.home_colony = u.home_colony[i];
    s.load = u.load[i];
    s.workshop_shift = u.workshop_shift[i];
    s.job_target = u.job_target[i];
    s.gather_deposit = u.gather_deposit[i];
    s.build_site = u.build_site[i];
    s.fuel_slot = u.fuel_slot[i];
    s.isru_from = u.isru_from[i];
    s.isru_to = u.isru_to[i];
    s.faction = u.faction[i];
    s.load_kind = u.load_kind[i];
    s.job_kind = u.job_kind[i];
    s.isru_substance = u.isru_substance[i];
    s.load_full = u.load_full[i];
    return s;
}

SavedBuilding saved_building(const Building& b) {
    SavedBuilding s;
    s.rally = b.rally;
    s.normal = b.normal;
    s.heading = b.heading;
    // A site is never saved as finished, so it cannot come back without being built.
    s.progress = b.state.is_operational() ? 1.0f : std::min(b.state.progress, 0.999f);
    s.health = b.health;
    s.carriers = b.carriers;
    s.store = b.store;
    s.store2 = b.store2;
    s.feed_a = b.feed_a;
    s.feed_b = b.feed_b;
    s.colony_id = b.colony_id;
    s.queue = b.queue;
    s.enabled = b.enabled;
    s.kind = static_cast<uint8_t>(b.kind);
    s.faction = b.faction;
    return s;
}

SavedFaction saved_faction(const FactionState& f) {
    SavedFaction s;
    const size_t pairs = std::min(f.workshop_regolith.size(), f.workshop_metal.size());
    s.workshop_stocks.reserve(pairs);
    for (size_t i = 0; i < pairs; i++) s.workshop_stocks.emplace_back(f.workshop_regolith[i], f.workshop_metal[i]);
    s.order_gate = f.order_gate;
    s.order_rally = f.order_rally;
    s.metal = f.resources.metal;
    s.regolith = f.resources.regolith;
    s.water = f.resources.water;
    s.factory_metal = f.factory_metal;
    s.factory_queue = f.factory_queue;
    s.factory_progress = f.factory_progress;
    s.spawn_count = f.spawn_count;
    s.regolith_supply = f.regolith_supply;
    s.order_spread = f.order_spread;
    return s;
}

SavedHopper saved_hopper(const Hopper& h, const std::vector<int32_t>& renumber) {
    SavedHopper s;
    for (const uint32_t p : h.passengers) {
        if (p < renumber.size() && renumber[p] >= 0) s.passengers.push_back(static_cast<uint32_t>(renumber[p]));
    }
    s.normal = h.normal;
    s.alt_m = h.alt_m;
    s.flight_origin = h.flight_origin;
    s.flight_target = h.flight_target;
    s.flight_elapsed_s = h.flight_elapsed_s;
    s.flight_duration_s = h.flight_duration_s;
    s.heading = h.heading;
    s.pitch = h.pitch;
    s.velocity = h.velocity;
    s.wreck_time_s = h.wreck_time_s;
    s.fuel_kg = h.fuel_kg;
    s.refuel_kg_s = h.refuel_kg_s;
    s.throttle = h.throttle;
    s.autoland = h.autoland;
    s.faction = h.faction;
    s.state = static_cast<uint8_t>(h.state);
    return s;
}

}  // namespace

SaveState Simulation::save_state() const {
    SaveState out;

    // 1. Live units, densely renumbered in index order.
    std::vector<int32_t> renumber(units.size(), -1);
    std::vector<size_t> live;
    for (size_t i = 0; i < units.size(); i++) {
        if (!units.live(i)) continue;
        renumber[i] = static_cast<int32_t>(live.size());
        live.push_back(i);
    }

    // Buildings that still have health; the others are dropped and the rest close up.
    std::vector<int32_t> building_renumber(buildings.size(), -1);
    int32_t kept = 0;
    for (size_t b = 0; b < buildings.size(); b++) {
        if (buildings[b].health > 0.0f) building_renumber[b] = kept++;
    }

    // A builder's site is the n-th construction site of its side; dropped sites close up too.
    std::array<std::vector<int32_t>, 2> site_renumber;
    std::array<int32_t, 2> sites_kept{0, 0};
    for (const Building& b : buildings) {
        if (!b.state.is_construction()) continue;
        const size_t side = side_index(b.faction);
        site_renumber[side].push_back(b.health > 0.0f ? sites_kept[side]++ : -1);
    }

    // 2. Units, with their building references following the buildings that are kept.
    out.units.reserve(live.size());
    for (const size_t i : live) {
        SavedUnit s = saved_unit(units, i);
        simulation::renumber_building_refs(s, building_renumber);
        s.build_site = simulation::renumbered_building(s.build_site, site_renumber[side_index(s.faction)]);
        out.units.push_back(s);
    }

    // 3. Buildings.
    out.buildings.reserve(static_cast<size_t>(kept));
    for (const Building& b : buildings) {
        if (b.health > 0.0f) out.buildings.push_back(saved_building(b));
    }

    // 4. Both sides.
    for (size_t s = 0; s < 2; s++) out.factions[s] = saved_faction(factions[s]);

    // 5. Regrowth records, sorted by cell so that the bytes do not depend on hashing.
    out.depleted_cells.reserve(depleted_cells.size());
    for (const auto& [cell, entry] : depleted_cells) out.depleted_cells.push_back(MinedCell{cell, entry.amount, entry.tick});
    std::sort(out.depleted_cells.begin(), out.depleted_cells.end(),
              [](const MinedCell& a, const MinedCell& b) { return a.cell < b.cell; });

    // 6. Hoppers, passengers renumbered; dead or unknown passengers left out.
    std::vector<SavedHopper> saved_hoppers;
    saved_hoppers.reserve(hoppers.size());
    for (const Hopper& h : hoppers) saved_hoppers.push_back(saved_hopper(h, renumber));
    out.hoppers = std::move(saved_hoppers);

    // 7. Riders and tow crews of the saved units.
    std::vector<uint8_t> aboard;
    std::vector<int32_t> tow;
    aboard.reserve(live.size());
    tow.reserve(live.size());
    for (const size_t i : live) {
        aboard.push_back(units.aboard[i]);
        tow.push_back(units.tow_hopper[i]);
    }
    out.aboard = std::move(aboard);
    out.tow_hopper = std::move(tow);

    // 8. Time and war.
    out.tick = tick;
    out.war = war;

    // 9. The built-in commanders' persistent parts.
    for (const size_t side : {size_t{1}, size_t{0}}) {
        if (ai_commanders[side]) out.ai_commanders[side] = ai_commanders[side]->to_saved();
    }
    return out;
}

}  // namespace vesk
