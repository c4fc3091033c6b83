// Arms of the selection, move and attack commands, war and stance.

#include <algorithm>
#include <vector>

#include "core/log.h"
#include "simulation/orders/apply_arms.h"
#include "simulation/simulation.h"

namespace vesk {

// Turns selection, move, attack, war and stance commands into changes of the unit columns and
// match flags. The manual commands act on units whose selected flag is set, while the Match
// commands carry their own ids and faction byte and filter them through own_live_units. Move arms
// clear tasks and update home colonies before handing the list to group_move. Attack arms write
// targets through reset_for_attack and then declare war, which takes effect only while war is 0,
// so later declarations leave the first initiator and reason standing in the log.
void Simulation::declare_war(uint8_t initiator, std::string_view reason) {
    if (war != 0) return;
    war = 1;
    log::target("vesk::simulation").info("ВОЙНА: инициатор — сторона {}, причина — {} (тик {})", initiator, reason, tick);
}

namespace simulation {

namespace {

// Every attack order starts from the same clean slate.
void reset_for_attack(Simulation& sim, size_t u, int32_t enemy_unit, int32_t enemy_building) {
    // Runs before the writes below, so whatever it clears, the new targets stand.
    sim.clear_unit_task(u);
    sim.units.group[u] = 0;
    // -1 means no target. Callers pass one real index and one -1, so a unit does not hold a unit
    // and a building target at once.
    sim.units.attack_unit[u] = enemy_unit;
    sim.units.attack_building[u] = enemy_building;
    sim.units.has_move[u] = 0;
}

// The listed units of this faction byte that exist and live, in list order (repeats kept).
std::vector<uint32_t> own_live_units(const Simulation& sim, const std::vector<uint32_t>& ids, uint8_t faction) {
    std::vector<uint32_t> out;
    const size_t n = sim.units.size();
    for (const uint32_t id : ids) {
        // The bounds test must come first, since ids come straight from the command and index the
        // columns.
        if (id < n && sim.units.faction[id] == faction && sim.units.live(id)) out.push_back(id);
    }
    return out;
}

}  // namespace

std::optional<uint32_t> nearest_home_colony(const std::vector<Building>& buildings, uint8_t faction,
                                            const DVec3& t) {
    std::optional<uint32_t> best_colony;
    double best = 0.0;
    for (const Building& b : buildings) {
        // Bases with colony id 0 are passed over, so a returned id is never 0.
        if (b.faction != faction || b.kind != BuildingKind::MainBase || !b.state.is_operational() ||
            b.colony_id == 0) {
            continue;
        }
        const double angle = ground_angle(b.normal, t);
        // best starts at 0, which no angle could undercut, so the first base is taken by the empty
        // test. Equal angles keep the earlier base.
        if (!best_colony || angle < best) {
            best = angle;
            best_colony = b.colony_id;
        }
    }
    return best_colony;
}

void apply_arm(Simulation& sim, const cmd::Select& c) {
    UnitColumns& u = sim.units;
    // The old selection goes before the ids are examined, so a list of dead or foreign units
    // leaves nothing selected.
    if (!c.additive) std::fill(u.selected.begin(), u.selected.end(), uint8_t{0});
    // Other sides' units are only the player's to pick in a symmetric match or when side 0
    // itself is an AI commander being watched.
    const bool any_side = sim.match_mode != 0 || sim.ai_commanders[0].has_value();
    for (const uint32_t id : c.ids) {
        if (id >= u.size()) continue;
        // Outside those two cases only units with faction byte 0 can be selected.
        if (u.faction[id] != 0 && !any_side) continue;
        if (!u.live(id)) continue;
        u.selected[id] = 1;
    }
}

void apply_arm(Simulation& sim, const cmd::ClearSelection&) {
    std::fill(sim.units.selected.begin(), sim.units.selected.end(), uint8_t{0});
}

void apply_arm(Simulation& sim, const cmd::Move& c) {
    UnitColumns& u = sim.units;
    std::vector<uint32_t> moved;
    for (size_t k = 0; k < u.size(); k++) {
        if (u.selected[k] != 0 && u.live(k)) moved.push_back(static_cast<uint32_t>(k));
    }
    const DVec3 t = normalize(c.target);
    for (const uint32_t k : moved) {
        sim.clear_unit_task(k);
        // Without buildings there is no home to look for, but the task is already cleared and the
        // unit still joins the move.
        if (sim.buildings.empty()) continue;
        // The selection may mix factions, so the search runs for each unit with its own faction
        // byte. If no base fits, the old home stays.
        if (const auto colony = nearest_home_colony(sim.buildings, u.faction[k], t)) u.home_colony[k] = *colony;
    }
    sim.group_move(t, moved);
}

void apply_arm(Simulation& sim, const cmd::MatchOrder& c) {
    const std::vector<uint32_t> moved = own_live_units(sim, c.ids, c.faction);
    if (moved.empty()) return;
    const DVec3 t = normalize(c.target);
    // All units here share the command's faction byte, so one search serves the whole list.
    const auto colony = nearest_home_colony(sim.buildings, c.faction, t);
    for (const uint32_t k : moved) {
        sim.clear_unit_task(k);
        if (colony) sim.units.home_colony[k] = *colony;
    }
    sim.group_move(t, moved);
}

void apply_arm(Simulation& sim, const cmd::Attack& c) {
    UnitColumns& u = sim.units;
    const uint32_t e = c.enemy;
    if (e >= u.size() || !u.live(e)) return;
    size_t ordered = 0;
    for (size_t k = 0; k < u.size(); k++) {
        // Comparing with the target's faction also leaves out the target itself when it is
        // selected.
        if (u.selected[k] != 1 || !u.live(k) || u.faction[k] == u.faction[e]) continue;
        reset_for_attack(sim, k, static_cast<int32_t>(e), -1);
        ordered++;
    }
    // War follows only if some unit really took the order. The command carries no faction byte, so
    // side 0 is named as initiator.
    if (ordered > 0) sim.declare_war(0, "ручная атака юнита");
}

void apply_arm(Simulation& sim, const cmd::AttackBuilding& c) {
    if (c.building >= sim.buildings.size()) return;
    UnitColumns& u = sim.units;
    const uint8_t target_faction = sim.buildings[c.building].faction;
    size_t ordered = 0;
    for (size_t k = 0; k < u.size(); k++) {
        // The selection may include units of the building's own faction; they keep their present
        // orders.
        if (u.selected[k] == 0 || !u.live(k) || u.faction[k] == target_faction) continue;
        reset_for_attack(sim, k, -1, static_cast<int32_t>(c.building));
        ordered++;
    }
    if (ordered > 0) sim.declare_war(0, "ручная атака здания");
}

void apply_arm(Simulation& sim, const cmd::MatchAttack& c) {
    const UnitColumns& u = sim.units;
    const uint32_t e = c.enemy;
    // An attack on the commander's own faction is dropped before any unit loses its task.
    if (e >= u.size() || !u.live(e) || u.faction[e] == c.faction) return;
    const std::vector<uint32_t> ordered = own_live_units(sim, c.ids, c.faction);
    if (ordered.empty()) return;
    // Repeated ids do no harm here, as the second pass writes the same targets again.
    for (const uint32_t k : ordered) reset_for_attack(sim, k, static_cast<int32_t>(e), -1);
    sim.declare_war(c.faction, "атака командира по юниту");
}

void apply_arm(Simulation& sim, const cmd::MatchAttackBuilding& c) {
    if (c.building >= sim.buildings.size() || sim.buildings[c.building].faction == c.faction) return;
    const std::vector<uint32_t> ordered = own_live_units(sim, c.ids, c.faction);
    if (ordered.empty()) return;
    for (const uint32_t k : ordered) reset_for_attack(sim, k, -1, static_cast<int32_t>(c.building));
    sim.declare_war(c.faction, "атака командира по зданию");
}

void apply_arm(Simulation& sim, const cmd::DeclareWar& c) { sim.declare_war(c.faction, "решение командира"); }

void apply_arm(Simulation& sim, const cmd::FactionStance& c) {
    // The byte indexes the stance array directly, so values above 1 are dropped rather than mapped
    // to side 1.
    if (c.faction > 1) return;
    sim.aggressive_stance[c.faction] = c.aggressive ? 1 : 0;
}

}  // namespace simulation
}  // namespace vesk
