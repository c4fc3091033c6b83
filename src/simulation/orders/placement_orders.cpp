// The PlaceBuilding and RemoveBuilding arms of Simulation::apply.

#include "simulation/orders/placement_orders.h"

#include <optional>
#include <string_view>
#include <vector>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "core/numeric.h"
#include "scatter/rocks.h"
#include "simulation/logistics/building_removal.h"
#include "simulation/production/deposits.h"
#include "simulation/simulation.h"

namespace vesk::simulation {

namespace {

// Places and removes buildings. A placement goes through the colony rules, the site rules and the
// cost in that order, and the first refusal is stored for the side, logged and ends the command.
// Only after all three is the price taken and the building added in its construction state. A
// removal pays back a share of the price, takes the building out and refreshes the derived data.
// Nearness in the colony rules is measured as the chord between points on the unit sphere, so the
// limits are chord lengths, not metres.
double chord(const DVec3& a, const DVec3& b) { return glm::length(a - b); }

// The colony rules of a placement by faction byte b at n: presence, then the main base's zone
// (or, for a main base, the enemy's territory). The refusal, or none.
std::optional<std::string_view> colony_refusal(const Simulation& sim, BuildingKind k, uint8_t b, const DVec3& n) {
    // One live unit or one building with the same faction byte near the site is enough, and the
    // loops stop at the first found. Buildings count whatever their health or construction state.
    bool present = false;
    for (size_t u = 0; u < sim.units.size() && !present; u++) {
        present = sim.units.faction[u] == b && sim.units.live(u) && chord(sim.units.normal[u], n) <= PRESENCE_CHORD;
    }
    for (size_t i = 0; i < sim.buildings.size() && !present; i++) {
        present = sim.buildings[i].faction == b && chord(sim.buildings[i].normal, n) <= PRESENCE_CHORD;
    }
    if (!present) return REFUSE_FAR;

    if (k != BuildingKind::MainBase) {
        // Separates the two refusals: a side with bases that are all too far away gets a different
        // text from a side with none. One base in range settles it, so distant ones must not end
        // the loop.
        bool has_base = false;
        for (const Building& base : sim.buildings) {
            if (base.faction != b || base.kind != BuildingKind::MainBase) continue;
            if (chord(base.normal, n) <= BASE_ZONE_CHORD) return std::nullopt;
            has_base = true;
        }
        return has_base ? REFUSE_OUTSIDE_ZONE : REFUSE_NO_BASE;
    }
    for (const Building& other : sim.buildings) {
        // Buildings at zero health hold no territory.
        if (other.faction != b && other.health > 0.0f && chord(other.normal, n) <= TERRITORY_CHORD) {
            return REFUSE_TERRITORY;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string_view> site_refusal(const Simulation& sim, BuildingKind k, const DVec3& n) {
    const double radius_m = spec(k).radius_m;
    const bool flat = k == BuildingKind::Extractor ? extractor_site_flat(n, *sim.terrain)
                                                   : building_site_flat(n, radius_m, *sim.terrain);

    std::vector<PlacementCircle> rocks;
    // Without a rock seed the list stays empty, so rocks do not count against the site.
    if (sim.rock_seed) {
        // The search radius is an angle, hence the division by R. The extra margin also finds
        // rocks whose centre lies outside the footprint.
        for (const scatter::Rock& r : scatter::rocks_in_radius(*sim.rock_seed, n, radius_m / R + ROCK_SEARCH_EXTRA)) {
            // Rock radii are relative to the sphere, so they are scaled to metres like the
            // building radius.
            rocks.push_back(PlacementCircle{r.centre, r.radius * R});
        }
    }

    CellScoreFn score;
    if (sim.mask_source) {
        // The lambda captures this copy by value, so the score function carries its own sampler.
        const MaskSampler sampler = *sim.mask_source;
        score = [sampler](const DVec3& d) { return mask_cell_score(sampler.source.get(), sampler.level, d); };
    }
    std::vector<PlacementCircle> circles;
    // These circles are generated from the seed around the site and are separate from the
    // sim.deposits list used below.
    for (const Deposit& d : generate_deposits(sim.seed, n, DEPOSIT_SEARCH_CHORD, score)) {
        circles.push_back(PlacementCircle{d.normal, d.radius_m});
    }

    // The last flag tells whether the world's own list has a deposit for this site. For an
    // extractor, apply_arm calls ensure_deposit_at before this is read.
    const PlacementContext ctx{sim.buildings,
                               rocks,
                               circles,
                               R,
                               static_cast<uint8_t>(flat ? 1 : 0),
                               static_cast<uint8_t>(nearest_deposit(sim.deposits, n, R).has_value() ? 1 : 0)};
    return check_placement(k, n, ctx);
}

namespace {

void refuse(Simulation& sim, const cmd::PlaceBuilding& c, std::string_view text) {
    // One refusal is kept per side; a newer one replaces it, and the tick shows when it happened.
    sim.placement_refusals[side_index(c.faction)] = PlacementRefusal{sim.tick, std::string(text)};
    log::target("vesk::simulation")
        .info("sim PlaceBuilding: сторона {} {} — ОТКАЗ: {} (тик {})", c.faction, debug_name(c.kind), text, sim.tick);
}

}  // namespace

void apply_arm(Simulation& sim, const cmd::PlaceBuilding& c) {
    // The deposit under an extractor joins the world's list even when the placement fails.
    if (c.kind == BuildingKind::Extractor) (void)sim.ensure_deposit_at(c.normal, std::nullopt);
    const DVec3 n = normalize(c.normal);

    std::optional<std::string_view> refusal = colony_refusal(sim, c.kind, c.faction, n);
    // Site rules are tried only after the colony rules pass, which saves the terrain, rock and
    // deposit work and gives the colony refusal precedence.
    if (!refusal) refusal = site_refusal(sim, c.kind, n);
    if (refusal) {
        refuse(sim, c, *refusal);
        return;
    }

    const BuildingSpec& sp = spec(c.kind);
    Resources& res = sim.factions[side_index(c.faction)].resources;
    // Both resources are tested before either is reduced, so a refused order costs nothing.
    if (sp.cost[0] > res.metal + COST_SLACK || sp.cost[1] > res.regolith + COST_SLACK) {
        refuse(sim, c, REFUSE_COST);
        return;
    }
    res.metal -= sp.cost[0];
    res.regolith -= sp.cost[1];

    // The full price is already paid although construction starts at progress 0.
    Building b = Building::create(c.kind, n, c.heading, BuildingState::construction(0.0f));
    b.carriers = c.kind == BuildingKind::Extractor ? 4u : c.kind == BuildingKind::Fabricator ? 2u : 0u;
    // The faction is set before add_building so that the building enters the world with its owner.
    b.faction = c.faction;
    sim.add_building(b);
    log::target("vesk::simulation")
        .info("sim PlaceBuilding: сторона {} закладывает {} (тик {})", c.faction, debug_name(c.kind), sim.tick);
}

void apply_arm(Simulation& sim, const cmd::RemoveBuilding& c) {
    // The index is tested first because the faction read depends on it. A wrong index or another
    // faction's building is ignored without a log line.
    if (c.idx >= sim.buildings.size() || sim.buildings[c.idx].faction != c.faction) return;
    const size_t i = static_cast<size_t>(c.idx);
    // This reference points into sim.buildings and must not be used after remove_building. The
    // refund is therefore worked out first, and the log line below relies on the index and the
    // share.
    const Building& b = sim.buildings[i];
    const float share = b.state.is_operational() ? REFUND_OPERATIONAL : REFUND_CONSTRUCTION;
    const BuildingSpec& sp = spec(b.kind);
    Resources& res = sim.factions[side_index(c.faction)].resources;
    // The refund is a fraction of the list price: a share of 0.5 on a metal cost of 40 would
    // return 20.
    res.metal += share * sp.cost[0];
    res.regolith += share * sp.cost[1];

    remove_building(sim, i);
    // Must follow the removal, so that derived data is rebuilt from the list without this
    // building.
    sim.refresh_derived();
    log::target("vesk::simulation")
        .info("sim RemoveBuilding: снос здания #{} стороны {} (возврат {}%)", i, c.faction,
              shortest(static_cast<double>(share) * 100.0));
}

}  // namespace vesk::simulation
