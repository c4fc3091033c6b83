// QueueTessarin and UnqueueTessarin. The factories of a side are found by side index, so any
// non-zero faction byte reaches side 1's factories; side-level lines print the byte as given.

#include <glm/geometric.hpp>
#include <limits>
#include <optional>

#include "core/log.h"
#include "core/numeric.h"
#include "simulation/production/power.h"
#include "simulation/orders/factory_queue.h"
#include "simulation/simulation.h"
#include "world/building_frame.h"

namespace vesk::simulation {
namespace {

// Adds one unit to a production queue or takes one away. Both orders gather the side's factories
// from sim.buildings, pick one by gate direction when the command names a gate and by queue length
// otherwise, and fall back to the side-level queue in FactionState when no factory qualifies. An
// order therefore changes one building's count or the side's count, not both. present_gate turns a
// vector that names no gate into nullopt, so later steps see either a normalised direction or
// none.
std::optional<DVec3> present_gate(const DVec3& gate) {
    if (!gate_present(gate)) return std::nullopt;
    return normalize(gate);
}

DVec3 gate_point(const Building& b) { return normalize(building_frame(b).gate); }

// Construction state is left to the callers: adding demands an operational factory, while removing
// accepts one in any state.
bool is_factory_of(const Building& b, size_t side) {
    return side_index(b.faction) == side && b.kind == BuildingKind::TessFactory;
}

// The candidate whose gate point is nearest to g; a later one replaces only when strictly nearer.
std::optional<size_t> nearest_by_gate(const Simulation& sim, const std::vector<size_t>& cands, const DVec3& g) {
    // Stays unset for an empty candidate list, which sends both callers to the side-level queue.
    std::optional<size_t> best;
    double best_angle = 0.0;
    for (size_t i : cands) {
        const double a = ground_angle(gate_point(sim.buildings[i]), g);
        if (!best || a < best_angle) {
            best = i;
            best_angle = a;
        }
    }
    return best;
}

}  // namespace

void apply_arm(Simulation& sim, const cmd::QueueTessarin& c) {
    auto& lg = log::target("vesk::simulation");
    const size_t s = side_index(c.faction);
    FactionState& f = sim.factions[s];
    const std::optional<DVec3> g = present_gate(c.gate);

    std::vector<size_t> cands;
    for (size_t i = 0; i < sim.buildings.size(); i++) {
        const Building& b = sim.buildings[i];
        // A factory still under construction takes no new orders; if the side has no other, the
        // order goes to the side-level queue.
        if (is_factory_of(b, s) && b.state.is_operational()) cands.push_back(i);
    }
    std::optional<size_t> chosen;
    if (g) {
        chosen = nearest_by_gate(sim, cands, *g);
    } else {
        for (size_t i : cands) {
            // Without a gate the shortest queue wins and a tie keeps the lower index: queues 3, 1,
            // 1 give the second factory.
            if (!chosen || sim.buildings[i].queue < sim.buildings[*chosen].queue) chosen = i;
        }
    }
    if (chosen) {
        Building& b = sim.buildings[*chosen];
        b.queue = sat_add(b.queue, 1u);
        const GateRally frame = building_frame(b);
        f.order_gate = normalize(frame.gate);
        f.order_rally = normalize(frame.rally);
        lg.info("BUS QueueTessarin: сторона {}, фабрика {} — очередь {} шт (металл {}/20, тик {})", s, *chosen,
                b.queue, shortest(f.factory_metal), sim.tick);
        // Leaving here keeps the same unit from being counted again on the side-level queue.
        return;
    }

    uint8_t spread = 0;
    if (g) {
        f.order_gate = *g;
        // The rally is read only on this path, which is why the command's check demands a usable
        // direction just when a gate is present.
        f.order_rally = normalize(c.rally);
        f.order_gate_set = 1;
        std::optional<size_t> nearest;
        double best_angle = 0.0;
        for (size_t k = 0; k < f.factory_gates.size(); k++) {
            const double a = ground_angle(normalize(f.factory_gates[k]), *g);
            if (!nearest || a < best_angle) {
                nearest = k;
                best_angle = a;
            }
        }
        // The spread list may be shorter than the gate list, so the index is tested again; without
        // an entry the spread stays 0.
        if (nearest && *nearest < f.factory_spread.size()) spread = f.factory_spread[*nearest];
    } else {
        // Entry 0 of both lists is read below, so both must be filled. The refusal comes before
        // any field of the side has changed.
        if (f.factory_gates.empty() || f.factory_rallies.empty()) {
            lg.info("BUS QueueTessarin: у стороны {} нет готовой фабрики — отказ", c.faction);
            return;
        }
        f.order_gate = f.factory_gates[0];
        f.order_rally = f.factory_rallies[0];
        f.order_gate_set = 0;
        spread = f.factory_spread.empty() ? 0 : f.factory_spread[0];
    }
    f.order_spread = spread;
    f.factory_progress = 0.0f;
    f.factory_queue = sat_add(f.factory_queue, 1u);
    lg.info("BUS QueueTessarin: сторона {}, очередь {} шт, металла на фабрике {}/20 (тик {})", c.faction,
            f.factory_queue, shortest(f.factory_metal), sim.tick);
}

void apply_arm(Simulation& sim, const cmd::UnqueueTessarin& c) {
    const size_t s = side_index(c.faction);
    FactionState& f = sim.factions[s];
    const std::optional<DVec3> g = present_gate(c.gate);

    std::vector<size_t> cands;
    for (size_t i = 0; i < sim.buildings.size(); i++) {
        const Building& b = sim.buildings[i];
        // With a gate the nearest factory is meant even if its queue is empty, so the removal does
        // not slip to another one. Without a gate only factories with something to remove count.
        if (is_factory_of(b, s) && (g || b.queue != 0)) cands.push_back(i);
    }
    std::optional<size_t> chosen;
    if (g) {
        chosen = nearest_by_gate(sim, cands, *g);
    } else {
        for (size_t i : cands) {
            // The mirror of adding: the longest queue gives up a unit, and a tie keeps the lower
            // index, so 2, 5, 5 picks the second.
            if (!chosen || sim.buildings[i].queue > sim.buildings[*chosen].queue) chosen = i;
        }
    }
    if (chosen) {
        Building& b = sim.buildings[*chosen];
        b.queue = sat_sub(b.queue, 1u);
        // An emptied queue drops its partial work, so the next order at this factory starts from
        // zero.
        if (b.queue == 0) b.order_progress = 0.0f;
        log::target("vesk::simulation")
            .info("BUS UnqueueTessarin: сторона {}, фабрика {} — очередь {} шт (тик {})", s, *chosen, b.queue,
                  sim.tick);
    } else {
        f.factory_queue = sat_sub(f.factory_queue, 1u);
    }
    // The side's progress is cleared only when nothing is queued anywhere on the side: 0 at side
    // level plus buildings with 1 and 2 gives 3 and keeps it. Saturating addition matters here,
    // since a sum that wrapped to 0 would look like an empty side.
    uint32_t total = f.factory_queue;
    for (const Building& b : sim.buildings) {
        if (side_index(b.faction) == s) total = sat_add(total, b.queue);
    }
    if (total == 0) f.factory_progress = 0.0f;
}

}  // namespace vesk::simulation
