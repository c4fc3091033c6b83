/*
 * Builds one side's view of a snapshot. The positions of its live units are gathered first,
 * because they decide which foreign units, buildings and hoppers are visible and which deposits
 * count as nearest. A side with no live unit therefore sees nothing foreign and gets no deposits,
 * but still receives its own buildings, hoppers, resources and latest refusal. Distances are
 * chords between unit directions, multiplied by R where metres are needed.
 */
#include "app/remote/llm_observe.h"

#include <algorithm>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "app/lookups/frame_helpers.h"

namespace vesk::app {

namespace {

std::string deposit_label(DepositKind k) {
    switch (k) {
        case DepositKind::Regolith: return "Залежь реголита";
        case DepositKind::Ore: return "Рудная жила";
        case DepositKind::Ice: return "Ледяная залежь";
    }
    // Reached only for a value outside the enumerators.
    return {};
}

// The 700 m test against every own unit, after an exact pre-test: a point farther than the
// chord from the own units' bounding box in any coordinate is farther from each of them.
struct Sight {
    const std::vector<DVec3>& own;
    DVec3 lo{0.0};
    DVec3 hi{0.0};

    explicit Sight(const std::vector<DVec3>& units) : own(units) {
        // With no units the box stays at the origin, and near_box answers false through its final
        // test.
        if (own.empty()) return;
        lo = hi = own.front();
        for (const DVec3& q : own) {
            lo = glm::min(lo, q);
            hi = glm::max(hi, q);
        }
    }
    bool near_box(const DVec3& p) const {
        // Equality is rejected too, matching the strict `<` in sees. For a chord of 0.1 and lo.x =
        // 0.5, a point at x = 0.4 is already out.
        for (int k = 0; k < 3; ++k)
            if (p[k] <= lo[k] - LLM_SIGHT_CHORD || p[k] >= hi[k] + LLM_SIGHT_CHORD) return false;
        return !own.empty();
    }
    bool sees(const DVec3& p) const {
        if (!near_box(p)) return false;
        for (const DVec3& q : own)
            if (glm::length(p - q) < LLM_SIGHT_CHORD) return true;
        return false;
    }
};

}  // namespace

llm_link::LlmObservation llm_observation(const WorldSnapshot& s, uint8_t side,
                                         const std::optional<PlacementRefusal>& ui_refusal) {
    llm_link::LlmObservation obs;
    obs.tick = s.tick;
    obs.side = side;
    std::vector<DVec3> own;
    // The shortest of the three arrays bounds the index, so i is valid in each of them.
    const size_t n = std::min({s.normal.size(), s.faction.size(), s.state.size()});
    for (size_t i = 0; i < n; ++i)
        if (s.state[i] != UNIT_DEAD && s.faction[i] == side) own.push_back(s.normal[i]);
    const Sight sight(own);
    for (size_t i = 0; i < n; ++i) {
        if (s.state[i] == UNIT_DEAD) continue;
        // A cheap rejection for foreign units; filter_by_range makes the actual decision for those
        // left.
        if (s.faction[i] != side && !sight.near_box(s.normal[i])) continue;
        if (filter_by_range(static_cast<uint32_t>(i), s.faction, s.normal, side, own, LLM_SIGHT_CHORD))
            obs.units.push_back({s.normal[i], static_cast<uint32_t>(i), s.faction[i]});
    }
    for (const SnapshotBuilding& b : s.buildings)
        if (b.faction == side || sight.sees(b.normal))
            obs.buildings.push_back({std::string(debug_name(b.kind)), b.normal,
                                     static_cast<uint8_t>(b.state.tag == BuildingState::Tag::Operational ? 1 : 0),
                                     b.faction});
    if (!own.empty()) {
        DVec3 sum(0.0);
        for (const DVec3& d : own) sum += d;
        // The focus is the units' mean direction: (1,0,0) and (0,1,0) give about (0.707, 0.707,
        // 0). Units that cancel out exactly have no mean direction, so the first unit stands in
        // and a division by zero is avoided.
        const DVec3 focus = glm::length(sum) > 0.0 ? sum / glm::length(sum) : own.front();
        std::vector<std::pair<double, size_t>> order;
        // Deposits with an amount of 1 or less are left out before ranking, so they take none of
        // the places shown.
        for (size_t i = 0; i < s.deposits.size(); ++i)
            if (s.deposits[i].amount > 1.0f) order.emplace_back(glm::length(s.deposits[i].normal - focus), i);
        // Deposits at equal distance keep their snapshot order, which makes the cut below
        // repeatable.
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        if (order.size() > LLM_DEPOSITS_SHOWN) order.resize(LLM_DEPOSITS_SHOWN);
        for (const auto& [distance, i] : order) {
            const Deposit& d = s.deposits[i];
            // The index sent is the deposit's place in the snapshot, not its rank by distance.
            obs.deposits.push_back({deposit_label(d.kind), i, d.normal, d.amount});
        }
    }
    for (const SnapshotHopper& h : s.hoppers) {
        if (h.faction != side && !sight.sees(h.normal)) continue;
        llm_link::ObsHopper o;
        // The first operational pad of the hopper's own faction in range wins, not the nearest; if
        // none matches, pad_idx keeps its default.
        for (size_t i = 0; i < s.buildings.size(); ++i) {
            const SnapshotBuilding& b = s.buildings[i];
            if (b.kind == BuildingKind::LandingPad && b.faction == h.faction &&
                b.state.tag == BuildingState::Tag::Operational && glm::length(b.normal - h.normal) * R < LLM_PAD_RADIUS_M) {
                o.pad_idx = i;
                break;
            }
        }
        o.dir = h.normal;
        o.alt_m = h.alt_m;
        o.fuel_kg = h.fuel_kg;
        o.passengers = h.passengers;
        o.eta_s = h.eta_s;
        o.faction = h.faction;
        o.state = static_cast<uint8_t>(h.state);
        obs.hoppers.push_back(o);
    }
    // The mask keeps the index at 0 or 1 whatever `side` holds.
    const auto& sim_refusal = s.placement_refusals[side & 1];
    const PlacementRefusal* deny = sim_refusal ? &*sim_refusal : nullptr;
    // The interface's refusal also wins when the simulation has none. With both present, ticks 121
    // and 120 choose the interface's.
    if (ui_refusal && (!deny || ui_refusal->tick > deny->tick)) deny = &*ui_refusal;
    if (deny) obs.deny = std::pair{deny->tick, deny->text};
    const SnapshotSide& mine = s.sides[side & 1];
    obs.energy = mine.resources.energy;
    obs.metal = mine.resources.metal;
    obs.regolith = mine.resources.regolith;
    obs.factory_metal = mine.factory_metal;
    obs.queue = mine.spawn_queue;
    return obs;
}

}  // namespace vesk::app
