// The world's deposit list: replacing it (from a command or from generation) while keeping
// the deposits that units and extractors still use, adding single deposits under a point, and
// turning gather orders into mining assignments.

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "core/numeric.h"
#include "simulation/production/deposit_list.h"
#include "simulation/production/deposits.h"

namespace vesk {

namespace {

// Maintains the deposit list and the indices that point into it. Units and extractor lists refer
// to deposits by position, so replacing the list matches old entries to new ones by cell and
// rewrites those references. regen_deposits generates a list and sends it through that same
// replacement, while ensure_deposit_at only appends and leaves existing indices valid.
// gather_order stores the index that a later replacement will translate.
inline constexpr double ENSURE_SEARCH_RADIUS = 5.900575306092344e-5;  // rad (200 m)
// A lower limit on the search distance: a deposit of 5 m radius still counts as used by an
// extractor 12 m away.
inline constexpr double EXTRACTOR_REACH_M = 12.0;

double deposit_list_chord(const DVec3& a, const DVec3& b) { return glm::length(a - b); }

}  // namespace

void Simulation::set_deposits(std::vector<Deposit> list) {
    std::vector<Deposit> fresh = std::move(list);
    std::unordered_map<Cell, size_t, CellHash> position;  // lookups only
    // When a cell occurs twice in the new list, the later entry is the one found.
    for (size_t i = 0; i < fresh.size(); i++) position[fresh[i].cell] = i;

    // Old deposits still in use: mined by a unit or lying under an extractor.
    std::set<int64_t> in_use;
    for (const int32_t g : units.gather_deposit) {
        if (g >= 0) in_use.insert(g);
    }
    for (const Building& b : buildings) {
        if (b.kind != BuildingKind::Extractor) continue;
        for (size_t o = 0; o < deposits.size(); o++) {
            const Deposit& d = deposits[o];
            if (ground_distance_m(b.normal, d.normal) <= std::max(d.radius_m, EXTRACTOR_REACH_M)) {
                in_use.insert(static_cast<int64_t>(o));
            }
        }
    }

    // Each one keeps its cell's place in the new list, or is carried over at the end.
    std::map<int64_t, int64_t> mapped;
    // The set is walked in ascending index order, so carried deposits are appended in the same
    // order for the same input.
    for (const int64_t o : in_use) {
        // An index past the old list has nothing to carry over; -1 releases whoever held it.
        if (o >= static_cast<int64_t>(deposits.size())) {
            mapped[o] = -1;
            continue;
        }
        const Deposit& old = deposits[static_cast<size_t>(o)];
        const auto it = position.find(old.cell);
        if (it != position.end()) {
            // The new list's entry replaces the old one, amount included: old index 7 whose cell
            // sits at new index 2 becomes 2.
            mapped[o] = static_cast<int64_t>(it->second);
        } else {
            // The old deposit moves over with its remaining amount; after 40 new entries it gets
            // index 40. Recording its cell makes another old entry of that cell share the place.
            fresh.push_back(old);
            position[old.cell] = fresh.size() - 1;
            mapped[o] = static_cast<int64_t>(fresh.size() - 1);
        }
    }
    const auto map_index = [&mapped](int64_t o) -> int64_t {
        const auto it = mapped.find(o);
        return it == mapped.end() ? -1 : it->second;
    };

    for (int32_t& g : units.gather_deposit) {
        if (g >= 0) g = static_cast<int32_t>(map_index(g));
    }
    for (FactionState& f : factions) {
        // Tested on the old lists. If their lengths differ, the building list comes out empty, and
        // run_extraction then drains the deposits without stores.
        const bool paired = !f.extractor_deposits.empty() && f.extractor_deposits.size() == f.extractor_buildings.size();
        std::vector<uint64_t> deps;
        std::vector<uint64_t> blds;
        for (size_t i = 0; i < f.extractor_deposits.size(); i++) {
            const uint64_t old = f.extractor_deposits[i];
            // An unsigned index too large for the signed type is treated as unmapped instead of
            // turning negative in the cast.
            const int64_t m = old > static_cast<uint64_t>(INT64_MAX) ? -1 : map_index(static_cast<int64_t>(old));
            if (m < 0) continue;
            deps.push_back(static_cast<uint64_t>(m));
            // Deposit and building are kept or dropped together, so positions still match:
            // deposits 4, 9 with buildings 1, 6 leave building 6 beside the new index of 9 when 4
            // is lost.
            if (paired) blds.push_back(f.extractor_buildings[i]);
        }
        f.extractor_deposits = std::move(deps);
        f.extractor_buildings = std::move(blds);
    }

    // Replaced only now, because the steps above read the old entries.
    deposits = std::move(fresh);
    deposits_version = sat_add(deposits_version, uint64_t{1});
    if (deposit_obstacles_fixed == 0) {
        deposit_obstacles.clear();
        for (const Deposit& d : deposits) deposit_obstacles.push_back(Circle{d.normal, d.radius_m / R});
        // Contacts were built against the old circles, so every unit has to build them again.
        std::fill(units.contacts_built.begin(), units.contacts_built.end(), uint8_t{0});
    }
    regrow_deposits();
}

void Simulation::regen_deposits(const DVec3& focus, double radius_m) {
    const DVec3 c = normalize(focus);
    simulation::CellScoreFn score;
    if (mask_source) {
        const MaskSampler sampler = *mask_source;
        // The sampler is captured by value, so scoring does not depend on mask_source staying
        // unchanged. Without a mask the score function is passed empty.
        score = [sampler](const DVec3& d) {
            return simulation::mask_cell_score(sampler.source.get(), sampler.level, d);
        };
    }
    set_deposits(simulation::generate_deposits(seed, c, radius_m / R, score));
}

std::optional<size_t> Simulation::ensure_deposit_at(const DVec3& p, std::optional<Cell> wanted_cell) {
    const auto known = simulation::nearest_deposit(deposits, p, R);
    // With no cell asked for, the nearest known deposit is the answer; a different wanted cell
    // forces the search below.
    if (known && (!wanted_cell || *wanted_cell == deposits[*known].cell)) return known;

    std::optional<Deposit> found;
    for (const Deposit& d : simulation::generate_deposits(seed, p, ENSURE_SEARCH_RADIUS)) {
        // Only a deposit whose circle covers the point counts, and the first match in generated
        // order is taken.
        if (!(deposit_list_chord(p, d.normal) < d.radius_m / R)) continue;
        if (wanted_cell && d.cell != *wanted_cell) continue;
        found = d;
        break;
    }
    if (!found) return std::nullopt;
    for (size_t i = 0; i < deposits.size(); i++) {
        // The cell may be listed without being the nearest to the point. Returning its index
        // avoids a second entry for one cell.
        if (deposits[i].cell == found->cell) return i;
    }
    // A cell dug before keeps what is left of it.
    if (const auto it = depleted_cells.find(found->cell); it != depleted_cells.end()) {
        found->amount = simulation::regrown_amount(it->second, tick, found->max);
    }
    deposits.push_back(*found);
    return deposits.size() - 1;
}

// Works in three stages: refuse a deposit whose extractor forbids mining, mark the addressed
// units, then assign those that are able to go. A refusal leaves every unit untouched.
void Simulation::gather_order(uint8_t faction, std::span<const uint32_t> ids, uint64_t deposit, uint8_t manual) {
    if (deposit >= deposits.size()) return;
    auto& lg = log::target("vesk::simulation");
    const Deposit& d = deposits[deposit];
    const FactionState& f = factions[side_index(faction)];

    // The side's own extractor on this deposit decides; any other extractor standing on it
    // keeps manual miners away.
    const auto listed = std::find(f.extractor_deposits.begin(), f.extractor_deposits.end(), deposit);
    const size_t pos = static_cast<size_t>(listed - f.extractor_deposits.begin());
    // An unlisted deposit gives a position equal to the list size. A listed one whose building
    // index is out of range is not paired either, and takes the general extractor check.
    const bool paired = listed != f.extractor_deposits.end() && pos < f.extractor_buildings.size() &&
                        f.extractor_buildings[pos] < buildings.size();
    if (paired) {
        if (buildings[f.extractor_buildings[pos]].carriers == 0) {
            lg.info("BUS Gather: экстрактор залежи #{} остановлен (лимит 0) — приказ отклонён (тик {})", deposit, tick);
            return;
        }
    } else {
        for (const Building& b : buildings) {
            if (b.kind == BuildingKind::Extractor && b.health > 0.0f && deposit_list_chord(b.normal, d.normal) < d.radius_m / R) {
                lg.info("BUS Gather: залежь #{} занята экстрактором — ручной сбор запрещён (тик {})", deposit, tick);
                return;
            }
        }
    }

    const size_t n = units.size();
    // Marks instead of a list, so a repeated id counts once and an unknown one is ignored: ids 3,
    // 3, 900 with ten units mark only unit 3.
    std::vector<uint8_t> chosen(n, 0);
    if (ids.empty()) {
        // An order without ids addresses the selected units.
        for (size_t u = 0; u < n; u++) chosen[u] = units.selected[u] != 0 ? 1 : 0;
    } else {
        for (const uint32_t id : ids) {
            if (id < n) chosen[id] = 1;
        }
    }
    const int32_t target = static_cast<int32_t>(deposit);
    size_t count = 0;
    for (size_t u = 0; u < n; u++) {
        if (chosen[u] == 0 || !units.live(u) || units.faction[u] != faction || units.build_site[u] >= 0) continue;
        // A workshop worker is only free to go between loads.
        if (units.workshop_shift[u] >= 0 && (units.load[u] > 0.001f || units.job_kind[u] != 0 ||
                                             units.service[u] != 0 || units.exiting[u] != 0)) {
            continue;
        }
        count++;
        units.gather_manual[u] = manual;
        // Repeating the order for the same deposit updates only the manual flag and leaves the
        // unit's movement and group alone; the unit is still counted.
        if (units.gather_deposit[u] == target) continue;
        units.group[u] = 0;
        if (units.workshop_shift[u] >= 0) {
            // Only a worker between loads gets here, so the load dropped is at most 0.001.
            units.workshop_shift[u] = -1;
            units.load[u] = 0.0f;
        }
        units.build_site[u] = -1;
        units.gather_deposit[u] = target;
        units.attack_unit[u] = -1;
        units.attack_building[u] = -1;
        units.has_move[u] = 0;
        units.contacts_built[u] = 0;
    }
    lg.info("BUS Gather: залежь #{} назначена {} тессаринам (тик {})", deposit, count, tick);
}

}  // namespace vesk
