// Port assignment: every tick each working unit is given the port its errand needs afresh.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "core/env.h"
#include "core/numeric.h"
#include "simulation/logistics/job_kinds.h"
#include "simulation/logistics/miners.h"
#include "simulation/logistics/ports.h"
#include "simulation/simulation.h"

namespace vesk {
namespace {

// Gives each working unit its port for the tick, then derives the order of approach and the
// waiting lines from the result. assign_ports wipes the previous endpoints, asks job_port or
// miner_port what each unit needs, and books the answer either in port_counts or, for units that
// must wait, in a separate queue count. Units already in service or in a warehouse lane are booked
// first, so that the choices of the rest see those ports as taken. The port table, its ranges and
// port_counts must already agree in size, which rebuild_ports ensures.
constexpr double PORT_ASSIGNMENT_SPACING_M = 2.16;
// Longer than the spacing above, so neighbouring points one step apart pass the spacing test.
constexpr double STEP_M = 3.0;
// Each unit already counted at a port weighs as much as 18 m of driving. A port 10 m away with two
// units costs 46 and loses to an empty one 40 m away.
constexpr double APPROACH_COST_PER_UNIT_M = 18.0;
// Single ports lie on the axis with lateral 0; only the four-lane blocks have ports off it, so a
// larger lateral identifies a warehouse lane.
constexpr double WAREHOUSE_LANE_LATERAL_M = 0.1;
constexpr double LANE_MARGIN_M = 0.5;
// Just under 40, so a load that rounding leaves a hair short still counts as full.
constexpr float PORT_ASSIGNMENT_FULL_AT = 39.999f;
constexpr float SPENT_BELOW = 1.0f;

// The port a unit is sent to this tick, and whether it waits in the port's queue grid.
struct Choice {
    std::optional<size_t> port;
    bool queued = false;
};

uint16_t port_assignment_count_at(std::span<const uint16_t> counts, size_t p) { return p < counts.size() ? counts[p] : 0; }

// Load (side 0) or unload (side 1) port of the propellant-chain building with this index: an
// ISRU plant first, else a FuelPlant.
std::optional<size_t> plant_port(const Simulation& sim, size_t faction, size_t building, size_t side) {
    const FactionState& f = sim.factions[faction];
    const PortRange& r = sim.port_ranges.faction[faction];
    // The target here is a building index, not a position in a list, so it must be searched for.
    // The position found gives the port: the third ISRU plant's unload port is pad_end + 2 * 2 +
    // 1.
    for (size_t i = 0; i < f.isru_plants.size(); i++) {
        if (f.isru_plants[i] == building) return r.pad_end + 2 * i + side;
    }
    for (size_t i = 0; i < f.fuel_plants.size(); i++) {
        if (f.fuel_plants[i] == building) return r.factory_end + 2 * i + side;
    }
    return std::nullopt;
}

// The port a carrier's errand (job kind and target) needs.
Choice job_port(const Simulation& sim, size_t u, std::span<const uint16_t> queue_counts) {
    const UnitColumns& c = sim.units;
    const size_t s = side_index(c.faction[u]);
    const FactionState& f = sim.factions[s];
    const PortRange& r = sim.port_ranges.faction[s];
    const uint8_t kind = c.job_kind[u];
    const int32_t t = c.job_target[u];
    // A negative target means no errand, except for the one marker that sends an ISRU fetch to the
    // stores. The clamp below keeps that marker from turning into a huge index.
    if (t < 0 && !(kind == simulation::JOB_ISRU_FETCH && t == simulation::ISRU_FROM_STORES)) return {};
    const size_t ti = static_cast<size_t>(std::max(t, 0));
    const size_t colonies = std::max<size_t>(f.colony_centres.size(), 1);
    const DVec3& pos = c.normal[u];
    const uint32_t home = c.home_colony[u];
    switch (kind) {
        case simulation::JOB_FETCH_REGOLITH:
            if (ti >= colonies) return {};
            return {sim.choose_load_port(s, pos, home, f.resources.regolith, true, sim.port_counts)};
        case simulation::JOB_BRING_REGOLITH:
            if (ti >= f.workshops.size()) return {};
            // Workshop ports come in pairs, load then unload, right after the colony ports.
            // Workshop 2 therefore loads at colony_end + 4 and unloads at colony_end + 5.
            return {r.colony_end + 2 * ti + 1};
        case simulation::JOB_FETCH_WORKSHOP_METAL:
            if (ti >= f.workshops.size()) return {};
            return {r.colony_end + 2 * ti};
        case simulation::JOB_BRING_FACTORY_METAL:
            if (ti >= f.factory_gates.size()) return {};
            return {r.extractor_end + 2 * ti + 1};
        case simulation::JOB_BRING_STORE_METAL: {
            if (ti >= colonies) return {};
            if (const auto p = sim.choose_unload_port(s, pos, home, f.resources.metal, false, sim.port_counts)) {
                return {p};
            }
            // With no unload port on offer, the unit goes to wait at the nearest one. Distance is
            // weighed with the queue counts here, not with the port counts.
            return {sim.nearest_unload_port(s, pos, home, queue_counts), true};
        }
        case simulation::JOB_FETCH_STORE_METAL: {
            if (ti >= colonies) return {};
            // The least counted of the colony's load ports, the first of equals.
            const simulation::ColonyBlock blk = simulation::colony_block(f, r.start, ti);
            size_t best = blk.start;
            for (size_t p = blk.start + 1; p < blk.start + blk.per_side; p++) {
                // Counts rise as units are booked within the same tick, so successive fetchers
                // spread over the lanes instead of all picking the first.
                if (port_assignment_count_at(sim.port_counts, p) < port_assignment_count_at(sim.port_counts, best)) best = p;
            }
            return {best};
        }
        case simulation::JOB_FETCH_PROPELLANT:
            if (ti >= f.fuel_plants.size()) return {};
            return {r.factory_end + 2 * ti};
        case simulation::JOB_DELIVER_PROPELLANT:
            if (ti >= f.landing_pads.size()) return {};
            return {simulation::nearest_port_approach(sim, u, r.fuel_plant_end + 2 * ti, r.fuel_plant_end + 2 * ti + 2,
                                                      sim.port_counts)};
        case simulation::JOB_ISRU_FETCH:
            if (t == simulation::ISRU_FROM_STORES) {
                return {sim.choose_load_port(s, pos, home, f.resources.water, false, sim.port_counts)};
            }
            return {plant_port(sim, s, ti, 0)};
        case simulation::JOB_ISRU_DELIVER: return {plant_port(sim, s, ti, 1)};
        default: return {};
    }
}

// A miner's port: a colony unload port once it carries its load home, the extractor's load
// port while it fetches an extractor's output empty-handed.
Choice miner_port(const Simulation& sim, size_t u, std::span<const uint16_t> queue_counts) {
    const UnitColumns& c = sim.units;
    const int32_t d = c.gather_deposit[u];
    const size_t s = side_index(c.faction[u]);
    const FactionState& f = sim.factions[s];
    const std::optional<size_t> at = simulation::extractor_slot(f, d);
    const bool extractor = at.has_value();
    const bool valid = static_cast<size_t>(d) < sim.deposits.size();
    const bool spent = !valid || sim.deposits[d].amount < SPENT_BELOW;
    const float load = c.load[u];
    // A load goes home when it is full, when the deposit has run out, or when it came from an
    // extractor, however small it is then. A unit digging by hand with a partial load falls
    // through and gets no port, so it stays at the deposit.
    if (load > 0.0f && (c.load_full[u] != 0 || spent || load >= PORT_ASSIGNMENT_FULL_AT || extractor)) {
        const bool ice = valid && sim.deposits[d].kind == DepositKind::Ice;
        const float stock = ice ? f.resources.water : f.resources.regolith;
        const DVec3& pos = c.normal[u];
        if (const auto p = sim.choose_unload_port(s, pos, c.home_colony[u], stock, true, sim.port_counts)) return {p};
        if (sim.tick % 300 == 0 && env::flag_once("VESK_LOGDBG")) {
            fmt::print(stderr, "LOGDBG prepare f{} юнит {}: unload=None → hold (stored {:.1f}, ice {}, home {})\n", s, u,
                       stock, ice, c.home_colony[u]);
        }
        return {sim.nearest_unload_port(s, pos, c.home_colony[u], queue_counts), true};
    }
    // Extractors have one port each, so the slot is added without doubling.
    if (load <= 0.0f && extractor) return {sim.port_ranges.faction[s].workshop_end + *at};
    return {};
}

std::string count_list(std::span<const uint16_t> counts, size_t begin, size_t end) {
    std::string out = "[";
    for (size_t p = begin; p < end; p++) {
        if (p > begin) out += ',';
        out += std::to_string(port_assignment_count_at(counts, p));
    }
    return out + "]";
}

// Side 0's colonies with the units sent to each of their load and unload ports.
void queue_report(const Simulation& sim) {
    const FactionState& f = sim.factions[0];
    std::string line = fmt::format("QUEUEDBG t{} складов {}:", sim.tick, f.colony_centres.size());
    for (size_t j = 0; j < f.colony_centres.size(); j++) {
        const simulation::ColonyBlock blk = simulation::colony_block(f, sim.port_ranges.faction[0].start, j);
        const bool warehouse = j < f.colony_kinds.size() && f.colony_kinds[j] != 0;
        line += fmt::format(" [{} store={} L{} U{}]", j, warehouse,
                            count_list(sim.port_counts, blk.start, blk.start + blk.per_side),
                            count_list(sim.port_counts, blk.start + blk.per_side, blk.start + 2 * blk.per_side));
    }
    fmt::print(stderr, "{}\n", line);
}

}  // namespace

namespace simulation {

std::optional<size_t> nearest_port_approach(const Simulation& sim, size_t u, size_t begin, size_t end,
                                            std::span<const uint16_t> counts) {
    std::optional<std::pair<size_t, double>> best;
    for (size_t p = begin; p < end; p++) {
        const DVec3 point = sim.valid_port(static_cast<int64_t>(p)) ? port_entry_point(sim.ports[p]) : sim.units.normal[u];
        const double cost = ground_distance_m(sim.units.normal[u], point) + APPROACH_COST_PER_UNIT_M * port_assignment_count_at(counts, p);
        // The strict comparison keeps the lowest index among equal costs, which makes the choice
        // repeatable. An empty range leaves no port.
        if (!best || cost < best->second) best = {p, cost};
    }
    if (best) return best->first;
    return std::nullopt;
}

}  // namespace simulation

void Simulation::assign_ports() {
    std::vector<int32_t> old(units.size());
    for (size_t u = 0; u < units.size(); u++) {
        // The old endpoint is kept aside because the passes below need it to let a unit stay where
        // it is.
        old[u] = units.endpoint[u];
        units.endpoint[u] = -1;
        units.approach_rank[u] = 0;
        units.queued[u] = 0;
        units.queue_slot[u] = 0;
    }
    std::fill(port_counts.begin(), port_counts.end(), uint16_t{0});
    if (ports.empty()) return;
    bool any = false;
    for (size_t u = 0; u < units.size() && !any; u++) {
        any = units.workshop_shift[u] >= 0 || units.gather_deposit[u] >= 0 || units.fuel_slot[u] >= 0 ||
              units.isru_from[u] != -1;
    }
    if (!any) return;

    // Units being served or standing in a warehouse lane are counted at their ports first.
    const auto in_warehouse_lane = [&](size_t u) {
        const int32_t o = old[u];
        return valid_port(o) && std::abs(ports[o].lateral) > WAREHOUSE_LANE_LATERAL_M &&
               unit_in_port_lane(u, static_cast<size_t>(o), LANE_MARGIN_M);
    };
    std::vector<uint16_t> queue_counts(ports.size(), 0);
    std::vector<uint8_t> held(ports.size(), 0);
    // Pass 0 books units in service or in a warehouse lane, pass 1 all others. In a single pass, a
    // newcomer with a low index could be sent to a lane whose occupant had not been counted yet.
    for (int pass = 0; pass < 2; pass++) {
        // Published between the passes, so during pass 1 port_lane_busy shows this tick's held
        // ports; during pass 0 it still has its earlier content.
        if (pass == 1) port_lane_busy = held;
        for (size_t u = 0; u < units.size(); u++) {
            if (!units.live(u) || units.exiting[u] != 0) continue;
            const bool lane = in_warehouse_lane(u);
            if ((pass == 0) != (units.service[u] != 0 || lane)) continue;
            Choice c;
            if (units.workshop_shift[u] >= 0 || units.fuel_slot[u] >= 0 || units.isru_from[u] != -1) {
                c = job_port(*this, u, queue_counts);
            } else if (units.gather_deposit[u] >= 0) {
                c = miner_port(*this, u, queue_counts);
            }
            // A unit being served keeps its port; one in a warehouse lane keeps it while its
            // errand still needs that side.
            const int32_t o = old[u];
            // Service binds the unit to its port even if its errand now points elsewhere or to
            // none at all.
            if (units.service[u] != 0 && valid_port(o)) {
                c = {static_cast<size_t>(o), false};
            } else if (lane && c.port && valid_port(static_cast<int64_t>(*c.port)) &&
                       ports[*c.port].side == ports[o].side) {
                c = {static_cast<size_t>(o), false};
            }
            // Ports are computed from list positions, so an index past the table is dropped and
            // the unit keeps endpoint -1.
            if (!c.port || *c.port >= port_counts.size()) continue;
            const size_t p = *c.port;
            units.endpoint[u] = static_cast<int32_t>(p);
            if (c.queued) {
                units.queued[u] = 1;
                // The slot is the number of units queued before it: the first gets 0, the next 1.
                // port_slot_position turns it into a place in the grid.
                units.queue_slot[u] = queue_counts[p];
                queue_counts[p] = sat_add<uint16_t>(queue_counts[p], 1);
            } else {
                port_counts[p] = sat_add<uint16_t>(port_counts[p], 1);
                if (pass == 0) held[p] = 1;
            }
        }
    }
    if (tick % 300 == 0 && env::flag_once("VESK_QUEUEDBG")) queue_report(*this);

    // Approach order: served units first, then those within 6 m, then by distance in tenths.
    struct Entry {
        size_t port;
        bool idle;
        bool far;
        int64_t tenths;
        size_t u;
    };
    std::vector<Entry> order;
    for (size_t u = 0; u < units.size(); u++) {
        if (units.queued[u] != 0 || units.endpoint[u] < 0) continue;
        const size_t p = static_cast<size_t>(units.endpoint[u]);
        const double d = ground_distance_m(units.normal[u], simulation::port_entry_point(ports[p]));
        // False sorts before true, so served and near units lead. Distances of 3.26 m and 3.31 m
        // both round to 33 tenths, and the unit index then decides, so tiny movements do not
        // reorder them.
        order.push_back({p, units.service[u] == 0, d > 6.0, static_cast<int64_t>(std::floor(10.0 * d + 0.5)), u});
    }
    std::sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.port, a.idle, a.far, a.tenths, a.u) < std::tie(b.port, b.idle, b.far, b.tenths, b.u);
    });
    for (size_t i = 0; i < order.size(); i++) {
        uint16_t rank = 0;
        // Ranks restart at 0 for each port. This works only because the entries are sorted by port
        // and handled in sequence, so the predecessor's rank is already written.
        if (i > 0 && order[i - 1].port == order[i].port) rank = units.approach_rank[order[i - 1].u] + 1;
        units.approach_rank[order[i].u] = rank;
    }

    // Waiting lines, rebuilt only where a port's count changed.
    for (size_t p = 0; p < ports.size() && p < port_counts.size(); p++) {
        const size_t c = port_counts[p];
        // A line has exactly one point per counted unit, so its size tells whether it is current.
        // rebuild_ports empties the lines, which forces a new one wherever the count is above
        // zero.
        if (p < port_lane_points.size() && port_lane_points[p].size() == c) continue;
        if (p >= port_lane_points.size()) port_lane_points.resize(p + 1);
        const Port& pr = ports[p];
        std::vector<DVec3> line;
        const auto point = [&](double along, double side) {
            return simulation::port_point(pr, along, pr.lateral + side);
        };
        const auto clear = [&](const DVec3& q) {
            for (const DVec3& o : line) {
                if (ground_distance_m(o, q) < PORT_ASSIGNMENT_SPACING_M) return false;
            }
            // Passing the port's centre exempts its own building from the obstacle test.
            return point_is_clear(q, pr.centre);
        };
        if (c > 0) {
            std::array<std::pair<double, double>, 6> firsts{{{pr.length + 5, 0}, {pr.length + 5, 3},
                                                             {pr.length + 5, -3}, {pr.length + 8, 0},
                                                             {pr.length + 8, 3}, {pr.length + 8, -3}}};
            // Used as it stands when none of the six starting points is clear, so the line still
            // gets its first point.
            std::pair<double, double> at{pr.length + 5, 0};
            for (const auto& f : firsts) {
                if (clear(point(f.first, f.second))) {
                    at = f;
                    break;
                }
            }
            line.push_back(point(at.first, at.second));
            // Headings: 0 outward, 1 right, 2 inward, 3 left.
            const std::array<std::pair<double, double>, 4> dirs{{{STEP_M, 0}, {0, STEP_M}, {-STEP_M, 0}, {0, -STEP_M}}};
            // The side direction flips between load and unload ports, and so does this sign; both
            // lines therefore bend toward the same side of the building instead of crossing over.
            const int s = pr.side == 0 ? -1 : 1;
            int heading = 0;
            for (size_t k = 1; k < c; k++) {
                bool found = false;
                for (int turn : {0, s, -s, 2}) {
                    // The added 4 keeps the heading in range: heading 0 with turn -1 gives 3,
                    // where a plain remainder would give -1 and index outside dirs.
                    const int h = ((heading + turn) % 4 + 4) % 4;
                    const std::pair<double, double> next{at.first + dirs[h].first, at.second + dirs[h].second};
                    const DVec3 q = point(next.first, next.second);
                    if (clear(q)) {
                        at = next;
                        heading = h;
                        line.push_back(q);
                        found = true;
                        break;
                    }
                }
                if (!found) {
                    // Boxed in, the line jumps outward by its own length without a clearance test:
                    // for k = 2 the point lies at length + 14, 3 m aside. A point must be added
                    // here, or the size would never match the count and the line would be rebuilt
                    // each tick.
                    at = {pr.length + 5 + STEP_M * static_cast<double>(k + 1), STEP_M * s};
                    heading = 0;
                    line.push_back(point(at.first, at.second));
                }
            }
        }
        port_lane_points[p] = std::move(line);
    }
}

}  // namespace vesk
