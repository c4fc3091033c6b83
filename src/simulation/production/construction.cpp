// Builder assignment and construction progress, the two construction phases of the step.

#include "simulation/production/construction.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "core/numeric.h"
#include "simulation/orders/apply_arms.h"
#include "simulation/movement/locomotion.h"
#include "simulation/simulation.h"
#include "simulation/status.h"

namespace vesk {
namespace simulation {
namespace {

// Indices of side f's buildings under construction, in building order: entry s pairs with
// the side's build site s.
std::vector<size_t> construction_buildings(const Simulation& sim, size_t f) {
    std::vector<size_t> out;
    for (size_t i = 0; i < sim.buildings.size(); i++) {
        const Building& b = sim.buildings[i];
        // Ascending building order is the pairing itself; advance_construction counts sites the
        // same way, so the two orders must stay alike.
        if (side_index(b.faction) == f && b.state.is_construction()) out.push_back(i);
    }
    return out;
}

// May unit u be drafted at all, before the free/working split?
bool draftable(const Simulation& sim, size_t u, size_t f, const DVec3& site, uint32_t home) {
    const UnitColumns& units = sim.units;
    if (units.faction[u] != f || !units.live(u)) return false;
    // A unit that already has a site is refused, so one builder never serves two sites.
    if (units.build_site[u] >= 0 || units.attack_unit[u] >= 0 || units.attack_building[u] >= 0) return false;
    if (units.busy_until[u] > sim.tick) return false;
    // A rider stands in the world while it waits in its hopper; it is not available.
    if (units.aboard[u] != 0) return false;
    // The colony rule applies only beyond 60 m and when the site has a home colony. A unit of
    // colony 2 is refused for a site of colony 1 at 80 m but accepted at 50 m; a unit without a
    // colony is accepted at both.
    if (home != 0 && ground_distance_m(units.normal[u], site) > HOME_COLONY_FREE_M) {
        const uint32_t own = units.home_colony[u];
        if (own != 0 && own != home) return false;
    }
    return true;
}

bool is_free(const UnitColumns& units, size_t u) {
    return units.gather_deposit[u] < 0 && units.workshop_shift[u] < 0 && units.has_move[u] == 0 &&
           units.tow_hopper[u] < 0;
}

// Not the opposite of is_free: a unit that is only walking or towing matches neither test and is
// left alone by both passes.
bool is_working(const UnitColumns& units, size_t u) {
    return units.gather_deposit[u] >= 0 || units.workshop_shift[u] >= 0;
}

// The nearest draftable unit (free ones first, then working ones), or none.
std::optional<size_t> choose_builder(const Simulation& sim, size_t f, const DVec3& site) {
    const uint32_t home = nearest_home_colony(sim.buildings, static_cast<uint8_t>(f), site).value_or(0);
    // A free unit wins over a working one at any distance; workers are considered only when no
    // free unit qualifies.
    for (const bool free_pass : {true, false}) {
        std::optional<size_t> best;
        double best_chord = 0.0;
        for (size_t u = 0; u < sim.units.size(); u++) {
            if (!draftable(sim, u, f, site, home)) continue;
            if (free_pass ? !is_free(sim.units, u) : !is_working(sim.units, u)) continue;
            // Straight chord length grows with ground distance, so it ranks units the same way. On
            // a tie the lower index stays.
            const double c = glm::length(sim.units.normal[u] - site);
            if (!best || c < best_chord) {
                best = u;
                best_chord = c;
            }
        }
        if (best) return best;
    }
    return std::nullopt;
}

std::optional<size_t> current_builder(const UnitColumns& units, size_t f, size_t s) {
    for (size_t u = 0; u < units.size(); u++) {
        if (units.faction[u] == f && units.build_site[u] == static_cast<int32_t>(s) && units.live(u)) return u;
    }
    return std::nullopt;
}

// Runs for each site on every tick. It keeps the present builder or drafts one, sends it towards
// the site, and once it is in reach marks the site ready and moves it to a stand point.
void assign_site(Simulation& sim, size_t f, size_t s, const std::vector<size_t>& paired) {
    UnitColumns& units = sim.units;
    const DVec3 site = sim.factions[f].build_sites[s];

    double phase = 0.0;
    double radius_m = BARE_SITE_RADIUS_M;
    if (s < paired.size()) {
        const Building& b = sim.buildings[paired[s]];
        // The stand point changes with each sixth of the build: progress 0.55 gives step 3 and a
        // phase of about 7.2 rad. The cap at 5 covers progress that has reached 1.
        const int32_t sixth = std::min(sat_cast<int32_t>(b.state.progress * 6.0f), 5);
        phase = static_cast<double>(sixth) * STAND_PHASE_STEP;
        radius_m = spec(b.kind).radius_m;
    }
    // Metres over R give a length on the unit sphere, to be compared with a chord; at this size
    // chord and arc are practically equal.
    const double reach = (radius_m + BUILDER_REACH_M) / R;

    std::optional<size_t> builder = current_builder(units, f, s);
    if (!builder) {
        builder = choose_builder(sim, f, site);
        // The ready flag stays 0, so an attended site makes no progress until a later tick finds a
        // builder.
        if (!builder) return;
        const size_t u = *builder;
        // The old task is cleared before build_site is written, so the new assignment has the last
        // word.
        sim.clear_unit_task(u);
        units.has_move[u] = 0;
        units.build_site[u] = static_cast<int32_t>(s);
        units.group[u] = 0;
        log::target("vesk::simulation").info("Тессарина #{} (сторона {}) назначена строителем стройки #{}", u, f, s);
    }
    const size_t u = *builder;

    if (chord_sq(units.normal[u], site) > reach * reach) {
        units.ustatus[u] = status::TO_SITE;
        units.move_target[u] = site;
        units.has_move[u] = 1;
        units.attack_unit[u] = -1;
        return;
    }

    // Set on entering reach, not on arrival at the stand point. Stand points lie 2.4 m outside the
    // radius and reach is 4.5 m, so walking between them does not interrupt the work.
    sim.factions[f].build_site_ready[s] = 1;
    // Site number and side turn the angle, so builders of neighbouring sites face different
    // bearings.
    const double angle = static_cast<double>(s) * 1.7 + static_cast<double>(f) * 0.9 + phase;
    const TangentBasis basis = tangent_basis(site);
    const DVec3 stand =
        normalize(site + (std::cos(angle) * basis.east + std::sin(angle) * basis.north) * ((radius_m + STAND_RING_M) / R));
    if (chord_sq(units.normal[u], stand) <= STAND_ARRIVED_CHORD_SQ) {
        units.has_move[u] = 0;
        // The unit's own position becomes its target, leaving no old destination behind.
        units.move_target[u] = units.normal[u];
        units.ustatus[u] = status::BUILDING;
    } else {
        units.move_target[u] = stand;
        units.has_move[u] = 1;
        units.ustatus[u] = status::TO_SITE;
    }
}

// A main base finished in this step, remembered until the building loop is over and its colony can
// be founded.
struct NewColony {
    size_t building = 0;
    uint8_t faction = 0;
    DVec3 position{0.0, 1.0, 0.0};
};

}  // namespace
}  // namespace simulation

// Dead builders give up their sites first, then every site is served in list order. The ready
// flags are rebuilt from zero here and read by advance_construction, so this phase has to run
// before it.
void Simulation::assign_builders() {
    for (size_t u = 0; u < units.size(); u++) {
        if (units.build_site[u] >= 0 && !units.live(u)) units.build_site[u] = -1;
    }
    for (size_t f = 0; f < 2; f++) {
        factions[f].build_site_ready.assign(factions[f].build_sites.size(), 0);
        const std::vector<size_t> paired = simulation::construction_buildings(*this, f);
        for (size_t s = 0; s < factions[f].build_sites.size(); s++) simulation::assign_site(*this, f, s, paired);
    }
}

void Simulation::advance_construction(float dt) {
    const std::array<std::vector<uint8_t>, 2> ready = {factions[0].build_site_ready, factions[1].build_site_ready};
    const bool strict = second_side_active != 0 || match_mode != 0;

    std::array<size_t, 2> seen{};
    std::vector<DVec3> completed;
    std::vector<simulation::NewColony> colonies;
    for (size_t i = 0; i < buildings.size(); i++) {
        Building& b = buildings[i];
        if (!b.state.is_construction()) continue;
        const size_t f = side_index(b.faction);
        // Counted before any skip, so an unattended site still uses up its number. Otherwise later
        // buildings would read the flag of another site.
        const size_t k = seen[f]++;
        // An unmanaged side 1 (the wave enemy) builds without builder units.
        const bool unmanaged = !strict && f == 1;
        const bool attended = k < ready[f].size() && ready[f][k] == 1;
        if (!unmanaged && !attended) continue;

        // The floor of 0.1 s prevents division by zero. A 30 s building gains about 0.0033 in a
        // 0.1 s step.
        const float progress = b.state.progress + dt / std::max(spec(b.kind).build_time_s, 0.1f);
        if (progress < 1.0f) {
            b.state = BuildingState::construction(progress);
            continue;
        }
        b.state = BuildingState::operational();
        completed.push_back(b.normal);
        log::target("vesk::simulation").info("СТРОЙКА: здание стороны {} достроено (Operational, тик {})", b.faction,
                                             tick);
        // A base that already carries a colony id keeps it and founds nothing.
        if (b.kind == BuildingKind::MainBase && b.colony_id == 0) colonies.push_back({i, b.faction, b.normal});
    }

    for (const simulation::NewColony& c : colonies) {
        // Raised before use, so a counter starting at 0 gives id 1, and 0 remains the mark for no
        // colony.
        next_colony_id = sat_add(next_colony_id, uint32_t{1});
        const uint32_t id = next_colony_id;
        buildings[c.building].colony_id = id;
        for (size_t u = 0; u < units.size(); u++) {
            if (units.faction[u] != c.faction || !units.live(u)) continue;
            if (ground_distance_m(units.normal[u], c.position) <= simulation::COLONY_FOUNDING_M) {
                // An earlier home is overwritten, so with two bases finished in one step a unit
                // near both ends up in the later one.
                units.home_colony[u] = id;
            }
        }
    }

    // Called once for all finished buildings, after the colony ids are in place.
    if (!completed.empty()) refresh_derived(std::span<const DVec3>(completed));
}

}  // namespace vesk
