// Idle hands sent to gather regolith near a colony, and the colony's workforce shared among its
// Fabricators as carriers.

#include <algorithm>
#include <cmath>
#include <tuple>

#include "ai_commander/ai_commander.h"
#include "ai_commander/view_checks.h"

namespace vesk {

namespace {

// One hand is reckoned to bring one load of 40, so storage room and surplus stock are both
// converted into numbers of hands by loads.
constexpr float REGOLITH_PER_HAND = 40.0f;
constexpr size_t GATHERERS_PER_ORDER = 3;
constexpr uint32_t CARRIERS_PER_FABRICATOR = 20;

bool own_near(const AiWorldView& view, uint8_t faction, const DVec3& p, const DVec3& site) {
    return faction == view.faction && ground_distance_m(p, site) <= AI_COLONY_RADIUS_M;
}

// Whole loads of 40 regolith in a non-negative amount.
uint64_t loads(float amount) { return sat_cast<uint64_t>(std::floor(std::max(amount, 0.0f) / REGOLITH_PER_HAND)); }

}  // namespace

// An index past the end falls back to the last colony. The empty check must come first, because
// size() - 1 would wrap around on an empty list.
std::optional<Command> AiCommander::send_gatherers(const AiWorldView& view, size_t colony) {
    if (colonies.empty()) return std::nullopt;
    return send_gatherers(view, colonies[std::min(colony, colonies.size() - 1)]);
}

// Orders at most three idle units per call, and only as many as the free storage can absorb.
// Several calls are needed to fill a larger demand, and units already gathering count against it.
std::optional<Command> AiCommander::send_gatherers(const AiWorldView& view, const AiColony& colony) {
    const DVec3& s = colony.site;
    // Gathering needs a working anchor within the colony radius: a MainBase, or a Warehouse that
    // also has power.
    const bool anchored = std::any_of(view.buildings.begin(), view.buildings.end(), [&](const AiVisibleBuilding& b) {
        return own_near(view, b.faction, b.normal, s) && b.state.is_operational() &&
               (b.kind == BuildingKind::MainBase || (b.kind == BuildingKind::Warehouse && b.powered));
    });
    if (!anchored) return std::nullopt;

    uint64_t gathering = 0;
    std::vector<uint32_t> free;
    for (const AiVisibleUnit& u : view.units) {
        if (!own_near(view, u.faction, u.normal, s)) continue;
        if (u.role == UnitActivity::Gathering) gathering++;
        if (u.role == UnitActivity::Free) free.push_back(u.id);
    }
    // With capacity 500 and 290 in stock, 210 of room gives 5 whole loads; if 3 units already
    // gather, 2 more may go. Full or overfull storage gives 0, and the check below then returns,
    // which also keeps want - gathering from wrapping.
    const uint64_t want = loads(view.regolith_capacity - view.resources.regolith);
    if (gathering >= want) return std::nullopt;
    // Sorting before the cut means the lowest ids are taken, whatever the order of the view.
    std::sort(free.begin(), free.end());
    free.resize(std::min<size_t>(free.size(), std::min<uint64_t>(want - gathering, GATHERERS_PER_ORDER)));
    if (free.empty()) return std::nullopt;

    struct Near {
        double distance;
        float amount;
        const AiVisibleDeposit* deposit;
    };
    std::vector<Near> near;
    for (const AiVisibleDeposit& d : view.deposits) {
        const double dist = ground_distance_m(d.normal, s);
        if (d.amount > 40.0f && d.kind != DepositKind::Ice && dist <= AI_COLONY_RADIUS_M) near.push_back({dist, d.amount, &d});
    }
    if (near.empty()) return std::nullopt;
    // The amount is negated so that the richer deposit comes first at equal distance; the cell
    // breaks the remaining ties.
    std::sort(near.begin(), near.end(), [](const Near& a, const Near& b) {
        return std::tuple(a.distance, -a.amount, a.deposit->cell) < std::tuple(b.distance, -b.amount, b.deposit->cell);
    });
    // Successive orders take turns among the three nearest deposits, or fewer if fewer exist. The
    // empty check above keeps the divisor from being zero, and the rotation moves only when an
    // order is issued.
    const AiVisibleDeposit& target = *near[gather_rotation % std::min<size_t>(near.size(), 3)].deposit;
    gather_rotation += 1;  // wraps
    return cmd::GatherAt{view.faction, free, target.cell, target.normal};
}

// Computes the carriers due at each Fabricator and corrects the first one that differs. One
// command per call is enough, because repeated calls bring the rest into line one by one.
std::optional<Command> AiCommander::carrier_check(const AiWorldView& view, const AiColony& colony) const {
    const DVec3& s = colony.site;
    uint64_t workers = 0;
    for (const AiVisibleUnit& u : view.units) {
        if (!own_near(view, u.faction, u.normal, s)) continue;
        const UnitActivity r = u.role;
        // Present carriers are included in the workforce; leaving them out would shrink the total
        // after every assignment and make the numbers swing.
        workers += (r == UnitActivity::Free || r == UnitActivity::Gathering || r == UnitActivity::Carrier ||
                    r == UnitActivity::Building)
                       ? 1
                       : 0;
    }
    const std::vector<AiVisibleBuilding> list = colony_buildings_near(view, s);
    std::vector<const AiVisibleBuilding*> fabs;
    for (const AiVisibleBuilding& b : list) {
        if (b.kind == BuildingKind::Fabricator && b.state.is_operational()) fabs.push_back(&b);
    }
    if (fabs.empty()) return std::nullopt;
    // A fixed order by building index gives the remainder to the same Fabricators on each call, so
    // carriers are not moved back and forth.
    std::stable_sort(fabs.begin(), fabs.end(),
                     [](const AiVisibleBuilding* a, const AiVisibleBuilding* b) { return a->index < b->index; });

    const uint8_t k = next_build_kind(list, workers, 0);
    // Regolith for the next planned building is held back from the carriers; with nothing planned,
    // 160 is kept, which is four loads.
    const float reserve = k == NO_BUILD_KIND ? 160.0f : spec(static_cast<BuildingKind>(k)).cost[1];
    const uint64_t surplus = loads(view.resources.regolith - reserve);
    // From two workers up, one is left out of the carrier count; the separate case below two also
    // avoids wrapping at zero. With 500 regolith and a reserve of 160 the surplus is 8 loads; 6
    // workers limit it to 5, and two Fabricators get 3 and 2.
    uint64_t total = workers < 2 ? (surplus > 0 ? 1 : 0) : std::min(surplus, workers - 1);
    total = std::min<uint64_t>(total, uint64_t{CARRIERS_PER_FABRICATOR} * fabs.size());
    const uint64_t per = total / fabs.size();
    const uint64_t rem = total % fabs.size();
    for (size_t i = 0; i < fabs.size(); i++) {
        const auto due = static_cast<uint32_t>(i < rem ? per + 1 : per);
        if (fabs[i]->carriers != due) return cmd::SetBuildingCarriers{view.faction, fabs[i]->index, due};
    }
    return std::nullopt;
}

}  // namespace vesk
