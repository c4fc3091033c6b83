// Which colony store port a unit fetches from or delivers to: its own colony first, spread
// over the colony's ports by how many units each already has, foreign colonies close by once
// the home ports are crowded.

#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "core/env.h"
#include "core/numeric.h"
#include "simulation/logistics/ports.h"
#include "simulation/simulation.h"

namespace vesk {
namespace {

// Picks the store port for a unit by scoring ports in metres, with waiting units and a busy lane
// added as extra distance. A ColonyWalk lays the side's ports out as one block per colony, load
// ports first and unload ports after them, and works out distances on demand. The two main
// choosers decide which colonies take part, then offer their ports to a PortPick, which prefers
// ports that are not crowded. Nothing here reserves a port: the counts come from the caller, who
// must update them between units for the load to spread.
constexpr float HAULING_PRESENT = 0.001f;
// Each unit at a port weighs as much as 25 m of extra walking.
constexpr double COST_PER_UNIT_M = 25.0;
constexpr double COST_BUSY_LANE_M = 45.0;
// A port with more units than this is crowded; home ports all at 4 or more are saturated.
constexpr uint16_t CROWDED_ABOVE = 3;
constexpr uint16_t SATURATED_AT = 4;
// How far from the unit a foreign colony may lie when the home ports are saturated.
constexpr double FOREIGN_REACH_M = 700.0;
constexpr double QUEUE_COST_M = 12.0;
// The side's capacity without warehouses; warehouse_capacity is added on top.
constexpr float HAULING_BASE_REGOLITH_CAP = 230.0f;
constexpr float HAULING_BASE_METAL_CAP = 250.0f;

// The tick is tested first, so the environment flag is looked up only on every 300th tick.
bool logdbg_due(uint64_t tick) { return tick % 300 == 0 && env::flag_once("VESK_LOGDBG"); }

// A port beyond the span counts as empty, so a short or empty span is valid input.
uint16_t count_at(std::span<const uint16_t> counts, size_t p) { return p < counts.size() ? counts[p] : 0; }

uint32_t colony_id(const FactionState& f, size_t j) { return j < f.colony_ids.size() ? f.colony_ids[j] : 0; }

// The colonies of a side as the choosers walk them: at least one, the home site standing in
// for a side without colonies.
struct ColonyWalk {
    // A reference into the simulation, so a walk must not outlive the call that built it.
    const FactionState& f;
    size_t count;
    std::vector<simulation::ColonyBlock> blocks;
    const DVec3 pos;
    const DVec3 home_site;
    // Distances are asked for a few colonies only; below zero until first asked.
    mutable std::vector<double> known_m;

    // `count` is at least 1 and is declared before known_m, which is sized from it; members are
    // initialised in the order of declaration.
    ColonyWalk(const Simulation& sim, size_t faction, const DVec3& from)
        : f(sim.factions[faction]),
          count(std::max<size_t>(f.colony_centres.size(), 1)),
          pos(from),
          home_site(sim.home_sites[faction]),
          known_m(count, -1.0) {
        // Port numbers run on from colony to colony, so the blocks must be built in order. With a
        // start of 10 and 3 ports per side, 10 to 12 load, 13 to 15 unload, and the next colony
        // starts at 16.
        size_t start = sim.port_ranges.faction[faction].start;
        blocks.reserve(count);
        for (size_t j = 0; j < count; j++) {
            // A colony without a recorded kind is treated as kind 0, which still gives it a block
            // and keeps later port numbers in step.
            const uint8_t kind = j < f.colony_kinds.size() ? f.colony_kinds[j] : 0;
            blocks.push_back({start, simulation::colony_ports_per_side(kind)});
            start += 2 * blocks.back().per_side;
        }
    }
    double distance_m(size_t j) const {
        if (known_m[j] < 0.0) {
            const DVec3& centre = j < f.colony_centres.size() ? f.colony_centres[j] : home_site;
            known_m[j] = ground_distance_m(pos, centre);
        }
        return known_m[j];
    }
    // A colony carrying the home id exists.
    bool home_known(uint32_t home) const {
        if (home == 0) return false;
        for (size_t j = 0; j < count; j++) {
            if (colony_id(f, j) == home) return true;
        }
        return false;
    }
    // Home 0 means no home, so it must not match a colony whose id is also 0.
    bool is_home(size_t j, uint32_t home) const { return home != 0 && colony_id(f, j) == home; }
    // For a unit without a known home: its own id, any colony when it has none, and colonies
    // without an id.
    bool id_admits(size_t j, uint32_t home) const {
        const uint32_t id = colony_id(f, j);
        return id == home || home == 0 || id == 0;
    }
};

// The two minima of the choosers: the best port that is not crowded, and the best overall.
struct PortPick {
    std::optional<std::pair<size_t, double>> open;
    std::optional<std::pair<size_t, double>> any;

    // Both comparisons are strict, so on equal cost the port offered first stays: the lower colony
    // index, then the lower port number.
    void offer(size_t port, double cost, uint16_t count) {
        if (count <= CROWDED_ABOVE && (!open || cost < open->second)) open = {port, cost};
        if (!any || cost < any->second) any = {port, cost};
    }
    // A port that is not crowded wins even if a crowded one is cheaper; crowded ports are used
    // only when there is nothing else.
    std::optional<std::pair<size_t, double>> result() const { return open ? open : any; }
};

}  // namespace

double Simulation::port_cost(size_t port, double distance_m, std::span<const uint16_t> counts) const {
    const bool busy = port < port_lane_busy.size() && port_lane_busy[port] == 1;
    // At 100 m with 2 units and a busy lane the cost is 100 + 50 + 45 = 195, so a free port at 150
    // m is chosen before it.
    return distance_m + COST_PER_UNIT_M * count_at(counts, port) + (busy ? COST_BUSY_LANE_M : 0.0);
}

std::optional<size_t> Simulation::choose_load_port(size_t faction, const DVec3& pos, uint32_t home, float stock,
                                                   bool regolith, std::span<const uint16_t> counts) const {
    if (stock <= HAULING_PRESENT) return std::nullopt;
    const ColonyWalk walk(*this, faction, pos);
    const FactionState& f = walk.f;

    std::vector<float> held(walk.count);
    bool some_stock = false;
    for (size_t j = 0; j < walk.count; j++) {
        // A colony without a store building of its own is judged by the side's common stock.
        float s = regolith ? f.resources.regolith : f.resources.water;
        if (const std::optional<size_t> b = colony_store_building(faction, j)) {
            s = regolith ? std::fmax(buildings[*b].store, 0.0f) : buildings[*b].feed_b;
        }
        held[j] = s;
        some_stock = some_stock || s > HAULING_PRESENT;
    }

    const bool known = walk.home_known(home);
    bool saturated = false;
    if (known) {
        // The least used home port decides: counts of 4, 5 and 4 are saturated, while 4, 3 and 5
        // are not, since one port still has room.
        std::optional<uint16_t> least;
        for (size_t j = 0; j < walk.count; j++) {
            if (!walk.is_home(j, home)) continue;
            for (size_t p = walk.blocks[j].start; p < walk.blocks[j].start + walk.blocks[j].per_side; p++) {
                least = std::min(least.value_or(count_at(counts, p)), count_at(counts, p));
            }
        }
        saturated = least && *least >= SATURATED_AT;
    }

    PortPick pick;
    for (size_t j = 0; j < walk.count; j++) {
        bool takes_part = walk.id_admits(j, home);
        if (known) {
            // Home ports stay in the running when saturated. They are all crowded by then, so a
            // foreign port within reach that is not crowded wins, and otherwise the cheapest of
            // all does.
            takes_part = walk.is_home(j, home) || (saturated && walk.distance_m(j) <= FOREIGN_REACH_M);
        }
        // Colonies with nothing to fetch are dropped only if some colony has stock. If none shows
        // any, the filter is off and a port is still found.
        if (!takes_part || (some_stock && held[j] <= HAULING_PRESENT)) continue;
        const simulation::ColonyBlock& blk = walk.blocks[j];
        for (size_t p = blk.start; p < blk.start + blk.per_side; p++) {
            pick.offer(p, port_cost(p, walk.distance_m(j), counts), count_at(counts, p));
        }
    }
    if (const auto r = pick.result()) return r->first;
    return std::nullopt;
}

// Mirrors the load chooser on the unload half of each block, with free room in the stores taking
// the place of stock.
std::optional<size_t> Simulation::choose_unload_port(size_t faction, const DVec3& pos, uint32_t home, float stock,
                                                     bool regolith, std::span<const uint16_t> counts) const {
    const bool dbg = logdbg_due(tick);
    const ColonyWalk walk(*this, faction, pos);
    const FactionState& f = walk.f;

    std::vector<uint8_t> room(walk.count);
    bool any_room = false;
    for (size_t j = 0; j < walk.count; j++) {
        room[j] = colony_free_capacity(faction, j, regolith) > HAULING_PRESENT ? 1 : 0;
        any_room = any_room || room[j] != 0;
    }
    const float cap = (regolith ? HAULING_BASE_REGOLITH_CAP : HAULING_BASE_METAL_CAP) + f.warehouse_capacity;
    // Gives up only when no colony has room and the side's total is at its cap as well. With 100
    // of warehouse capacity the metal cap is 350; below that, a port is still sought although no
    // store reports room.
    if (!any_room && stock >= cap - HAULING_PRESENT) {
        if (dbg) fmt::print(stderr, "LOGDBG unload f{}: все хранилища полны\n", faction);
        return std::nullopt;
    }

    const bool known = walk.home_known(home);
    bool full = false;
    bool saturated = false;
    if (known) {
        std::optional<uint16_t> least;
        bool home_room = false;
        for (size_t j = 0; j < walk.count; j++) {
            // Home stores without room are left out here, so their quiet ports cannot hide that
            // the usable ones are saturated.
            if (!walk.is_home(j, home) || room[j] == 0) continue;
            home_room = true;
            const simulation::ColonyBlock& blk = walk.blocks[j];
            for (size_t p = blk.start + blk.per_side; p < blk.start + 2 * blk.per_side; p++) {
                least = std::min(least.value_or(count_at(counts, p)), count_at(counts, p));
            }
        }
        // Full means that no home store has room. That counts as saturated too, but goes further:
        // below it admits colonies at any distance, while saturation alone admits those within 700
        // m.
        full = !home_room;
        saturated = full || (least && *least >= SATURATED_AT);
    }

    PortPick pick;
    for (size_t j = 0; j < walk.count; j++) {
        bool takes_part = walk.id_admits(j, home);
        if (known) takes_part = (saturated && walk.distance_m(j) <= FOREIGN_REACH_M) || walk.is_home(j, home) || full;
        if (!takes_part) {
            if (dbg) fmt::print(stderr, "LOGDBG unload f{}: склад {} чужой колонии (home {})\n", faction, j, home);
            continue;
        }
        // When the home stores are full, this removes them as long as another colony has room.
        if (any_room && room[j] == 0) continue;
        const simulation::ColonyBlock& blk = walk.blocks[j];
        for (size_t p = blk.start + blk.per_side; p < blk.start + 2 * blk.per_side; p++) {
            pick.offer(p, port_cost(p, walk.distance_m(j), counts), count_at(counts, p));
        }
    }
    const auto result = pick.result();
    if (dbg) {
        const std::string shown =
            result ? fmt::format("Some(({}, {}))", result->first, shortest(result->second)) : std::string("None");
        fmt::print(stderr, "LOGDBG unload f{}: итог {} (складов {})\n", faction, shown, f.colony_centres.size());
    }
    if (result) return result->first;
    return std::nullopt;
}

// A simpler choice that looks at neither free room nor crowding: one port per colony, rated by
// distance and queue.
std::optional<size_t> Simulation::nearest_unload_port(size_t faction, const DVec3& pos, uint32_t home,
                                                      std::span<const uint16_t> queue_counts) const {
    const ColonyWalk walk(*this, faction, pos);
    std::optional<std::pair<size_t, double>> best;
    for (size_t j = 0; j < walk.count; j++) {
        const uint32_t id = colony_id(walk.f, j);
        if (home != 0 && j < walk.f.colony_ids.size() && id != home && id != 0) continue;
        // The first unload port stands for the whole colony.
        const size_t port = walk.blocks[j].start + walk.blocks[j].per_side;
        // Five units queued at 50 m cost 50 + 60 = 110, so an empty port at 100 m is preferred.
        const double cost = walk.distance_m(j) + QUEUE_COST_M * count_at(queue_counts, port);
        if (!best || cost < best->second) best = {port, cost};
    }
    // There is no result when the unit has a home and every colony carries some other non-zero id.
    if (best) return best->first;
    return std::nullopt;
}

}  // namespace vesk
