// Unit spawning and the unit operations, and the colony store entry that
// deliver_load uses.

#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "world/rng.h"
#include "simulation/simulation.h"

namespace vesk {

// Creates units, wipes their tasks and moves their loads into colony storage. A new unit lands at
// a random point in a disc, faces its walking target and takes the nearest operational main base
// as home. On delivery, deliver_load picks the nearest colony centre, store_into_colony limits the
// amount to the free room, and the accepted part is credited to the side's resources. Spawning
// draws three numbers from the shared rng_state in a fixed order, so reordering them changes every
// later draw.
void Simulation::spawn_unit(const DVec3& centre, const DVec3& walk_to, uint8_t faction, double radius_m) {
    const float u1 = rng::next_f32(rng_state);
    const double theta = static_cast<double>(u1) * (2.0 * std::numbers::pi);
    const float u2 = rng::next_f32(rng_state);
    // The square root spreads units evenly over the disc's area: u2 = 0.25 gives half the radius,
    // which encloses a quarter of the area.
    const double rho = std::sqrt(static_cast<double>(u2)) * radius_m / R;

    const DVec3 c = normalize(centre);
    const TangentBasis cb = tangent_basis(c);
    const DVec3 p = offset_on_sphere(c, cb.east, cb.north, rho * std::cos(theta), rho * std::sin(theta));

    // Removing the part along p leaves the direction in the tangent plane. It vanishes when
    // walk_to coincides with p, and the heading then falls back to east.
    const DVec3 g = walk_to - glm::dot(walk_to, p) * p;
    const double glen = glm::length(g);
    const DVec3 heading = glen >= 1e-12 ? g / glen : tangent_basis(p).east;

    const float u3 = rng::next_f32(rng_state);
    const float phase = u3 * 6.2831855f;

    uint32_t home = 0;
    double best = 0.0;
    bool found = false;
    for (const Building& b : buildings) {
        if (b.faction != faction || b.kind != BuildingKind::MainBase || !b.state.is_operational() ||
            b.colony_id == 0) {
            continue;
        }
        // Turns the chord into an angle; the clamp keeps rounding from pushing asin past 1 into
        // NaN. Distance is taken from the disc's centre, not the unit's own point, and a tie keeps
        // the earlier building.
        const double angle = 2.0 * std::asin(std::fmin(glm::length(b.normal - c) / 2.0, 1.0));
        if (!found || angle < best) {
            found = true;
            best = angle;
            home = b.colony_id;
        }
    }

    UnitRecord r;
    r.normal = p;
    r.heading = heading;
    r.faction = faction;
    r.anim_phase = phase;
    const DVec3 target = normalize(walk_to);
    r.move_target = target;
    r.group_target = target;
    r.prev_normal = p;
    r.exit_point = p;
    r.unjam_anchor = p;
    r.home_colony = home;
    units.push(r);
}

// Leaves has_move, move_target and tow_hopper alone, so a caller that wants the unit to stop must
// handle those itself.
void Simulation::clear_unit_task(size_t u) {
    units.guard[u] = 0;
    units.gather_deposit[u] = -1;
    // Load is dropped only with a workshop shift or fuel slot; a load carried without either
    // survives the reset.
    if (units.workshop_shift[u] >= 0) {
        units.workshop_shift[u] = -1;
        units.load[u] = 0.0f;
    }
    if (units.fuel_slot[u] >= 0) {
        units.fuel_slot[u] = -1;
        units.load[u] = 0.0f;
    }
    units.job_kind[u] = 0;
    units.job_target[u] = -1;
    units.service[u] = 0;
    units.exiting[u] = 0;
    units.dock_port[u] = -1;
    units.detour_port[u] = -1;
    units.phase[u] = 0;
    units.wait_timer[u] = 0;
    units.wait_status[u] = 0;
    units.queued[u] = 0;
    units.build_site[u] = -1;
    units.attack_unit[u] = -1;
    units.attack_building[u] = -1;
}

void Simulation::deliver_load(size_t u) {
    const float load = units.load[u];
    if (load <= 0.001f) return;
    const uint8_t kind = units.load_kind[u];
    if (kind > 3) return;
    const size_t side = side_index(units.faction[u]);
    FactionState& f = factions[side];

    size_t colony = 0;
    // With fewer than two centres the index stays 0, and store_into_colony copes with an empty
    // list.
    if (f.colony_centres.size() >= 2) {
        const DVec3& p = units.normal[u];
        double best = 0.0;
        for (size_t i = 0; i < f.colony_centres.size(); i++) {
            const DVec3 d = f.colony_centres[i] - p;
            const double d2 = glm::dot(d, d);
            if (i == 0 || d2 < best) {
                best = d2;
                colony = i;
            }
        }
    }

    // Kinds 1 and 3 both count as metal.
    const uint8_t resource = kind == 0 ? RESOURCE_REGOLITH : kind == 2 ? RESOURCE_WATER : RESOURCE_METAL;
    const float accepted = store_into_colony(side, colony, resource, load);
    switch (resource) {
        case RESOURCE_REGOLITH: f.resources.regolith += accepted; break;
        case RESOURCE_METAL: f.resources.metal += accepted; break;
        default: f.resources.water += accepted; break;
    }
    // The unit ends up empty even when the store took only part of the load.
    units.load[u] = 0.0f;
}

// Only the first matching building in list order is filled; nothing spills over into a second one.
// With no such colony or building the whole amount counts as accepted, so the side is still
// credited.
float Simulation::store_into_colony(size_t faction, size_t colony, uint8_t resource, float amount) {
    const FactionState& f = factions[faction];
    if (colony >= f.colony_centres.size()) return amount;
    const DVec3& centre = f.colony_centres[colony];
    for (Building& b : buildings) {
        if (side_index(b.faction) != faction) continue;
        if (b.kind != BuildingKind::MainBase && b.kind != BuildingKind::Warehouse) continue;
        const DVec3 d = b.normal - centre;
        // Compares squared chords, so the building must stand within 1e-6 planet radii of the
        // colony centre.
        if (glm::dot(d, d) > 1e-12) continue;
        const bool main_base = b.kind == BuildingKind::MainBase;
        float* store = nullptr;
        float cap = 0.0f;
        switch (resource) {
            case RESOURCE_REGOLITH: store = &b.store; cap = main_base ? 230.0f : 1000.0f; break;
            case RESOURCE_METAL: store = &b.feed_a; cap = main_base ? 250.0f : 1000.0f; break;
            default: store = &b.feed_b; cap = main_base ? 230.0f : 1000.0f; break;
        }
        // A main base holding 200 regolith of 230 accepts 30 from a load of 50. The inner fmax
        // turns a store above its cap into zero room instead of a negative amount.
        const float accepted = std::fmin(amount, std::fmax(cap - *store, 0.0f));
        *store += accepted;
        return accepted;
    }
    return amount;
}

}  // namespace vesk
