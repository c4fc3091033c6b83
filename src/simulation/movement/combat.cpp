/*
 * Chooses targets, carries out attack orders and turns the damage of a tick into deaths and
 * removed buildings. The firing and chasing functions return true when they acted for the unit, so
 * a caller can try one after another. Shots fired here do not lower health: they add to
 * damage_taken or building_damage, and apply_damage settles both afterwards, so units processed
 * earlier in a tick gain no advantage. Target searches go through the cluster grids, which have to
 * be filled beforehand.
 */
#include "simulation/movement/combat.h"

#include <algorithm>
#include <vector>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "geo/sphere.h"
#include "simulation/logistics/building_removal.h"
#include "simulation/movement/locomotion.h"
#include "simulation/simulation.h"

namespace vesk::simulation {

namespace {

constexpr double COS_AVATAR_CONE = 0.984807753012208;  // cos 10°

// Riders sit inside their hopper: they neither shoot nor can be shot.
bool aboard(const Simulation& sim, size_t u) { return sim.units.aboard[u] != 0; }

// The sign and range of t are tested before it is used as an index, so -1 and stale targets simply
// give false.
bool hostile_live_unit(const Simulation& sim, size_t u, int64_t t) {
    const UnitColumns& c = sim.units;
    return t >= 0 && static_cast<uint64_t>(t) < c.size() && c.live(static_cast<size_t>(t)) &&
           !aboard(sim, static_cast<size_t>(t)) && c.faction[static_cast<size_t>(t)] != c.faction[u];
}

}  // namespace

// Nearest enemy of u with its squared chord. k is the window radius in cells, and cap limits the
// enemies examined in each grid, not in total.
std::optional<std::pair<uint32_t, double>> grid_nearest_enemy(const Simulation& sim, size_t u, uint32_t k,
                                                              uint32_t cap) {
    const UnitColumns& c = sim.units;
    const DVec3 p = c.normal[u];
    std::optional<std::pair<uint32_t, double>> best;
    bool contained = false;
    // Grids can overlap, so every grid containing the point is searched and the closest find is
    // kept.
    for (const ClusterGrid& g : sim.cluster_grids) {
        const auto rc = g.locate(p);
        if (!rc) continue;
        contained = true;
        const auto found =
            g.nearest_enemy_at(*rc, static_cast<uint32_t>(u), c.normal, c.faction, c.state, UNIT_DEAD, k, cap);
        if (found && (!best || found->second < best->second)) best = found;
    }
    // Lying in a grid settles the matter even when no enemy was found; the full scan is for units
    // outside all grids.
    if (contained) return best;
    size_t live = 0;
    // Counting stops at the limit, so a large army does not cost a full pass here.
    for (size_t i = 0; i < c.size() && live < GRIDLESS_SCAN_LIMIT; i++) live += c.live(i) ? 1 : 0;
    if (live >= GRIDLESS_SCAN_LIMIT) {
        // The warning is limited to every 150th tick, since this path could otherwise write on
        // each call.
        if (sim.tick % 150 == 0) {
            log::target("vesk::simulation")
                .warn("grid_nearest_enemy: точка вне всех {} кластерных сеток, живых ≥{} (тик {})",
                      sim.cluster_grids.size(), GRIDLESS_SCAN_LIMIT, sim.tick);
        }
        return std::nullopt;
    }
    // A small population is scanned directly. This search has no window, so it can return an enemy
    // at any distance.
    for (size_t i = 0; i < c.size(); i++) {
        if (!c.live(i) || aboard(sim, i) || c.faction[i] == c.faction[u]) continue;
        const double d = chord_sq(p, c.normal[i]);
        if (!best || d < best->second) best = std::pair{static_cast<uint32_t>(i), d};
    }
    return best;
}

// Fires at the nearest enemy within weapon range and within 10° either side of the heading.
bool avatar_fire(Simulation& sim, size_t u) {
    UnitColumns& c = sim.units;
    const bool wanted = c.avatar_fire[u] != 0;
    // The request is cleared before the checks, so one made during the cooldown is dropped rather
    // than fired later.
    c.avatar_fire[u] = 0;
    if (!wanted || c.weapon_cooldown[u] > 0.0f || aboard(sim, u)) return false;
    const DVec3 p = c.normal[u];
    const DVec3 east = tangent_basis(p).east;
    std::optional<std::pair<size_t, double>> best;
    for (size_t t = 0; t < c.size(); t++) {
        if (t == u || !c.live(t) || aboard(sim, t) || c.faction[t] == c.faction[u]) continue;
        const double d = chord_sq(p, c.normal[t]);
        // Practically coinciding units are skipped because they give no usable direction.
        if (d > sim.weapon_range_sq || d < 1e-18) continue;
        // Removing the part along p leaves the direction in the tangent plane, which can be
        // compared with the heading.
        const DVec3 along = c.normal[t] - p * glm::dot(c.normal[t], p);
        const double len = glm::length(along);
        const DVec3 dir = len < 1e-12 ? east : along / len;
        if (glm::dot(dir, c.heading[u]) < COS_AVATAR_CONE) continue;
        if (!best || d < best->second) best = std::pair{t, d};
    }
    if (!best) return false;
    c.damage_taken[best->first] += sim.shot_damage;
    c.weapon_cooldown[u] = sim.shot_cooldown_s;
    c.shot_target[u] = static_cast<int32_t>(best->first);
    return true;
}

// Returns false without an order or once the target is no longer valid. In the second case the
// order is erased, so the unit is free for other behaviour.
bool attack_unit_order(Simulation& sim, size_t u, double step, double turn) {
    UnitColumns& c = sim.units;
    const int32_t t = c.attack_unit[u];
    if (t < 0) return false;
    if (!hostile_live_unit(sim, u, t)) {
        c.attack_unit[u] = -1;
        return false;
    }
    sim.chase_unit(u, static_cast<size_t>(t), step, turn);
    return true;
}

bool attack_building_order(Simulation& sim, size_t u, double step, double turn) {
    UnitColumns& c = sim.units;
    const int32_t b = c.attack_building[u];
    if (b < 0) return false;
    // The index is checked first because the others read the building. The negated comparison also
    // rejects a NaN health.
    if (static_cast<size_t>(b) >= sim.buildings.size() || sim.buildings[b].faction == c.faction[u] ||
        !(sim.buildings[b].health > 0.0f)) {
        c.attack_building[u] = -1;
        return false;
    }
    const DVec3 p = c.normal[u];
    const DVec3 q = sim.buildings[b].normal;
    // Out of range the unit walks and does not shoot; in range it stands, turns and fires. The
    // shot waits for the cooldown but not for the turn to finish.
    if (chord_sq(p, q) > sim.weapon_range_sq) {
        c.state[u] = UNIT_MOVING;
        sim.move_unit_toward(u, q, step);
        return true;
    }
    c.state[u] = UNIT_FIGHTING;
    c.heading[u] = turn_heading_toward(p, c.heading[u], tangent_direction(p, q), turn);
    if (c.weapon_cooldown[u] <= 0.0f) {
        // The damage list is grown on demand to one entry per building, with zero for the new
        // ones.
        if (sim.building_damage.size() <= static_cast<size_t>(b)) sim.building_damage.resize(sim.buildings.size(), 0.0f);
        sim.building_damage[b] += sim.shot_damage;
        c.weapon_cooldown[u] = sim.shot_cooldown_s;
    }
    return true;
}

bool auto_fire(Simulation& sim, size_t u, double step, double turn) {
    if (sim.war == 0 || aboard(sim, u)) return false;
    const auto found = grid_nearest_enemy(sim, u, 2, 48);
    // An enemy found beyond weapon range is left alone, and shot_target keeps its earlier value.
    if (!found || found->second > sim.weapon_range_sq) return false;
    sim.units.shot_target[u] = static_cast<int32_t>(found->first);
    sim.chase_unit(u, found->first, step, turn);
    return true;
}

// Pursues enemies for a side in aggressive stance. There is no weapon range test, so the unit also
// goes after targets it cannot hit yet.
bool enemy_chase(Simulation& sim, size_t u, double step, double turn) {
    UnitColumns& c = sim.units;
    const size_t side = c.faction[u] == 0 ? 0 : 1;
    if (sim.war == 0 || sim.aggressive_stance[side] == 0 || aboard(sim, u)) {
        c.shot_target[u] = -1;
        return false;
    }
    // A target that is still valid is kept without a new search, even if another enemy has come
    // closer.
    const int32_t t = c.shot_target[u];
    if (hostile_live_unit(sim, u, t)) {
        sim.chase_unit(u, static_cast<size_t>(t), step, turn);
        return true;
    }
    // The window and the cap are larger than in auto_fire, which looks just for enemies already in
    // range.
    const auto found = grid_nearest_enemy(sim, u, 3, 96);
    if (!found) {
        c.shot_target[u] = -1;
        return false;
    }
    c.shot_target[u] = static_cast<int32_t>(found->first);
    sim.chase_unit(u, found->first, step, turn);
    return true;
}

// Settles the accumulated damage. Neither accumulator is reset here, so a second run on the same
// values would subtract them again.
void apply_damage(Simulation& sim) {
    UnitColumns& c = sim.units;
    for (size_t u = 0; u < c.size(); u++) {
        if (!(c.damage_taken[u] > 0.0f) || !c.live(u) || aboard(sim, u)) continue;
        c.health[u] -= c.damage_taken[u];
        if (c.health[u] <= 0.0f) {
            c.health[u] = 0.0f;
            c.state[u] = UNIT_DEAD;
            c.selected[u] = 0;
        }
    }
    std::vector<size_t> destroyed;
    // The damage list may be shorter than the buildings, as it grows on the first hit.
    const size_t n = std::min(sim.buildings.size(), sim.building_damage.size());
    for (size_t b = 0; b < n; b++) {
        if (!(sim.building_damage[b] > 0.0f)) continue;
        sim.buildings[b].health -= sim.building_damage[b];
        if (sim.buildings[b].health <= 0.0f) destroyed.push_back(b);
    }
    // Going from the highest index down keeps the remaining indices valid while buildings are
    // removed.
    for (auto it = destroyed.rbegin(); it != destroyed.rend(); ++it) {
        // A copy is taken because the log line needs the kind and faction after the removal.
        const Building gone = sim.buildings[*it];
        remove_building(sim, *it);
        log::target("vesk::simulation")
            .info("БОЙ: уничтожено здание {} стороны {} (тик {})", debug_name(gone.kind), gone.faction, sim.tick);
    }
    // Derived data is refreshed once after all removals, not once for each building.
    if (!destroyed.empty()) sim.refresh_derived();
}

}  // namespace vesk::simulation
