// Warehouse ports and port geometry: the port table rebuilt from the faction
// records, the colony blocks, the queue grid, and the per-tick operations that bring a unit
// in round the building, out along its lane and away to its exit point.

#include "simulation/logistics/ports.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "scatter/rocks.h"
#include "simulation/simulation.h"

namespace vesk {
namespace simulation {

// Builds the port table and steers units around it. rebuild_ports lays out each faction's ports in
// a fixed order and records where each group ends; other code finds a port by arithmetic on those
// ends, so order and block sizes are a contract. Geometry is expressed in metres along and across
// a port's own axis, which points the opposite way for unload ports. A unit comes in through
// port_lane_target, is released by leave_port and is then driven by port_lane_step until its
// exiting flag drops.
DVec3 port_side_axis(const Port& p) { return p.side == 0 ? p.axis : -p.axis; }

DVec3 port_side_normal_raw(const Port& p) { return glm::cross(p.centre, port_side_axis(p)); }

// Positions are unit vectors, so metres are divided by R before being added in the tangent plane,
// and the sum is normalised back onto the sphere. This holds for offsets that are small against R,
// and it needs a unit-length axis.
DVec3 port_point(const Port& p, double a, double b) {
    const DVec3 axis = port_side_axis(p);
    const DVec3 s = normalize(glm::cross(p.centre, axis));
    return normalize(p.centre + (a / R) * axis + (b / R) * s);
}

// The inset pulls the docking point back from the entry point toward the centre. With inset 0 the
// two coincide.
DVec3 port_dock_point(const Port& p) { return port_point(p, p.length + DOCK_REACH_M - p.inset, p.lateral); }

DVec3 port_entry_point(const Port& p) { return port_point(p, p.length + DOCK_REACH_M, p.lateral); }

// Up to 12 m the inset is the radius itself, so 8 gives 8. Above that, 0.45 * r exceeds 3.6 and
// the cap applies: a radius of 20 gives 22.2 - 3.6 = 18.6.
double inset_from_radius(double r) {
    if (r <= 12.0) return std::max(0.0, r + 2.2 - 2.2);
    return std::max(0.0, r + 2.2 - std::min(0.45 * r, 3.6));
}

DVec3 port_fallback_axis(const DVec3& c) { return tangent_basis(c).east; }

size_t colony_ports_per_side(uint8_t kind) { return kind != 0 ? 4 : 1; }

ColonyBlock colony_block(const FactionState& f, size_t first_port, size_t j) {
    // Colonies without a recorded kind count as kind 0 with one port per side, as in
    // rebuild_ports. For kinds 0, 1, 0 the third block starts 2 + 8 = 10 ports in.
    const auto kind = [&](size_t k) -> uint8_t { return k < f.colony_kinds.size() ? f.colony_kinds[k] : 0; };
    size_t start = first_port;
    for (size_t k = 0; k < j; k++) start += 2 * colony_ports_per_side(kind(k));
    return {start, colony_ports_per_side(kind(j))};
}

}  // namespace simulation

namespace {

using namespace simulation;

// The unit's direction seen from the port centre, in the tangent plane there.
DVec3 direction_from_centre(const Port& p, const DVec3& unit) {
    const DVec3 v = unit - glm::dot(unit, p.centre) * p.centre;
    const double len = glm::length(v);
    // A unit standing on the centre has no direction; the fallback avoids dividing by zero.
    if (len < 1e-12) return port_fallback_axis(p.centre);
    return v / len;
}

// A unit-length side normal, or none when centre × A (almost) vanishes.
std::optional<DVec3> side_normal(const Port& p) {
    const DVec3 s = port_side_normal_raw(p);
    if (glm::dot(s, s) < 1e-18) return std::nullopt;
    return normalize(s);
}

void push_pair(std::vector<Port>& out, const DVec3& centre, const DVec3& axis, double length, double load_inset,
               double unload_inset) {
    // Load first, unload second: port lookups add the side number, 0 or 1, to the start of the
    // pair.
    out.push_back(Port{centre, axis, length, 0.0, load_inset, 0});
    out.push_back(Port{centre, axis, length, 0.0, unload_inset, 1});
}

void push_colony_block(std::vector<Port>& out, const DVec3& centre, const DVec3& axis, double length, double inset,
                       size_t n) {
    for (uint8_t side = 0; side < 2; side++) {
        for (size_t l = 0; l < n; l++) {
            // Lanes are spread evenly about the axis: four give -1.5, -0.5, 0.5 and 1.5 pitches, a
            // single one gives 0.
            const double lateral =
                (static_cast<double>(l) - static_cast<double>(n - 1) / 2.0) * COLONY_LANE_PITCH_M;
            out.push_back(Port{centre, axis, length, lateral, inset, side});
        }
    }
}

}  // namespace

void Simulation::rebuild_ports() {
    std::vector<Port> list;
    PortRanges ranges;
    for (size_t f = 0; f < 2; f++) {
        const FactionState& fs = factions[f];
        PortRange& r = ranges.faction[f];
        r.start = list.size();

        // 1. Colonies: n load then n unload ports each; one fallback block at the home site.
        if (fs.colony_centres.empty()) {
            // Even a side without colonies owns one load and one unload port, which is why lookups
            // treat an empty colony list as one colony.
            const DVec3 c = normalize(home_sites[f]);
            push_colony_block(list, c, port_fallback_axis(c), 0.0, 0.0, 1);
        } else {
            for (size_t j = 0; j < fs.colony_centres.size(); j++) {
                const uint8_t kind = j < fs.colony_kinds.size() ? fs.colony_kinds[j] : 0;
                const size_t n = colony_ports_per_side(kind);
                if (j < fs.colony_frames.size()) {
                    const BuildingFrame& fr = fs.colony_frames[j];
                    push_colony_block(list, fr.up, fr.forward, fr.radius_m, inset_from_radius(fr.radius_m), n);
                } else {
                    const DVec3 c = normalize(fs.colony_centres[j]);
                    // Without a frame the inset is 0, so unit_in_port_lane reports no lane here
                    // and port_lane_target plans no detour.
                    push_colony_block(list, c, port_fallback_axis(c), 8.0, 0.0, n);
                }
            }
        }
        r.colony_end = list.size();

        // 2. Workshops.
        for (size_t t = 0; t < fs.workshops.size(); t++) {
            if (t < fs.workshop_frames.size()) {
                const BuildingFrame& fr = fs.workshop_frames[t];
                const double inset = inset_from_radius(fr.radius_m);
                push_pair(list, fr.up, fr.forward, fr.radius_m, inset, inset);
            } else {
                const DVec3& c = fs.workshops[t];
                const double inset = inset_from_radius(8.0);
                push_pair(list, c, port_fallback_axis(c), 8.0, inset, inset);
            }
        }
        r.workshop_end = list.size();

        // 3. Extractors: a load port only.
        for (const uint64_t bi : fs.extractor_buildings) {
            if (bi >= buildings.size()) continue;
            const Building& b = buildings[bi];
            const DVec3 n = b.normal;
            // The heading is flattened into the ground plane, since port_point expects a tangent
            // axis. If nothing is left of it, the fallback is used.
            const DVec3 axis =
                try_normalize(b.heading - glm::dot(b.heading, n) * n).value_or(port_fallback_axis(n));
            const double radius = spec(b.kind).radius_m;
            list.push_back(Port{n, axis, radius, 0.0, inset_from_radius(radius), 0});
        }
        r.extractor_end = list.size();

        // 4. Factories: the load port at the gate has no inset.
        for (size_t t = 0; t < fs.factory_gates.size(); t++) {
            if (t < fs.factory_frames.size()) {
                const BuildingFrame& fr = fs.factory_frames[t];
                push_pair(list, fr.up, fr.forward, fr.radius_m, 0.0, inset_from_radius(fr.radius_m));
            } else {
                const DVec3& g = fs.factory_gates[t];
                push_pair(list, g, port_fallback_axis(g), 0.0, 0.0, inset_from_radius(0.0));
            }
        }
        r.factory_end = list.size();

        // 5-7. Fuel plants, landing pads (no inset), ISRU plants.
        for (const BuildingFrame& fr : fs.fuel_plant_frames) {
            const double inset = inset_from_radius(fr.radius_m);
            push_pair(list, fr.up, fr.forward, fr.radius_m, inset, inset);
        }
        r.fuel_plant_end = list.size();
        for (const BuildingFrame& fr : fs.landing_pad_frames) push_pair(list, fr.up, fr.forward, fr.radius_m, 0.0, 0.0);
        r.pad_end = list.size();
        for (const BuildingFrame& fr : fs.isru_frames) {
            const double inset = inset_from_radius(fr.radius_m);
            push_pair(list, fr.up, fr.forward, fr.radius_m, inset, inset);
        }
    }
    ranges.total = list.size();

    ports = std::move(list);
    port_ranges = ranges;
    port_counts.assign(ranges.total, 0);
    port_lane_points.assign(ranges.total, {});
    // After a rebuild an old index may name a different port, so units drop their references.
    // Leaving units can go on, because exit_point is a position and not an index.
    std::fill(units.endpoint.begin(), units.endpoint.end(), -1);
    std::fill(units.service.begin(), units.service.end(), uint16_t{0});
    std::fill(units.dock_port.begin(), units.dock_port.end(), -1);
    std::fill(units.detour_port.begin(), units.detour_port.end(), -1);
    std::fill(units.phase.begin(), units.phase.end(), uint8_t{0});
}

std::optional<size_t> Simulation::colony_of_port(size_t faction, size_t port) const {
    if (faction > 1) return std::nullopt;
    const FactionState& fs = factions[faction];
    const size_t count = std::max<size_t>(fs.colony_centres.size(), 1);
    size_t b = port_ranges.faction[faction].start;
    for (size_t j = 0; j < count; j++) {
        // These block sizes must follow rebuild_ports exactly. A port beyond the last block
        // belongs to no colony and yields none.
        const uint8_t kind = j < fs.colony_kinds.size() ? fs.colony_kinds[j] : 0;
        const size_t n = colony_ports_per_side(kind);
        if (b <= port && port < b + 2 * n) return j;
        b += 2 * n;
    }
    return std::nullopt;
}

std::optional<DVec3> Simulation::port_slot_position(size_t u) const {
    const int32_t p = units.endpoint[u];
    if (!valid_port(p)) return std::nullopt;
    const Port& port = ports[static_cast<size_t>(p)];
    const uint16_t s = units.queue_slot[u];
    const double c = static_cast<double>(s % QUEUE_WIDTH);
    const double r = static_cast<double>(s / QUEUE_WIDTH);
    // Slots fill a row before starting the next one further out. Slot 0 sits 3.5 pitches to one
    // side of the lane, and slot QUEUE_WIDTH is directly behind it.
    return port_point(port, port.length + QUEUE_START_M + QUEUE_PITCH_M * r,
                      port.lateral + QUEUE_PITCH_M * (c - 3.5));
}

void Simulation::leave_port(size_t u) {
    const int32_t p = units.endpoint[u];
    if (!valid_port(p)) return;
    const Port& port = ports[static_cast<size_t>(p)];
    // The side direction is mirrored for unload ports, so the sign flip sends units from both
    // sides off toward the same side of the building.
    const double side = port.side == 0 ? EXIT_SIDE_M : -EXIT_SIDE_M;
    units.exit_point[u] = port_point(port, port.length + EXIT_ALONG_M, port.lateral + side);
    units.exiting[u] = 1;
    units.exit_tick[u] = tick;
    // Only a unit still within the building's radius keeps its port in dock_port. That makes
    // port_is_free hold the port for it and port_lane_step take it straight out first.
    const bool inside = port.inset > 0.0 && ground_distance_m(units.normal[u], port.centre) < port.length;
    units.dock_port[u] = inside ? p : -1;
    units.service[u] = 0;
    units.wait_timer[u] = 0;
    units.wait_status[u] = 0;
    units.queued[u] = 0;
    units.detour_port[u] = -1;
    units.phase[u] = 0;
    units.endpoint[u] = -1;
}

void Simulation::wait_beside_port(size_t u) {
    // This must come first, because leaving resets the timer and status set below.
    leave_port(u);
    units.wait_timer[u] = WAIT_BESIDE_TICKS;
    units.wait_status[u] = WAIT_BESIDE_STATUS;
}

bool Simulation::port_lane_step(size_t u, uint8_t status) {
    // False hands the unit back to the caller; true means its movement for this tick has been
    // decided here.
    if (units.exiting[u] == 0) return false;
    const DVec3 pos = units.normal[u];
    const auto stand_still = [&] {
        units.has_move[u] = 0;
        units.move_target[u] = pos;
    };

    uint8_t shown = status;
    if (units.wait_timer[u] != 0) {
        shown = units.wait_status[u];
    } else {
        // The limit is checked only when no wait is pending, so a unit told to wait is not cut
        // short. The comparison guards the unsigned subtraction against wrapping.
        const uint64_t since = tick >= units.exit_tick[u] ? tick - units.exit_tick[u] : 0;
        if (since > EXIT_GIVE_UP_TICKS) {
            units.exiting[u] = 0;
            units.dock_port[u] = -1;
            units.wait_status[u] = 0;
            units.wait_timer[u] = 0;
            stand_still();
            return false;
        }
    }

    units.ustatus[u] = shown;
    DVec3 target = units.exit_point[u];
    const int32_t d = units.dock_port[u];
    if (valid_port(d)) {
        const Port& port = ports[static_cast<size_t>(d)];
        // Until it is clear of the building by two unit radii, the unit aims straight down its
        // lane; turning for the exit point earlier would take it through the walls.
        if (ground_distance_m(pos, port.centre) < port.length + 2.0 * unit_radius * R) {
            target = port_point(port, port.length + EXIT_ALONG_M, port.lateral);
        }
    }

    const DVec3 diff = pos - target;
    if (glm::dot(diff, diff) <= arrive_tolerance_sq) {
        if (units.wait_timer[u] != 0) {
            // The wait runs down only while the unit stands at its target. After it reaches 0, the
            // next tick's arrival ends the exit.
            units.wait_timer[u]--;
        } else {
            units.exiting[u] = 0;
            units.dock_port[u] = -1;
            units.wait_status[u] = 0;
        }
        stand_still();
    } else {
        units.move_target[u] = target;
        units.has_move[u] = 1;
        units.attack_unit[u] = -1;
    }
    return true;
}

DVec3 Simulation::port_lane_target(size_t u, const DVec3& fallback) {
    const int32_t p = units.endpoint[u];
    const auto clear_detour = [&] {
        units.detour_port[u] = -1;
        units.phase[u] = 0;
    };
    // Ports without an inset are reached from outside and need no route round a building. Clearing
    // the state makes a later approach plan from scratch.
    if (units.service[u] != 0 || units.exiting[u] != 0 || !valid_port(p) ||
        !(ports[static_cast<size_t>(p)].inset > 0.0)) {
        clear_detour();
        return fallback;
    }
    const Port& port = ports[static_cast<size_t>(p)];
    const DVec3 pos = units.normal[u];
    const DVec3 dir = direction_from_centre(port, pos);
    const DVec3 a = port_side_axis(port);
    const std::optional<DVec3> s = side_normal(port);
    if (!s) return fallback;
    const double ad = glm::dot(a, dir);
    const double r = port.length + 5.0;

    if (units.detour_port[u] != p) {
        const double sd = glm::dot(*s, dir);
        int8_t o = 1;
        // Units go round on the side they are already on. Close to the centre line, odd and even
        // indices are split so that they do not all take the same way.
        if (sd > 0.05) o = 1;
        else if (sd < -0.05) o = -1;
        else o = (u % 2 == 1) ? -1 : 1;
        // Switches sides only if the waypoint abreast of the building is blocked here and open
        // there; with both blocked the first choice stays.
        if (!point_is_clear(port_point(port, 0.0, o * r), port.centre) &&
            point_is_clear(port_point(port, 0.0, -o * r), port.centre)) {
            o = static_cast<int8_t>(-o);
        }
        units.detour_side[u] = o;
        units.detour_port[u] = p;
        // ad is the cosine of the angle between the port's axis and the unit. Behind the building
        // (-0.9) it starts at phase 1, abreast (-0.2) at 2, slightly ahead (0.5) at 3, and in
        // front (0.9) it drives straight in.
        units.phase[u] = ad <= -0.7 ? 1 : ad <= 0.0 ? 2 : ad <= 0.72 ? 3 : 0;
        units.detour_tick[u] = tick;
    }

    if (units.phase[u] == 0) return fallback;
    // The clock is kept fresh while the unit is far off or not moving, so only time spent moving
    // near the building without reaching a waypoint counts toward giving up.
    if (ground_distance_m(pos, port.centre) > port.length + 30.0 || units.has_move[u] == 0 ||
        units.service[u] != 0) {
        units.detour_tick[u] = tick;
    }
    const uint64_t idle = tick >= units.detour_tick[u] ? tick - units.detour_tick[u] : 0;
    if (idle > DETOUR_GIVE_UP_TICKS) {
        units.phase[u] = 0;
        return fallback;
    }

    constexpr double K = 0.707106781187;
    const double o = static_cast<double>(units.detour_side[u]);
    DVec3 waypoint;
    switch (units.phase[u]) {
        // The waypoints lie on a circle 5 m outside the building, at 135, 90 and 45 degrees from
        // the port's axis; K is the cosine of 45 degrees.
        case 1: waypoint = port_point(port, -K * r, K * o * r); break;
        case 2: waypoint = port_point(port, 0.0, o * r); break;
        default: waypoint = port_point(port, K * r, K * o * r); break;
    }
    // Within 1.8 m the next phase begins. Phase 4 is past the last waypoint and becomes 0; with
    // detour_port still set, the detour is not planned again for this port.
    if (glm::length(pos - waypoint) * R > 1.8) return waypoint;
    units.phase[u] = static_cast<uint8_t>(std::min(units.phase[u] + 1, 4));
    units.detour_tick[u] = tick;
    if (units.phase[u] < 4) return waypoint;
    units.phase[u] = 0;
    return fallback;
}

bool Simulation::point_is_clear(const DVec3& point, const DVec3& centre) const {
    for (const Building& b : buildings) {
        if (!b.state.is_operational()) continue;
        // The building at the given centre is the port's own, and its surroundings must not count
        // as blocked.
        if (ground_distance_m(b.normal, centre) < 0.2) continue;
        if (ground_distance_m(b.normal, point) <= spec(b.kind).radius_m + 1.5) return false;
    }
    if (rock_seed) {
        for (const scatter::Rock& rock : scatter::rocks_in_radius(*rock_seed, point, 12.0 / R)) {
            // Rock radii are angles, so the 1.5 m margin is converted to match.
            if (ground_angle(rock.centre, point) <= rock.radius + 1.5 / R) return false;
        }
    }
    return true;
}

bool Simulation::port_is_free(size_t port, size_t u) const {
    if (port >= ports.size() || units.empty()) return true;
    const Port& p = ports[port];
    const double reach = (p.length + 7.5) / R;
    for (size_t k = 0; k < units.size(); k++) {
        // Only other live units on their way out can block a port, and only until they are 7.5 m
        // beyond its length. Units heading in are not considered.
        if (k == u || !units.live(k) || units.exiting[k] == 0) continue;
        if (units.dock_port[k] != static_cast<int64_t>(port)) continue;
        if (glm::length(units.normal[k] - p.centre) <= reach) return false;
    }
    return true;
}

bool Simulation::unit_in_port_lane(size_t u, size_t port, double margin_m) const {
    if (port >= ports.size()) return false;
    const Port& p = ports[port];
    if (!(p.inset > 0.0)) return false;
    const std::optional<DVec3> s = side_normal(p);
    if (!s) return false;
    const DVec3 pos = units.normal[u];
    const double d = ground_distance_m(pos, p.centre);
    if (d > margin_m + p.length) return false;
    const DVec3 dir = direction_from_centre(p, pos);
    const double across = glm::dot(*s, dir) * d;
    // Off-axis lanes are narrow, 1.8 m to either side, so that a unit is not taken to be in its
    // neighbour's lane. A single port accepts the building's width plus 2 m: with length 8, up to
    // 10 m across.
    const double width = std::abs(p.lateral) > 0.1 ? 1.8 : p.length + 2.0;
    // The second test keeps to the port's own half of the building, with half a metre of slack
    // behind the centre.
    return std::abs(across - p.lateral) < width && glm::dot(port_side_axis(p), dir) * d > -0.5;
}

}  // namespace vesk
