// Derived-state refresh and the two list setters it calls:
// Simulation::refresh_derived, Simulation::set_workshops, Simulation::set_build_sites.

#include "simulation/derived.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "simulation/production/power.h"
#include "simulation/simulation.h"
#include "world/building_frame.h"

namespace vesk {
namespace {

using namespace simulation;

bool of_side(const Building& b, size_t side) { return side_index(b.faction) == side; }

bool is_isru(BuildingKind k) {
    return k == BuildingKind::Compressor || k == BuildingKind::Electrolyzer || k == BuildingKind::Sabatier;
}

// Colony id of the side's Operational MainBase with a colony id nearest to p; 0 when none.
uint32_t nearest_colony_id(const std::vector<Building>& buildings, size_t side, const DVec3& p) {
    uint32_t best = 0;
    double best_angle = 0.0;
    bool found = false;
    for (const Building& b : buildings) {
        // Colony id 0 doubles as the result for no base found, so a base that still carries 0 is
        // passed over.
        if (!of_side(b, side) || b.kind != BuildingKind::MainBase || !b.state.is_operational() || b.colony_id == 0)
            continue;
        const double a = ground_angle(b.normal, p);
        if (!found || a < best_angle) {
            found = true;
            best_angle = a;
            best = b.colony_id;
        }
    }
    return best;
}

// A hopper on the first Operational landing pad of a side that has none.
void land_missing_hoppers(Simulation& sim) {
    for (size_t s = 0; s < 2; s++) {
        bool has_hopper = false;
        // Only the side is compared, so a hopper in any state, a wreck included, keeps a new one
        // from being placed.
        for (const Hopper& h : sim.hoppers) {
            if (side_index(h.faction) == s) has_hopper = true;
        }
        if (has_hopper) continue;
        for (const Building& b : sim.buildings) {
            if (!of_side(b, s) || b.kind != BuildingKind::LandingPad || !b.state.is_operational()) continue;
            sim.hoppers.push_back(Hopper::on_pad(b.normal, b.heading, static_cast<uint8_t>(s)));
            log::target("vesk::simulation").info("ХОППЕР стороны {}: корабль прибыл на пад (полный бак)", s);
            break;
        }
    }
}

// Power, side by side; the scripted enemy's buildings are always powered.
void assign_power(Simulation& sim) {
    std::vector<Building>& buildings = sim.buildings;
    // One slot per building, so flags[i] answers for buildings[i]. Slots that do not belong to the
    // current side are reset to an empty record, so nothing of the first side's pass carries over
    // into the second.
    std::vector<objects::PowerRecord> records(buildings.size());
    for (size_t s = 0; s < 2; s++) {
        for (size_t i = 0; i < buildings.size(); i++) {
            const Building& b = buildings[i];
            if (of_side(b, s) && b.state.is_operational()) {
                const BuildingSpec& sp = spec(b.kind);
                records[i] = {sp.energy_supply, sp.energy_use, sp.power_priority};
            } else {
                records[i] = {};
            }
        }
        const std::vector<uint8_t> flags = objects::allocate_power(records);
        for (size_t i = 0; i < buildings.size(); i++) {
            Building& b = buildings[i];
            if (!of_side(b, s)) continue;
            b.powered = b.state.is_operational() ? flags[i] : 0;
            // This comes after the normal result and overrides it for side 1 whatever the state,
            // so even a building under construction counts as powered.
            if (sim.scripted_enemy != 0 && s == 1) b.powered = 1;
        }
    }
}

// Building obstacles: the pre-placed ones, the Operational buildings, then the later ones.
void rebuild_building_obstacles(Simulation& sim) {
    sim.command_obstacles.clear();
    for (const Building& b : sim.buildings) {
        // Dividing radius_m by R brings metres to the scale of the unit sphere on which the
        // normals lie.
        if (b.state.is_operational()) sim.command_obstacles.push_back(Circle{b.normal, spec(b.kind).radius_m / R});
    }
    sim.obstacles = sim.pre_obstacles;
    sim.obstacles.insert(sim.obstacles.end(), sim.command_obstacles.begin(), sim.command_obstacles.end());
    sim.obstacles.insert(sim.obstacles.end(), sim.post_obstacles.begin(), sim.post_obstacles.end());
}

// Contact lists near the listed points (all without a list) are rebuilt by the step.
void drop_contacts_near(UnitColumns& units, std::optional<std::span<const DVec3>> points) {
    // A missing list clears the flag of all units. An empty list is a different case: it passes
    // this test, enters the loops below and invalidates nothing.
    if (!points) {
        std::fill(units.contacts_built.begin(), units.contacts_built.end(), uint8_t{0});
        return;
    }
    for (size_t u = 0; u < units.size(); u++) {
        if (units.contacts_built[u] == 0) continue;
        for (const DVec3& p : *points) {
            const DVec3 d = units.normal[u] - p;
            // Both sides are squared chords, which spares a square root per pair. One near point
            // settles the unit, hence the break.
            if (glm::dot(d, d) < CONTACT_REFRESH_CHORD_SQ) {
                units.contacts_built[u] = 0;
                break;
            }
        }
    }
}

// The plant and site tables of a side that does not play.
void clear_side_tables(FactionState& f) {
    // Only these tables are emptied; the colony, workshop, factory and extractor lists keep their
    // contents, and assign_colony_ids still walks them for this side.
    f.fuel_plants.clear();
    f.fuel_plant_frames.clear();
    f.landing_pads.clear();
    f.landing_pad_frames.clear();
    f.isru_plants.clear();
    f.isru_frames.clear();
    f.build_sites.clear();
    f.build_site_ready.clear();
}

// Economy: energy made and used, metal and tessarin rates of the Operational buildings.
void side_economy(FactionState& f, const std::vector<Building>& buildings, size_t s) {
    f.e_produce = 0.0f;
    f.e_consume = 0.0f;
    f.metal_produce = 0.0f;
    f.tessarin_rate = 0.0f;
    f.regolith_produce = 0.0f;
    for (const Building& b : buildings) {
        if (!of_side(b, s) || !b.state.is_operational()) continue;
        const BuildingSpec& sp = spec(b.kind);
        f.e_produce += sp.energy_supply;
        // Supply was added before this test, so a generator counts even when unpowered, while use,
        // metal and tessarin come only from powered buildings.
        if (b.powered == 0) continue;
        f.e_consume += sp.energy_use;
        f.metal_produce += sp.metal_per_s;
        // A period of 4 s adds 0.25 per second. The period test also prevents a division by zero,
        // and switching a building off stops its tessarin but not its energy use or metal in these
        // sums.
        if (sp.period_s > 0.0f && b.enabled != 0) f.tessarin_rate += 1.0f / sp.period_s;
    }
}

// Powered extractors on their deposits: the nearest deposit whose circle holds the extractor.
void extractors_on_deposits(FactionState& f, const std::vector<Building>& buildings,
                            const std::vector<Deposit>& deposits, size_t s) {
    // The two lists run in parallel: entry n names a deposit and the extractor standing on it, by
    // index into deposits and buildings. An extractor outside all circles gets no entry.
    f.extractor_deposits.clear();
    f.extractor_buildings.clear();
    for (size_t i = 0; i < buildings.size(); i++) {
        const Building& b = buildings[i];
        if (!of_side(b, s) || b.kind != BuildingKind::Extractor || !b.state.is_operational() || b.powered == 0)
            continue;
        std::optional<size_t> best;
        double best_chord = 0.0;
        for (size_t d = 0; d < deposits.size(); d++) {
            const double chord = glm::length(deposits[d].normal - b.normal);
            // The radius is scaled by R to compare with a chord between normals. An extractor
            // exactly on the rim is outside, and the negated form also rejects a NaN distance.
            if (!(chord < deposits[d].radius_m / R)) continue;
            if (!best || chord < best_chord) {
                best = d;
                best_chord = chord;
            }
        }
        if (best) {
            f.extractor_deposits.push_back(*best);
            f.extractor_buildings.push_back(i);
        }
    }
}

// Colonies: main bases and powered warehouses; the warehouses add to the store capacity.
void list_colonies(FactionState& f, const std::vector<Building>& buildings, size_t s) {
    f.colony_centres.clear();
    f.colony_frames.clear();
    f.colony_kinds.clear();
    size_t warehouses = 0;
    for (const Building& b : buildings) {
        if (!of_side(b, s) || !b.state.is_operational()) continue;
        const bool base = b.kind == BuildingKind::MainBase;
        // A main base counts without power; a warehouse drops out when it loses power and takes
        // its capacity along. Three powered warehouses give 3 * 1000 = 3000.
        const bool store = b.kind == BuildingKind::Warehouse && b.powered != 0;
        if (!base && !store) continue;
        f.colony_centres.push_back(normalize(b.normal));
        f.colony_frames.push_back(b.frame());
        // Kind 1 is a warehouse, 0 a main base. Centre, frame and kind are pushed together so that
        // one index serves the three lists.
        f.colony_kinds.push_back(store ? 1 : 0);
        if (store) warehouses++;
    }
    f.warehouse_capacity = WAREHOUSE_CAPACITY_EACH * static_cast<float>(warehouses);
}

// Workshops: the Operational Fabricators, active while enabled and powered.
void list_workshops(Simulation& sim, size_t s) {
    std::vector<std::tuple<DVec3, bool, uint32_t>> shops;
    std::vector<BuildingFrame> shop_frames;
    for (const Building& b : sim.buildings) {
        if (!of_side(b, s) || b.kind != BuildingKind::Fabricator || !b.state.is_operational()) continue;
        const bool active = b.enabled != 0 ? b.powered != 0 : false;
        shops.emplace_back(normalize(b.normal), active, b.carriers);
        shop_frames.push_back(b.frame());
    }
    // set_workshops fills workshop_frames with generic frames, so the buildings' own frames must
    // be stored after the call. Both lists were filled in building order and match index by index.
    sim.set_workshops(s, shops);
    sim.factions[s].workshop_frames = std::move(shop_frames);
}

// Factories: gate, rally and frame of each Operational unit factory.
void list_factories(FactionState& f, const std::vector<Building>& buildings, size_t s) {
    f.factory_gates.clear();
    f.factory_rallies.clear();
    f.factory_spread.clear();
    f.factory_frames.clear();
    for (const Building& b : buildings) {
        if (!of_side(b, s) || b.kind != BuildingKind::TessFactory || !b.state.is_operational()) continue;
        const GateRally gr = building_frame(b);
        f.factory_gates.push_back(normalize(gr.gate));
        f.factory_rallies.push_back(normalize(gr.rally));
        // The spread flag is 1 where the building has a rally of its own set.
        f.factory_spread.push_back(b.rally ? 1 : 0);
        f.factory_frames.push_back(b.frame());
    }
}

// Plants: fuel plants, landing pads and ISRU plants by building index.
void list_plants(FactionState& f, const std::vector<Building>& buildings, size_t s) {
    f.fuel_plants.clear();
    f.fuel_plant_frames.clear();
    f.landing_pads.clear();
    f.landing_pad_frames.clear();
    f.isru_plants.clear();
    f.isru_frames.clear();
    // The plant lists hold indices into buildings, not copies, so they go stale when an earlier
    // building is removed; their frame lists have matching positions.
    for (size_t i = 0; i < buildings.size(); i++) {
        const Building& b = buildings[i];
        if (!of_side(b, s) || !b.state.is_operational()) continue;
        if (b.kind == BuildingKind::FuelPlant) {
            f.fuel_plants.push_back(i);
            f.fuel_plant_frames.push_back(b.frame());
        } else if (b.kind == BuildingKind::LandingPad) {
            f.landing_pads.push_back(i);
            f.landing_pad_frames.push_back(b.frame());
        } else if (is_isru(b.kind)) {
            f.isru_plants.push_back(i);
            f.isru_frames.push_back(b.frame());
        }
    }
}

// Build sites: every building of the side under construction.
void list_build_sites(Simulation& sim, size_t s) {
    std::vector<DVec3> sites;
    for (const Building& b : sim.buildings) {
        if (of_side(b, s) && b.state.is_construction()) sites.push_back(b.normal);
    }
    sim.set_build_sites(s, sites);
}

// The per-side tables, in order; side 1 only while it plays.
void side_tables(Simulation& sim) {
    for (size_t s = 0; s < 2; s++) {
        FactionState& f = sim.factions[s];
        // Either a nonzero match_mode or a nonzero second_side_active is enough to make side 1
        // play; side 0 goes through the full set regardless.
        if (s == 1 && sim.match_mode == 0 && sim.second_side_active == 0) {
            clear_side_tables(f);
            continue;
        }
        side_economy(f, sim.buildings, s);
        extractors_on_deposits(f, sim.buildings, sim.deposits, s);
        list_colonies(f, sim.buildings, s);
        list_workshops(sim, s);
        list_factories(f, sim.buildings, s);
        list_plants(f, sim.buildings, s);
        list_build_sites(sim, s);
    }
}

// Colony ids of colony centres, workshops, factory gates and extractors, both sides always.
void assign_colony_ids(Simulation& sim) {
    const std::vector<Building>& buildings = sim.buildings;
    for (size_t s = 0; s < 2; s++) {
        FactionState& f = sim.factions[s];
        f.colony_ids.clear();
        // The id lists are rebuilt in the order of their source lists, so an index into one is
        // valid for the other. An id of 0 marks an entry whose side has no Operational main base
        // with an id.
        for (const DVec3& c : f.colony_centres) f.colony_ids.push_back(nearest_colony_id(buildings, s, c));
        f.workshop_colonies.clear();
        for (const DVec3& w : f.workshops) f.workshop_colonies.push_back(nearest_colony_id(buildings, s, w));
        f.factory_colonies.clear();
        for (const DVec3& g : f.factory_gates) f.factory_colonies.push_back(nearest_colony_id(buildings, s, g));
        f.extractor_colonies.clear();
        for (const uint64_t bi : f.extractor_buildings) {
            // For a side whose lists were not rebuilt this time, the stored index may lie past the
            // end of buildings; it then yields 0 instead of an out-of-range read.
            f.extractor_colonies.push_back(bi < buildings.size() ? nearest_colony_id(buildings, s, buildings[bi].normal)
                                                                 : 0);
        }
    }
}

}  // namespace

// The order of the calls matters. assign_power writes b.powered, which side_tables reads for the
// economy, extractors, warehouses and workshops; side_tables fills the centre, workshop, gate and
// extractor lists that assign_colony_ids then labels. The points limit which units lose their
// contact lists; without a value all do.
void Simulation::refresh_derived(std::optional<std::span<const DVec3>> points) {
    land_missing_hoppers(*this);
    assign_power(*this);
    rebuild_building_obstacles(*this);
    drop_contacts_near(units, points);
    side_tables(*this);
    assign_colony_ids(*this);
    rebuild_ports();
}

// Replaces the side's workshop list while stocks follow the place, not the index. A new entry
// looks for an old workshop within WORKSHOP_MATCH_CHORD and takes over its regolith, metal and
// cycle; an unmatched one starts at 0. If the first of three workshops disappears, old entries 1
// and 2 become 0 and 1 with their stocks intact.
void Simulation::set_workshops(size_t side, std::span<const std::tuple<DVec3, bool, uint32_t>> workshops) {
    FactionState& f = factions[side];
    const size_t n = workshops.size();
    std::vector<DVec3> points(n);
    std::vector<float> regolith(n, 0.0f), metal(n, 0.0f), cycle(n, 0.0f);
    for (size_t i = 0; i < n; i++) {
        points[i] = normalize(std::get<0>(workshops[i]));
        for (size_t j = 0; j < f.workshops.size(); j++) {
            if (!(glm::length(points[i] - f.workshops[j]) < WORKSHOP_MATCH_CHORD)) continue;
            regolith[i] = j < f.workshop_regolith.size() ? f.workshop_regolith[j] : 0.0f;
            metal[i] = j < f.workshop_metal.size() ? f.workshop_metal[j] : 0.0f;
            cycle[i] = j < f.workshop_cycle.size() ? f.workshop_cycle[j] : 0.0f;
            break;
        }
    }
    f.workshop_frames.clear();
    f.workshop_enabled.clear();
    f.workshop_wanted.clear();
    for (size_t i = 0; i < n; i++) {
        BuildingFrame fr;
        fr.up = points[i];
        fr.forward = tangent_basis(points[i]).east;
        fr.radius_m = WORKSHOP_FRAME_RADIUS_M;
        f.workshop_frames.push_back(fr);
        f.workshop_enabled.push_back(std::get<1>(workshops[i]) ? 1 : 0);
        f.workshop_wanted.push_back(std::get<2>(workshops[i]));
    }
    // The new arrays go in only now because the matching above reads the old positions and stocks.
    f.workshops = std::move(points);
    f.workshop_regolith = std::move(regolith);
    f.workshop_metal = std::move(metal);
    f.workshop_cycle = std::move(cycle);
    for (size_t u = 0; u < units.size(); u++) {
        if (units.faction[u] != side) continue;
        const int32_t w = units.workshop_shift[u];
        // With n = 2 a stored index of 2 is reset to -1, while 0 and 1 stay. The sign test comes
        // first because -1 cast to size_t would be huge.
        if (w >= 0 && static_cast<size_t>(w) >= n) units.workshop_shift[u] = -1;
    }
}

// Replaces the side's site list and moves its assigned units to the new index of their old site,
// found by position. With sites A, B, C and A finished, a unit on B goes from 1 to 0 and a unit on
// A gets -1. The ready flags start again at 0 for all sites.
void Simulation::set_build_sites(size_t side, std::span<const DVec3> sites) {
    FactionState& f = factions[side];
    // The old positions must be saved before the list is overwritten, since units still hold
    // indices into them.
    const std::vector<DVec3> old = std::move(f.build_sites);
    f.build_sites.assign(sites.begin(), sites.end());
    f.build_site_ready.assign(sites.size(), 0);
    for (size_t u = 0; u < units.size(); u++) {
        if (units.faction[u] != side || units.build_site[u] < 0) continue;
        const size_t k = static_cast<size_t>(units.build_site[u]);
        int32_t next = -1;
        if (!f.build_sites.empty() && k < old.size()) {
            for (size_t j = 0; j < f.build_sites.size(); j++) {
                if (ground_angle(f.build_sites[j], old[k]) < BUILD_SITE_MATCH_ANGLE) {
                    next = static_cast<int32_t>(j);
                    break;
                }
            }
        }
        units.build_site[u] = next;
    }
}

}  // namespace vesk
