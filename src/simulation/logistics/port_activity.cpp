// Building port activity: which ports and ramp lanes of each building are in use,
// from the units' port assignments, for the snapshot and the AI observation.

#include "simulation/logistics/port_activity.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "simulation/logistics/ports.h"
#include "world/gates.h"
#include "world/kind_scales.h"
#include "simulation/simulation.h"

namespace vesk {

namespace {

// Works out, per building, which ports and ramp lanes are busy, by reading the units and writing
// nothing back. port_activity first marks each port as occupied or transferring, then gathers per
// side the units that have a port as ramp candidates, and last visits the buildings and fills one
// entry each. Some kinds are judged by where units stand on the ramps, others by looking up their
// ports in the table that rebuild_ports laid out. That lookup relies on buildings being counted
// here in the order in which their ports were appended.
uint8_t ramp_bits(const Building& b, std::span<const PortCandidate> candidates) {
    return gates::point_on_ramp(b.kind, b.normal, b.heading, horizontal_kind_scale(b.kind), candidates);
}

// Load (w) and unload (u) lanes of a kind from the ramp bits.
std::pair<uint8_t, uint8_t> lanes_of(BuildingKind kind, uint8_t bits) {
    // The ramp bits hold load lanes lowest and unload lanes above them. For a Warehouse, bits 0x21
    // give load mask 1 (lane 0) and unload mask 2 (lane 1); for the default kinds, bits 2 means
    // unload only.
    switch (kind) {
        case BuildingKind::Warehouse: return {static_cast<uint8_t>(bits & 0x0F), static_cast<uint8_t>(bits >> 4)};
        case BuildingKind::Reactor: return {0, 0};
        case BuildingKind::Extractor:
        case BuildingKind::Compressor: return {static_cast<uint8_t>(bits & 1), 0};
        default: return {static_cast<uint8_t>(bits & 1), static_cast<uint8_t>((bits >> 1) & 1)};
    }
}

// Indices computed past the table read as idle, so callers can add offsets without a range check.
uint8_t at(const std::vector<uint8_t>& v, size_t i) { return i < v.size() ? v[i] : 0; }

// The index of value in list, if present.
std::optional<size_t> position_of(const std::vector<uint64_t>& list, uint64_t value) {
    for (size_t m = 0; m < list.size(); m++) {
        if (list[m] == value) return m;
    }
    return std::nullopt;
}

}  // namespace

std::vector<PortActivity> Simulation::port_activity() const {
    const size_t np = ports.size();
    std::vector<uint8_t> occupied(np, 0), transfer(np, 0);

    // 1. Occupied and transferring ports.
    for (size_t i = 0; i < units.size(); i++) {
        const int32_t ep = units.endpoint[i];
        // A unit in service marks its endpoint as occupied; it also marks a transfer once service
        // reaches 16, but only at ports with an inset.
        if (units.service[i] != 0 && ep >= 0 && valid_port(ep)) {
            const size_t p = static_cast<size_t>(ep);
            occupied[p] = 1;
            if (units.service[i] >= 16 && ports[p].inset > 0.0) transfer[p] = 1;
        }
        // leave_port has already cleared the endpoint, so a leaving unit is traced through
        // dock_port, which is -1 when it did not start inside.
        if (units.exiting[i] != 0 && valid_port(units.dock_port[i])) {
            occupied[static_cast<size_t>(units.dock_port[i])] = 1;
        }
        // A unit that has entered the lane counts before its service starts. The sign check must
        // come before the cast; an index past the table is rejected inside unit_in_port_lane.
        if (units.service[i] == 0 && units.exiting[i] == 0 && ep >= 0 &&
            unit_in_port_lane(i, static_cast<size_t>(ep), 6.0)) {
            occupied[static_cast<size_t>(ep)] = 1;
        }
    }

    // 2. Ramp candidates per side.
    std::array<std::vector<PortCandidate>, 2> candidates;
    for (size_t i = 0; i < units.size(); i++) {
        if (!units.live(i)) continue;
        // Leaving units still stand on the ramp of the port they came from, so that port is the
        // one used for them.
        const int32_t p = units.exiting[i] != 0 ? units.dock_port[i] : units.endpoint[i];
        if (!valid_port(p)) continue;
        const Port& port = ports[static_cast<size_t>(p)];
        candidates[side_index(units.faction[i])].push_back(
            PortCandidate{units.normal[i], port.centre, static_cast<uint8_t>(port.side & 1), port.lateral});
    }

    // 3. The buildings.
    std::array<size_t, 2> colony_counter{}, workshop_counter{}, factory_counter{};
    std::vector<PortActivity> out(buildings.size());
    for (size_t bi = 0; bi < buildings.size(); bi++) {
        const Building& b = buildings[bi];
        PortActivity& a = out[bi];
        // Skipped buildings keep an all-zero entry and do not advance the counters below.
        if (!b.state.is_operational()) continue;
        const size_t s = side_index(b.faction);
        const FactionState& f = factions[s];
        const PortRange& range = port_ranges.faction[s];
        const auto ramp_test = [&] {
            const auto [w, u] = lanes_of(b.kind, ramp_bits(b, candidates[s]));
            a.load_lanes = w;
            a.unload_lanes = u;
            a.port_load_active = w != 0;
            a.port_unload_active = u != 0;
            return std::pair{w, u};
        };

        switch (b.kind) {
            case BuildingKind::MainBase:
            case BuildingKind::Warehouse: {
                // This break comes before the counter steps, so an unpowered Warehouse takes no
                // colony position. The positions must match colony_centres, or a building would
                // read its neighbour's ports.
                if (b.kind == BuildingKind::Warehouse && b.powered == 0) break;
                const size_t d = colony_counter[s]++;
                ramp_test();
                if (d >= std::max<size_t>(f.colony_centres.size(), 1)) break;
                size_t start = range.start;
                // Blocks differ in size, so the start is summed over the earlier colonies. With
                // kinds 0 and 1, colony 1 starts 2 ports in: its load ports are offsets 2 to 5 and
                // its unload ports 6 to 9.
                for (size_t k = 0; k < d; k++) {
                    start += 2 * simulation::colony_ports_per_side(k < f.colony_kinds.size() ? f.colony_kinds[k] : 0);
                }
                const size_t n = simulation::colony_ports_per_side(d < f.colony_kinds.size() ? f.colony_kinds[d] : 0);
                for (size_t q = start; q < start + n; q++) a.port_load_transfer_active |= at(transfer, q);
                for (size_t q = start + n; q < start + 2 * n; q++) a.port_unload_transfer_active |= at(transfer, q);
                break;
            }
            case BuildingKind::Fabricator: {
                const size_t k = workshop_counter[s]++;
                if (k >= f.workshops.size()) break;
                const size_t q = range.colony_end + 2 * k;
                a.port_load_active = a.load_lanes = at(occupied, q);
                a.port_unload_active = a.unload_lanes = at(occupied, q + 1);
                a.port_load_transfer_active = at(transfer, q);
                a.port_unload_transfer_active = at(transfer, q + 1);
                break;
            }
            case BuildingKind::Extractor: {
                if (b.powered == 0) break;
                const auto m = position_of(f.extractor_buildings, bi);
                if (!m) break;
                const size_t q = range.workshop_end + *m;
                a.port_load_active = a.load_lanes = at(occupied, q);
                a.port_load_transfer_active = at(transfer, q);
                break;
            }
            case BuildingKind::TessFactory: {
                // Unlike the Warehouse, a factory takes its position before the power test, so an
                // unpowered one still uses up a number.
                const size_t c = factory_counter[s]++;
                if (b.powered != 1 || c >= f.factory_gates.size()) break;
                const size_t q = range.extractor_end + 2 * c + 1;
                a.port_unload_active = a.unload_lanes = at(occupied, q);
                a.port_unload_transfer_active = at(transfer, q);
                break;
            }
            case BuildingKind::FuelPlant: {
                if (b.powered == 0) break;
                const auto [w, u] = ramp_test();
                const auto m = position_of(f.fuel_plants, bi);
                if (!m) break;
                const size_t q = range.factory_end + 2 * *m;
                // A transfer at either port of the plant lights both flags, each limited to a side
                // whose ramp is in use.
                if (at(transfer, q) != 0 || at(transfer, q + 1) != 0) {
                    a.port_load_transfer_active = w;
                    a.port_unload_transfer_active = u;
                }
                break;
            }
            case BuildingKind::LandingPad:
            case BuildingKind::Compressor:
            case BuildingKind::Electrolyzer:
            case BuildingKind::Sabatier: {
                if (b.kind != BuildingKind::LandingPad && b.powered == 0) break;
                const auto [w, u] = ramp_test();
                for (size_t p = 0; p < np; p++) {
                    // These kinds find their ports by position: a port belongs to the building
                    // when their centres lie within 1 m. The first transferring one settles it.
                    if (transfer[p] == 0 || ground_distance_m(ports[p].centre, b.normal) > 1.0) continue;
                    a.port_load_transfer_active = w != 0;
                    a.port_unload_transfer_active = u != 0;
                    break;
                }
                break;
            }
            case BuildingKind::Reactor: break;
        }
    }
    return out;
}

}  // namespace vesk
