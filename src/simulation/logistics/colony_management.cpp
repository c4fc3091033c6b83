// Colony management operations. Units riding a hopper (`aboard`) stand in the world but are
// never drafted, parked or counted as idle.

#include "simulation/logistics/colony_management.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include <glm/geometric.hpp>

#include <cstdio>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/env.h"
#include "core/log.h"
#include "core/numeric.h"
#include "simulation/movement/locomotion.h"
#include "simulation/simulation.h"

namespace vesk::simulation {
namespace {

// Shares one side's units out among digging, extractor hauling, parking, guard duty and colonies.
// A unit's state lies across the parallel columns of sim.units; each pass scans them for units
// whose task fields leave them free, then gives an order or writes a movement target. Digging,
// hauling and parking take only units with `group` 0, so a unit back from a group move stays out
// of them until clear_idle_roles releases it. A colony is known by the id of its operational main
// base, and `home_colony` ties a unit to one; rebalancing rewrites that id and sends the units
// over as a group.
constexpr double COLONY_MANAGEMENT_GOLDEN_ANGLE = 2.399963229728653;
// Loads up to this size count as empty, so a rounding remainder does not keep a unit out of work.
constexpr float PRESENT = 0.001f;
// Used for two separate tests: how far a unit is from a deposit, and how far a deposit lies from
// the side's home site.
constexpr double NEAR_M = 400.0;
constexpr double DISTANT_M = 1600.0;
// A unit within this distance of its spot counts as arrived. Without the slack, a small
// displacement would set it walking again on the next call.
constexpr double PARK_SLACK_M = 12.0;
constexpr uint32_t MAX_GUARDS = 24;
// Limits both which standing units are counted as a colony's hands and which may be sent away, so
// a unit out in the field is not drafted as a mover.
constexpr double COLONY_REACH_M = 300.0;

// A base without a colony id is left out, because 0 serves in this code as the answer "no colony".
bool is_colony_base(const Building& b, size_t side) {
    return side_index(b.faction) == side && b.kind == BuildingKind::MainBase && b.state.is_operational() &&
           b.colony_id != 0;
}

// Catches extractors that the faction's own lists do not pair with the deposit, whichever side
// owns them. The test is on health, not on the operational state, so an unfinished extractor with
// health blocks the deposit too.
bool extractor_stands_on(const Simulation& sim, const Deposit& d) {
    for (const Building& b : sim.buildings) {
        if (b.kind != BuildingKind::Extractor || !(b.health > 0.0f)) continue;
        if (std::sqrt(chord_sq(b.normal, d.normal)) * R < d.radius_m) return true;
    }
    return false;
}

// A deposit open for digging in this call: `crew` is the most units it may have, and `colony` is
// the id of the side's base nearest to it, or 0 if the side has none.
struct Candidate {
    size_t deposit;
    uint32_t crew;
    uint32_t colony;
};

// A unit with a home digs for that colony only; with hands to spare it may also take deposits that
// belong to no colony. A unit without a home may dig for any colony, but needs `spare` as well
// before it takes an unowned deposit.
bool colony_open(uint32_t home, bool spare, uint32_t c) {
    if (home != 0) return spare ? (c == home || c == 0) : c == home;
    return spare || c != 0;
}

}  // namespace

uint32_t colony_id_at(const Simulation& sim, size_t side, const DVec3& p) {
    uint32_t id = 0;
    double best = 0.0;
    bool found = false;
    for (const Building& b : sim.buildings) {
        if (!is_colony_base(b, side)) continue;
        const double d = chord_sq(b.normal, p);
        // `found` is needed because `best` starts at 0, which no distance could beat. The strict
        // comparison keeps the earlier building on a tie.
        if (!found || d < best) {
            found = true;
            best = d;
            id = b.colony_id;
        }
    }
    return id;
}

DVec3 parking_spot(const DVec3& base, size_t u, bool guard_mode) {
    // The angle depends on the unit index alone, so a unit gets the same spot on every call and
    // neighbouring indices land far apart round the circle. For u = 4 outside guard mode the angle
    // is about 9.6 rad and the radius 75 m, which is roughly 74 m west and 13 m south of the base.
    const double theta = static_cast<double>(u) * COLONY_MANAGEMENT_GOLDEN_ANGLE;
    const double step = static_cast<double>(u % 3);
    const double r = guard_mode ? 100.0 + 25.0 * step : 55.0 + 20.0 * step;
    const TangentBasis tb = tangent_basis(base);
    // Dividing by R turns metres on the ground into angles on the unit sphere.
    return offset_on_sphere(base, tb.east, tb.north, r * std::cos(theta) / R, r * std::sin(theta) / R);
}

// Works in three steps: list the deposits worth digging, count who digs already and who is idle,
// then give each free unit the closest deposit that still has room in its crew.
void assign_colony_work(Simulation& sim, size_t side) {
    const FactionState& f = sim.factions[side];
    const UnitColumns& c = sim.units;
    const float cap = 230.0f + f.warehouse_capacity;
    bool plant = false;
    for (const Building& b : sim.buildings) {
        if (side_index(b.faction) == side && b.state.is_operational() &&
            (b.kind == BuildingKind::Electrolyzer || b.kind == BuildingKind::FuelPlant))
            plant = true;
    }
    // With no warehouses cap is 230, so ice is wanted while water is below 600 and regolith while
    // it is below 190. Half of cap takes over from the 600 only when warehouse_capacity exceeds
    // 970. Without an operational consumer of water, ice is not dug at all.
    const bool want_ice = plant && f.resources.water < std::max(0.5f * cap, 600.0f);
    const bool want_regolith = f.resources.regolith < cap - 40.0f;
    if (!want_ice && !want_regolith) return;

    std::vector<Candidate> cands;
    for (size_t d = 0; d < sim.deposits.size(); d++) {
        const Deposit& dep = sim.deposits[d];
        if (!(dep.amount > 40.0f)) continue;
        if (dep.kind == DepositKind::Ice ? !want_ice : !want_regolith) continue;
        uint32_t crew = 8;
        // The two extractor lists run in parallel: the position of a deposit in the first gives
        // its building in the second.
        const auto it = std::find(f.extractor_deposits.begin(), f.extractor_deposits.end(), d);
        const size_t i = static_cast<size_t>(it - f.extractor_deposits.begin());
        if (it != f.extractor_deposits.end() && i < f.extractor_buildings.size()) {
            const uint64_t b = f.extractor_buildings[i];
            // An extractor sets its own crew through `carriers`, and 0 closes the deposit. A
            // building index past the end falls back to 6; a bare deposit keeps the 8 set above.
            crew = b < sim.buildings.size() ? sim.buildings[b].carriers : 6;
            if (crew == 0) continue;
        } else if (extractor_stands_on(sim, dep)) {
            continue;
        }
        cands.push_back({d, crew, colony_id_at(sim, side, dep.normal)});
    }
    if (cands.empty()) return;

    const DVec3& home = sim.home_sites[side];
    // Counts units already digging per deposit, so that crews filled by earlier calls are
    // respected.
    std::vector<uint32_t> miners(sim.deposits.size(), 0);
    uint32_t idle = 0;
    uint32_t far = 0;
    for (size_t u = 0; u < c.size(); u++) {
        if (!c.live(u) || side_index(c.faction[u]) != side) continue;
        const int32_t d = c.gather_deposit[u];
        if (d >= 0 && static_cast<size_t>(d) < sim.deposits.size()) {
            miners[d]++;
            // Distance is taken from the home site, not from the unit: `far` tells how many of the
            // side's diggers work away from home.
            if (ground_distance_m(sim.deposits[d].normal, home) > NEAR_M) far++;
        } else if (c.workshop_shift[u] < 0 && c.build_site[u] < 0 && c.group[u] == 0 && c.unstick_cooldown[u] == 0 &&
                   c.attack_unit[u] < 0 && c.avatar[u] == 0 && c.aboard[u] == 0) {
            idle++;
        }
    }
    bool near_supply = false;
    for (const Candidate& k : cands) {
        // For side 1, a deposit without a colony does not count as supply near home, so it does
        // not tighten the limit on distant work.
        if (side == 1 && k.colony == 0) continue;
        if (ground_distance_m(sim.deposits[k.deposit].normal, home) <= NEAR_M) near_supply = true;
    }
    // Low regolith makes hands count as spare even when fewer than three units are idle.
    const bool spare = idle >= 3 || f.resources.regolith < 200.0f;
    // Asked for each unit: `far` grows as units are sent away within this call.
    const auto distant_ok = [&] { return near_supply ? (idle >= 3 && far < idle / 4 + 3 && spare) : (far < 64 && spare); };

    for (size_t u = 0; u < c.size(); u++) {
        if (!c.live(u) || side_index(c.faction[u]) != side) continue;
        // Any order in progress rules a unit out, as do a player's selection and an unfinished
        // walk; giving a dig order here would override them.
        if (sim.tick < c.busy_until[u] || c.group[u] != 0 || c.gather_deposit[u] >= 0 || c.fuel_slot[u] >= 0 ||
            c.isru_from[u] != -1 || c.build_site[u] >= 0 || c.attack_unit[u] >= 0 || c.attack_building[u] >= 0 ||
            c.avatar[u] != 0 || c.selected[u] != 0 || c.exiting[u] != 0 || c.has_move[u] != 0 ||
            c.tow_hopper[u] >= 0 || c.aboard[u] != 0)
            continue;
        // A unit on a workshop shift is pulled off only when it is between jobs, carries nothing
        // and the side is nearly out of regolith (below 40).
        if (c.workshop_shift[u] >= 0 && !(c.job_kind[u] == 0 && c.service[u] == 0 && c.load[u] <= PRESENT &&
                                          sim.factions[side].resources.regolith < 40.0f))
            continue;
        const DVec3& p = c.normal[u];
        std::optional<size_t> near_pick;
        std::optional<size_t> far_pick;
        double near_best = 0.0;
        double far_best = 0.0;
        for (size_t k = 0; k < cands.size(); k++) {
            const Candidate& cand = cands[k];
            // `miners` is raised as orders go out, so a deposit filled earlier in this loop is
            // closed to the units after it.
            if (miners[cand.deposit] >= cand.crew || !colony_open(c.home_colony[u], spare, cand.colony)) continue;
            const DVec3& dn = sim.deposits[cand.deposit].normal;
            const double d2 = chord_sq(p, dn);
            const double ground = ground_distance_m(p, dn);
            if (ground <= NEAR_M && (!near_pick || d2 < near_best)) {
                near_pick = k;
                near_best = d2;
            }
            // The far pick covers everything within 1600 m, near deposits included, but it is
            // consulted only when there is no near pick.
            if (ground <= DISTANT_M && (!far_pick || d2 < far_best)) {
                far_pick = k;
                far_best = d2;
            }
        }
        std::optional<size_t> pick = near_pick;
        // A near pick skips the distant check: the limit restrains long walks, not work at the
        // unit's feet.
        if (!pick && distant_ok()) pick = far_pick;
        if (!pick) continue;
        const size_t d = cands[*pick].deposit;
        const uint32_t id = static_cast<uint32_t>(u);
        sim.gather_order(c.faction[u], std::span<const uint32_t>(&id, 1), d, 0);
        // The counters are kept by hand because they were taken before the loop; without this,
        // later units would overfill the crew and pass the distant limit.
        miners[d]++;
        if (ground_distance_m(sim.deposits[d].normal, home) > NEAR_M) far++;
    }
}

// For each extractor, works out how many carriers are still missing, gathers free units in two
// passes and sends the closest ones to the extractor's deposit.
void plan_hauling(Simulation& sim, size_t side) {
    const FactionState& f = sim.factions[side];
    const UnitColumns& c = sim.units;
    const float cap = 230.0f + f.warehouse_capacity;
    if (f.resources.regolith >= cap - PRESENT) return;
    // The lists are read as pairs, so the shorter one sets the limit and an unpaired entry is
    // passed over.
    const size_t n = std::min(f.extractor_deposits.size(), f.extractor_buildings.size());
    if (env::flag("VESK_HAULDBG") && sim.tick % 300 == 0) {
        std::fprintf(stderr, "HAULDBG f%zu t%llu: physical=%zu active=[%s] extr=[%s]\n", side,
                     static_cast<unsigned long long>(sim.tick), n, fmt::format("{}", fmt::join(f.extractor_deposits, ", ")).c_str(),
                     fmt::format("{}", fmt::join(f.extractor_buildings, ", ")).c_str());
    }
    for (size_t i = 0; i < n; i++) {
        const uint64_t d = f.extractor_deposits[i];
        const uint64_t b = f.extractor_buildings[i];
        const bool valid_b = b < sim.buildings.size();
        const float stock = valid_b ? sim.buildings[b].store : 0.0f;
        const bool valid_d = d < sim.deposits.size();
        bool needs = true;
        if (valid_d) {
            const Deposit& dep = sim.deposits[d];
            // Carriers are called once a load of 40 is waiting, with a little room for rounding. A
            // deposit that is nearly dug out calls them for whatever is left, since the store may
            // not reach 40 again.
            const bool ready = dep.amount < 1.0f || stock >= 39.999f;
            needs = dep.kind == DepositKind::Ice ? ready && f.resources.water < cap - 40.0f : ready;
        }
        if (!needs || !valid_b || sim.buildings[b].carriers == 0) continue;
        uint32_t assigned = 0;
        for (size_t u = 0; u < c.size(); u++) {
            if (c.live(u) && side_index(c.faction[u]) == side && c.gather_deposit[u] >= 0 &&
                static_cast<uint64_t>(c.gather_deposit[u]) == d)
                assigned++;
        }
        const uint32_t carriers = sim.buildings[b].carriers;
        if (carriers <= assigned) continue;
        const uint32_t need = carriers - assigned;
        // A negative or not-a-number store (a damaged save) asks for one carrier.
        const uint32_t want = std::min(std::max(sat_cast<uint32_t>(std::ceil(stock / 40.0f)), 1u), need);
        const DVec3 anchor = valid_d ? sim.deposits[d].normal : (c.size() > 0 ? c.normal[0] : sim.home_sites[side]);
        const uint32_t colony = colony_id_at(sim, side, anchor);
        std::vector<uint32_t> picks;
        // The first pass takes units without a workshop shift. The second adds shift workers
        // between jobs, and runs only if the first found too few.
        for (int pass = 0; pass < 2; pass++) {
            if (pass == 1 && picks.size() >= want) break;
            for (size_t u = 0; u < c.size(); u++) {
                if (!c.live(u) || side_index(c.faction[u]) != side) continue;
                // A unit without a home may serve any colony, and any unit may serve when the side
                // has no colony base.
                if (colony != 0 && c.home_colony[u] != 0 && c.home_colony[u] != colony) continue;
                // Unlike the digging pass, this one does not look at `has_move`, so a unit walking
                // to its parking spot can be called back for hauling.
                if (sim.tick < c.busy_until[u] || c.group[u] != 0 || c.gather_deposit[u] >= 0 || c.build_site[u] >= 0 ||
                    c.attack_unit[u] >= 0 || c.attack_building[u] >= 0 || c.avatar[u] != 0 || c.selected[u] != 0 ||
                    c.exiting[u] != 0 || c.tow_hopper[u] >= 0 || c.load[u] > PRESENT || c.aboard[u] != 0)
                    continue;
                const bool first = c.workshop_shift[u] < 0;
                const bool second = !first && c.job_kind[u] == 0 && c.service[u] == 0;
                if (pass == 0 ? first : second) picks.push_back(static_cast<uint32_t>(u));
            }
        }
        // Both passes are sorted together by distance, so the cut to `want` below keeps the
        // closest units whichever pass found them. The index settles ties, which keeps the result
        // repeatable.
        std::stable_sort(picks.begin(), picks.end(), [&](uint32_t a, uint32_t bb) {
            const double da = chord_sq(c.normal[a], anchor);
            const double db = chord_sq(c.normal[bb], anchor);
            return da != db ? da < db : a < bb;
        });
        if (picks.size() > want) picks.resize(want);
        if (!valid_d) continue;  // gather_order ignores a deposit outside the list
        for (uint32_t u : picks) sim.gather_order(c.faction[u], std::span<const uint32_t>(&u, 1), d, 0);
    }
}

void clear_idle_roles(Simulation& sim, size_t side) {
    UnitColumns& c = sim.units;
    for (size_t u = 0; u < c.size(); u++) {
        if (!c.live(u) || side_index(c.faction[u]) != side) continue;
        // `has_move` at 0 marks the group move as over. Any task still held keeps the group, so a
        // unit is not released in the middle of its work.
        if (c.group[u] != 0 && c.has_move[u] == 0 && c.gather_deposit[u] < 0 && c.workshop_shift[u] < 0 &&
            c.build_site[u] < 0 && c.attack_unit[u] < 0 && c.attack_building[u] < 0 && c.avatar[u] == 0 &&
            c.exiting[u] == 0)
            c.group[u] = 0;
    }
}

// Gives each idle unit its fixed spot round the nearest suitable base. A unit off its spot is sent
// there; one already there becomes a guard or is set to rest.
void park_idle_units(Simulation& sim, size_t side, bool guard_mode) {
    UnitColumns& c = sim.units;
    // Guards already posted are counted first, so the limit holds across calls and not just within
    // one.
    uint32_t guards = 0;
    for (size_t u = 0; u < c.size(); u++) {
        if (c.live(u) && side_index(c.faction[u]) == side && c.guard[u] != 0) guards++;
    }
    for (size_t u = 0; u < c.size(); u++) {
        if (!c.live(u) || side_index(c.faction[u]) != side) continue;
        if (c.group[u] != 0 || c.gather_deposit[u] >= 0 || c.workshop_shift[u] >= 0 || c.build_site[u] >= 0 ||
            c.attack_unit[u] >= 0 || c.attack_building[u] >= 0 || c.avatar[u] != 0 || c.selected[u] != 0 ||
            c.exiting[u] != 0 || c.load[u] > PRESENT || c.has_move[u] != 0 || c.tow_hopper[u] >= 0 ||
            c.aboard[u] != 0)
            continue;
        const uint32_t h = c.home_colony[u];
        std::optional<DVec3> base;
        double best = 0.0;
        for (const Building& b : sim.buildings) {
            if (side_index(b.faction) != side || b.kind != BuildingKind::MainBase || !b.state.is_operational()) continue;
            // A unit with a home parks only at that colony or at a base without an id; a unit
            // without a home takes the nearest base. With no match it stays where it is.
            if (h != 0 && b.colony_id != 0 && b.colony_id != h) continue;
            const double d = chord_sq(b.normal, c.normal[u]);
            if (!base || d < best) {
                base = b.normal;
                best = d;
            }
        }
        if (!base) continue;
        const DVec3 spot = parking_spot(*base, u, guard_mode);
        // The parking and guard rings differ by at least 45 m for the same unit, more than the
        // slack, so a change of mode makes units walk to the other ring.
        if (std::sqrt(chord_sq(c.normal[u], spot)) * R > PARK_SLACK_M) {
            // The post is given up while walking and can be taken again on arrival.
            c.guard[u] = 0;
            c.has_move[u] = 1;
            c.move_target[u] = spot;
            c.contacts_built[u] = 0;
            if (!guard_mode) c.ustatus[u] = 29;
            continue;
        }
        if (guard_mode && c.guard[u] != 0) continue;  // a guard at its spot keeps its post
        // Outside war, or with all posts filled, the unit falls through and rests at its spot on
        // the guard ring.
        if (guard_mode && sim.war != 0 && guards < MAX_GUARDS) {
            c.guard[u] = 1;
            guards++;
            continue;
        }
        c.guard[u] = 0;
        c.has_move[u] = 0;
        c.move_target[u] = c.normal[u];
        c.ustatus[u] = 29;
    }
}

// Counts the free hands of each colony, finds the fullest and the emptiest, and moves a group
// between them if the gap is worth the trip.
void rebalance_colonies(Simulation& sim, size_t side) {
    UnitColumns& c = sim.units;
    std::vector<std::pair<uint32_t, DVec3>> bases;
    for (const Building& b : sim.buildings) {
        if (is_colony_base(b, side)) bases.emplace_back(b.colony_id, b.normal);
    }
    if (bases.size() < 2) return;
    auto base_of = [&](uint32_t id) -> const DVec3& {
        for (const auto& [bid, n] : bases) {
            if (bid == id) return n;
        }
        return bases.front().second;
    };
    // The home id wins only while a base with that id stands; otherwise the unit belongs to the
    // nearest base. A unit whose colony has lost its base is thus still counted.
    auto colony_of = [&](size_t u) {
        const uint32_t h = c.home_colony[u];
        for (const auto& [bid, n] : bases) {
            if (bid == h) return h;
        }
        uint32_t id = 0;
        double best = 0.0;
        for (size_t i = 0; i < bases.size(); i++) {
            const double d = chord_sq(bases[i].second, c.normal[u]);
            if (i == 0 || d < best) {
                best = d;
                id = bases[i].first;
            }
        }
        return id;
    };

    std::map<uint32_t, uint32_t> hands;  // ordered by id: ties go to the lowest id
    // Every colony starts at 0 so that one without any hands is still found as the receiver.
    for (const auto& [id, n] : bases) hands[id] = 0;
    // Units passed over below keep 0, which matches no donor because the bases listed here have
    // non-zero ids.
    std::vector<uint32_t> colony(c.size(), 0);
    for (size_t u = 0; u < c.size(); u++) {
        if (!c.live(u) || side_index(c.faction[u]) != side || c.aboard[u] != 0) continue;
        colony[u] = colony_of(u);
        const bool free_hand = c.gather_deposit[u] < 0 && c.workshop_shift[u] < 0 && c.fuel_slot[u] < 0 &&
                               c.isru_from[u] == -1 && c.build_site[u] < 0 && c.attack_unit[u] < 0 &&
                               c.attack_building[u] < 0 && c.avatar[u] == 0 && c.guard[u] == 0 &&
                               c.load[u] <= PRESENT;
        if (!free_hand) continue;
        const bool home = c.group[u] == 0 && ground_distance_m(c.normal[u], base_of(colony[u])) < COLONY_REACH_M;
        // Units on a group move count for the colony they belong to, wherever they are. Movers
        // sent earlier thus already fill up the receiver, and it does not draw a fresh group while
        // they are on the road.
        const bool travelling = c.group[u] != 0 && c.has_move[u] != 0;
        if (home || travelling) hands[colony[u]]++;
    }
    uint32_t donor = 0, receiver = 0, most = 0, fewest = 0;
    bool first = true;
    for (const auto& [id, n] : hands) {
        if (first || n > most) {
            donor = id;
            most = n;
        }
        if (first || n < fewest) {
            receiver = id;
            fewest = n;
        }
        first = false;
    }
    const uint32_t k = most;
    const uint32_t l = fewest;
    // An empty colony gets help once the donor has 8 hands. Otherwise the donor needs 10 and a
    // lead of 6, which stops small differences from sending units back and forth.
    if (donor == receiver || (l == 0 && k < 8) || (l > 0 && (k < 10 || k - l < 6))) return;
    // Half the gap evens the two out: 14 against 4 moves 5 and leaves 9 each. The limit of 8
    // applies to wider gaps, and an empty receiver asks for 8 outright.
    const size_t n = l == 0 ? 8 : std::min<size_t>(std::max<size_t>((k - l) / 2, 1), 8);

    const DVec3 donor_base = base_of(donor);
    std::vector<uint32_t> movers;
    for (size_t u = 0; u < c.size() && movers.size() < n; u++) {
        if (!c.live(u) || side_index(c.faction[u]) != side || c.aboard[u] != 0 || colony[u] != donor) continue;
        // Stricter than the count above: units that are selected, exiting, towing or in a group
        // are counted or passed over there but are not sent away here.
        if (c.group[u] != 0 || c.gather_deposit[u] >= 0 || c.workshop_shift[u] >= 0 || c.fuel_slot[u] >= 0 ||
            c.isru_from[u] != -1 || c.build_site[u] >= 0 || c.attack_unit[u] >= 0 || c.attack_building[u] >= 0 ||
            c.avatar[u] != 0 || c.selected[u] != 0 || c.guard[u] != 0 || c.exiting[u] != 0 || c.load[u] > PRESENT ||
            c.tow_hopper[u] >= 0)
            continue;
        if (!(ground_distance_m(c.normal[u], donor_base) < COLONY_REACH_M)) continue;
        movers.push_back(static_cast<uint32_t>(u));
    }
    // A group of fewer than 3 is not worth the trip unless the receiver has nobody at all.
    if ((l > 0 && movers.size() < 3) || movers.empty()) return;
    for (uint32_t u : movers) {
        sim.clear_unit_task(u);
        // The new home must be set along with the move: parking and digging go by this id and
        // would otherwise draw the unit back to the donor.
        c.home_colony[u] = receiver;
    }
    log::target("vesk::simulation")
        .info("РЕБАЛАНС стороны {}: {} тессарин из колонии {} ({} рук) едут в колонию {} ({} рук)", side,
              movers.size(), donor, k, receiver, l);
    const DVec3 rb = base_of(receiver);
    const TangentBasis tb = tangent_basis(rb);
    // The meeting point is 65 m from the receiving base (60 east, 25 north), well inside
    // COLONY_REACH_M, so arrivals count there as hands at home once their group is cleared.
    sim.group_move(offset_on_sphere(rb, tb.east, tb.north, 60.0 / R, 25.0 / R), movers);
}

}  // namespace vesk::simulation
