// Workshop shifts.

#include "simulation/logistics/shifts.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "simulation/logistics/colony_management.h"
#include "simulation/logistics/job_kinds.h"
#include "simulation/simulation.h"

namespace vesk::simulation {
namespace {

// Drafts idle and mining units into workshop shifts, spreads them over the workshops and gives
// them hauling jobs. The membership lives in the unit's workshop_shift column, and
// run_workshop_shifts recounts it into a Shifts record on entry. staff and release then move the
// total towards the wanted number, keeping that record in step with the columns, and rebalance
// relies on the resulting total for its quotas. The second half works on a Budget of regolith and
// workshop metal: review_jobs charges trips already under way before new_jobs hands out what is
// left, so the order of these calls matters.
constexpr float SHIFTS_PRESENT = 0.001f;
constexpr double STAFF_REACH_M = 320.0;
constexpr double GROUP_REACH_M = 300.0;
// Extra metres charged per worker already assigned, so that crowded workshops lose to emptier
// ones. A workshop 100 m away with two workers costs 180 and loses to an empty one 170 m away.
constexpr double COST_PER_WORKER_M = 40.0;
// Amount set aside in the budget for one fetch trip. A regolith budget of 100 covers three trips,
// reserving 40, 40 and 20.
constexpr float TRIP = 40.0f;
constexpr float FACTORY_METAL_FULL = 400.0f;


// Working record of one call. assigned, colony and quota are indexed by workshop number and sized
// n, while listed holds the workshop numbers that take part. t counts the workers on shift,
// including those at workshops that are not listed; wanted sums over listed workshops.
struct Shifts {
    size_t side = 0;
    size_t n = 0;  // workshops
    std::vector<size_t> listed;
    std::vector<uint32_t> assigned;
    std::vector<uint32_t> colony;
    std::vector<uint32_t> quota;
    uint64_t wanted = 0;
    uint64_t t = 0;
};

bool shifts_of_side(const Simulation& sim, size_t u, size_t side) { return side_index(sim.units.faction[u]) == side; }

// The per-workshop columns may be shorter than the workshop list; a missing entry reads as the
// fallback instead of running past the end.
template <class T>
T at_or(const std::vector<T>& v, size_t i, T fallback) {
    return i < v.size() ? v[i] : fallback;
}

bool metal_waiting(const Simulation& sim, const Shifts& s) {
    const FactionState& f = sim.factions[s.side];
    for (size_t w : s.listed) {
        if (at_or(f.workshop_metal, w, 0.0f) > 20.0f) return true;
    }
    return false;
}

// Whether unit u may be drafted in the given pass.
bool staff_candidate(const Simulation& sim, const Shifts& s, size_t u, int pass, bool waiting, bool manual_ok) {
    const UnitColumns& c = sim.units;
    // These exclusions hold in all three passes. A unit already on a shift is refused too, which
    // is what stops staff from picking the same unit twice.
    if (!shifts_of_side(sim, u, s.side) || !c.live(u) || c.workshop_shift[u] >= 0 || c.attack_unit[u] >= 0 ||
        c.attack_building[u] >= 0 || c.build_site[u] >= 0 || c.shift_cooldown[u] != 0 || c.aboard[u] != 0)
        return false;
    // A fuel or ISRU carrier keeps its own route: drafted, it would drop its load and be driven
    // by both the route and the shift.
    if (c.fuel_slot[u] >= 0 || c.isru_from[u] != -1) return false;
    if (sim.tick < c.busy_until[u]) return false;
    switch (pass) {
        case 0:
            if (c.gather_deposit[u] >= 0 || c.has_move[u] != 0 || c.tow_hopper[u] >= 0) return false;
            // A grouped unit is taken only while it stands within 300 m of its move target.
            return c.group[u] == 0 || ground_distance_m(c.normal[u], c.move_target[u]) <= GROUP_REACH_M;
        case 1:
            if (c.gather_deposit[u] < 0 || (c.gather_manual[u] != 0 && !manual_ok)) return false;
            // A miner with cargo qualifies only if the cargo is regolith, which it can deliver to
            // its new workshop, and a listed workshop has metal waiting.
            if (c.load[u] > SHIFTS_PRESENT && (c.load_kind[u] != 0 || !waiting)) return false;
            return c.service[u] == 0 && c.exiting[u] == 0;
        default:
            // The last pass takes miners queued with a regolith load. Unlike the pass before, it
            // does not look at gather_manual.
            return c.gather_deposit[u] >= 0 && c.queued[u] != 0 && c.load[u] > SHIFTS_PRESENT && c.load_kind[u] == 0 &&
                   c.service[u] == 0 && c.exiting[u] == 0;
    }
}

// The cheapest (unit, workshop) pair of a pass, or none.
std::optional<std::pair<size_t, size_t>> best_pair(const Simulation& sim, const Shifts& s, int pass, bool waiting,
                                                   bool manual_ok) {
    const FactionState& f = sim.factions[s.side];
    std::optional<std::pair<size_t, size_t>> best;
    double best_cost = 0.0;
    for (size_t u = 0; u < sim.units.size(); u++) {
        if (!staff_candidate(sim, s, u, pass, waiting, manual_ok)) continue;
        const uint32_t home = sim.units.home_colony[u];
        for (size_t w : s.listed) {
            // Colony 0 on either side matches anything; two non-zero colonies must be equal.
            if (s.colony[w] != 0 && home != 0 && s.colony[w] != home) continue;
            const double d = ground_distance_m(sim.units.normal[u], normalize(f.workshops[w]));
            // The reach limit applies to the bare distance, before the crowding charge is added.
            if (d > STAFF_REACH_M) continue;
            const double cost = d + COST_PER_WORKER_M * s.assigned[w];
            if (!best || cost < best_cost) {
                best = std::make_pair(u, w);
                best_cost = cost;
            }
        }
    }
    return best;
}

// Drafts one unit per turn until the wanted total is reached or no pass finds a pair. The choice
// is made afresh each time because the previous draft raised a workshop's cost and removed a unit
// from the candidates.
void staff(Simulation& sim, Shifts& s) {
    const FactionState& f = sim.factions[s.side];
    UnitColumns& c = sim.units;
    while (s.t < s.wanted) {
        const bool waiting = metal_waiting(sim, s);
        size_t live = 0;
        for (size_t u = 0; u < c.size(); u++) {
            if (c.live(u) && shifts_of_side(sim, u, s.side)) live++;
        }
        // Miners with gather_manual set may be drafted only when the side has fewer than three
        // live units, metal is waiting and the side still has room for metal.
        const bool manual_ok = live < 3 && waiting && (250.0f + f.warehouse_capacity - f.resources.metal) > SHIFTS_PRESENT;
        std::optional<std::pair<size_t, size_t>> pick;
        // A later pass is tried only if the earlier ones found nobody, so idle units go before
        // miners and empty-handed or useful miners before queued ones.
        for (int pass = 0; pass < 3 && !pick; pass++) {
            // plan_budget updates this flag after staffing, so the value seen here predates this
            // call's update.
            if (pass == 1 && f.regolith_supply != 1) continue;
            // Requires regolith stock at 90 percent of the limit or more: with a warehouse
            // capacity of 1000 that is 0.9 · 1230 = 1107.
            if (pass == 2 && !(f.resources.regolith >= 0.9f * (230.0f + f.warehouse_capacity))) continue;
            pick = best_pair(sim, s, pass, waiting, manual_ok);
        }
        if (!pick) return;
        const auto [u, w] = *pick;
        // Cargo is read before clear_unit_task and written back below, so a regolith load survives
        // the reset and becomes the worker's first delivery.
        const bool regolith_load = c.load[u] > SHIFTS_PRESENT && c.load_kind[u] == 0;
        const float amount = c.load[u];
        sim.clear_unit_task(u);
        c.workshop_shift[u] = static_cast<int32_t>(w);
        c.load_kind[u] = 0;
        if (regolith_load) {
            c.load[u] = amount;
            sim.set_job(u, JOB_BRING_REGOLITH, static_cast<int32_t>(w));
        } else {
            c.load[u] = 0.0f;
            sim.set_job(u, JOB_NONE, -1);
        }
        c.exiting[u] = 0;
        c.dock_port[u] = -1;
        c.group[u] = 0;
        log::target("vesk::simulation").info("Тессарина #{} (сторона {}) вошла в общую смену цехов", u, s.side);
        s.assigned[w]++;
        s.t++;
    }
}

// Ends surplus shifts, highest unit index first. Only empty workers without a job, not in service
// and not leaving a port are let go, so the total can stay above wanted until others finish their
// trips.
void release(Simulation& sim, Shifts& s) {
    UnitColumns& c = sim.units;
    while (s.t > s.wanted) {
        std::optional<size_t> pick;
        for (size_t u = c.size(); u-- > 0;) {
            if (shifts_of_side(sim, u, s.side) && c.workshop_shift[u] >= 0 && c.load[u] <= SHIFTS_PRESENT && c.job_kind[u] == 0 &&
                c.service[u] == 0 && c.exiting[u] != 1) {
                pick = u;
                break;
            }
        }
        if (!pick) return;
        // The workshop number must be read before the shift is ended, since the count for that
        // workshop is lowered afterwards.
        const size_t w = static_cast<size_t>(c.workshop_shift[*pick]);
        sim.end_workshop_shift(*pick);
        if (w < s.n && s.assigned[w] > 0) s.assigned[w]--;
        s.t--;
    }
}

// Moves workers from workshops above their quota to listed ones below it. Workshops that are not
// listed have quota 0 and are therefore drained as far as possible. The total t does not change.
void rebalance(Simulation& sim, Shifts& s) {
    UnitColumns& c = sim.units;
    for (size_t a = 0; a < s.n; a++) {
        while (s.assigned[a] > s.quota[a]) {
            std::optional<size_t> b;
            for (size_t w : s.listed) {
                // Receiver and giver must have equal colony ids; here 0 is not a wildcard as it is
                // in best_pair. Without such a receiver the surplus stays where it is.
                if (s.assigned[w] < s.quota[w] && s.colony[w] == s.colony[a]) {
                    b = w;
                    break;
                }
            }
            if (!b) break;
            std::optional<size_t> pick;
            for (size_t u = c.size(); u-- > 0;) {
                if (shifts_of_side(sim, u, s.side) && c.workshop_shift[u] == static_cast<int32_t>(a) && c.service[u] == 0 &&
                    c.exiting[u] != 1) {
                    pick = u;
                    break;
                }
            }
            if (!pick) break;
            const size_t u = *pick;
            c.workshop_shift[u] = static_cast<int32_t>(*b);
            c.endpoint[u] = -1;
            // The job must follow the new workshop: an empty worker starts over and a regolith
            // load is redirected. Other cargo is not bound for a workshop, so its job stays.
            if (c.load[u] <= SHIFTS_PRESENT) {
                sim.set_job(u, JOB_NONE, -1);
            } else if (c.load_kind[u] == 0) {
                sim.set_job(u, JOB_BRING_REGOLITH, static_cast<int32_t>(*b));
            }
            s.assigned[a]--;
            s.assigned[*b]++;
        }
    }
}

// Compares squared chord lengths, which order points on the unit sphere as ground distance does.
// An empty list yields 0, so callers must make sure that index is acceptable.
size_t nearest_index(const std::vector<DVec3>& points, const DVec3& p) {
    size_t best = 0;
    double best_d = 0.0;
    for (size_t i = 0; i < points.size(); i++) {
        const DVec3 d = points[i] - p;
        const double d2 = glm::dot(d, d);
        if (i == 0 || d2 < best_d) {
            best = i;
            best_d = d2;
        }
    }
    return best;
}

// Allowances for this call. budget and metal_left are lowered as trips are reserved, without
// touching the real stocks.
struct Budget {
    bool supply = false;
    float budget = 0.0f;
    bool factory_needs = false;
    bool fetch_metal_ok = false;
    std::vector<float> metal_left;
};

Budget plan_budget(Simulation& sim, size_t side) {
    FactionState& f = sim.factions[side];
    // Two thresholds keep the supply from flickering: it opens at 200 and closes below 50. A stock
    // of 120 leaves the flag as it was.
    if (f.resources.regolith >= 200.0f) {
        f.regolith_supply = 1;
    } else if (f.resources.regolith < 50.0f) {
        f.regolith_supply = 0;
    }
    Budget b;
    b.supply = f.regolith_supply == 1;
    b.budget = b.supply ? std::max(f.resources.regolith, 0.0f) : 0.0f;
    // Without a factory gate, 60 units of regolith are held back from the workshops: a stock of
    // 230 gives a budget of 170.
    if (f.factory_gates.empty()) b.budget = std::max(b.budget - 60.0f, 0.0f);
    uint64_t queued = f.factory_queue;
    for (const Building& bd : sim.buildings) {
        if (side_index(bd.faction) == side) queued += bd.queue;
    }
    // Requires at least one gate, so code acting on factory_needs can index factory_gates.
    b.factory_needs = queued > 0 && f.factory_metal < FACTORY_METAL_FULL && !f.factory_gates.empty();
    size_t miners = 0;
    for (size_t u = 0; u < sim.units.size(); u++) {
        if (sim.units.live(u) && shifts_of_side(sim, u, side) && sim.units.gather_deposit[u] >= 0) miners++;
    }
    const float metal_room = 250.0f + f.warehouse_capacity - f.resources.metal;
    b.fetch_metal_ok = metal_room > SHIFTS_PRESENT && (miners > 0 || b.supply);
    b.metal_left = f.workshop_metal;
    return b;
}

// Metal held at colony c for the factory: its store building's metal, or the side's.
float colony_metal(const Simulation& sim, size_t side, int32_t c) {
    const FactionState& f = sim.factions[side];
    if (c >= 0 && static_cast<size_t>(c) < f.colony_centres.size()) {
        if (const auto b = sim.colony_store_building(side, static_cast<size_t>(c))) return sim.buildings[*b].feed_a;
    }
    return f.resources.metal;
}

// Checks the job of each worker on shift against its cargo and the current needs. Valid fetch
// trips are charged to the budget in unit order; those that no longer fit are cancelled, leaving
// the worker free for new_jobs in the same call.
void review_jobs(Simulation& sim, size_t side, Budget& b) {
    const FactionState& f = sim.factions[side];
    UnitColumns& c = sim.units;
    // At least 1, so that target 0, which nearest_colony returns when no centres are known, counts
    // as valid.
    const int32_t colonies = static_cast<int32_t>(std::max<size_t>(f.colony_centres.size(), 1));
    const int32_t gates = static_cast<int32_t>(f.factory_gates.size());
    const float store_cap = 230.0f + f.warehouse_capacity;
    auto nearest_colony = [&](size_t u) {
        return f.colony_centres.size() <= 1 ? 0 : static_cast<int32_t>(nearest_index(f.colony_centres, c.normal[u]));
    };
    for (size_t u = 0; u < c.size(); u++) {
        if (!c.live(u) || !shifts_of_side(sim, u, side) || c.workshop_shift[u] < 0) continue;
        const size_t w = static_cast<size_t>(c.workshop_shift[u]);
        const uint8_t kind = c.job_kind[u];
        const int32_t target = c.job_target[u];
        if (c.exiting[u] != 0) {
            sim.set_job(u, JOB_NONE, -1);
        } else if (c.load[u] > SHIFTS_PRESENT) {
            if (c.load_kind[u] == 0) {
                sim.set_job(u, JOB_BRING_REGOLITH, static_cast<int32_t>(w));
            } else if (c.load_kind[u] == 3) {
                // A delivery under way keeps its gate while the factory is below its full mark,
                // even if factory_needs has since turned false because the queue ran out.
                const bool keep = kind == JOB_BRING_FACTORY_METAL && target >= 0 && target < gates &&
                                  f.factory_metal < FACTORY_METAL_FULL;
                if (keep) continue;
                if (b.factory_needs) {
                    sim.set_job(u, JOB_BRING_FACTORY_METAL,
                                static_cast<int32_t>(nearest_index(f.factory_gates, c.normal[u])));
                } else {
                    // The factory no longer needs this metal, so it goes back to a colony store.
                    sim.set_job(u, JOB_BRING_STORE_METAL, nearest_colony(u));
                }
            } else if (!(kind == JOB_BRING_STORE_METAL && target >= 0 && target < colonies)) {
                sim.set_job(u, JOB_BRING_STORE_METAL, nearest_colony(u));
            }
        } else {
            switch (kind) {
                case JOB_NONE: break;
                case JOB_FETCH_REGOLITH:
                    if (target >= 0 && target < colonies && b.supply && b.budget > SHIFTS_PRESENT &&
                        at_or(f.workshop_regolith, w, 0.0f) < store_cap) {
                        b.budget -= std::min(b.budget, TRIP);
                    } else {
                        sim.set_job(u, JOB_NONE, -1);
                    }
                    break;
                case JOB_FETCH_WORKSHOP_METAL:
                    // The at_or test comes first in effect: it fails for an index beyond
                    // metal_left, so the direct access below stays in range.
                    if (target == static_cast<int32_t>(w) && b.fetch_metal_ok && at_or(b.metal_left, w, 0.0f) > SHIFTS_PRESENT) {
                        b.metal_left[w] -= std::min(b.metal_left[w], TRIP);
                    } else {
                        sim.set_job(u, JOB_NONE, -1);
                    }
                    break;
                case JOB_FETCH_STORE_METAL:
                    if (!(b.factory_needs && target >= 0 && colony_metal(sim, side, target) >= 0.5f)) {
                        sim.set_job(u, JOB_NONE, -1);
                    }
                    break;
                default: sim.set_job(u, JOB_NONE, -1); break;
            }
        }
    }
}

// Gives idle, empty workers a job in order of urgency: a factory nearly out of metal, then metal
// waiting in the worker's own workshop, then regolith for it, then topping up the factory.
void new_jobs(Simulation& sim, size_t side, Budget& b) {
    const FactionState& f = sim.factions[side];
    UnitColumns& c = sim.units;
    const float store_cap = 230.0f + f.warehouse_capacity;
    for (size_t u = 0; u < c.size(); u++) {
        if (!c.live(u) || !shifts_of_side(sim, u, side) || c.workshop_shift[u] < 0 || c.exiting[u] != 0 ||
            c.load[u] > SHIFTS_PRESENT || c.job_kind[u] != 0)
            continue;
        const size_t w = static_cast<size_t>(c.workshop_shift[u]);
        const DVec3 p = c.normal[u];
        const uint32_t home = c.home_colony[u];
        if (b.factory_needs && f.factory_metal < 60.0f) {
            if (const auto s = sim.pick_colony_store(side, p, true, home, u)) {
                sim.set_job(u, JOB_FETCH_STORE_METAL, static_cast<int32_t>(*s));
                continue;
            }
        }
        if (b.fetch_metal_ok && at_or(b.metal_left, w, 0.0f) > SHIFTS_PRESENT) {
            sim.set_job(u, JOB_FETCH_WORKSHOP_METAL, static_cast<int32_t>(w));
            // Reserving the trip keeps later workers from chasing the same metal: with 60 waiting,
            // two are sent, reserving 40 and 20.
            b.metal_left[w] -= std::min(b.metal_left[w], TRIP);
            continue;
        }
        if (b.budget > SHIFTS_PRESENT && at_or(f.workshop_regolith, w, 0.0f) < store_cap) {
            if (const auto s = sim.pick_colony_store(side, p, false, home, u)) {
                sim.set_job(u, JOB_FETCH_REGOLITH, static_cast<int32_t>(*s));
                b.budget -= std::min(b.budget, TRIP);
            }
            // The turn ends here even if no store was found; the worker does not go on to the
            // factory step.
            continue;
        }
        if (b.factory_needs) {
            if (const auto s = sim.pick_colony_store(side, p, true, home, u)) {
                sim.set_job(u, JOB_FETCH_STORE_METAL, static_cast<int32_t>(*s));
            }
        }
    }
}

}  // namespace

void run_workshop_shifts(Simulation& sim, size_t side) {
    const FactionState& f = sim.factions[side];
    UnitColumns& c = sim.units;
    Shifts s;
    s.side = side;
    s.n = f.workshops.size();
    if (s.n == 0) return;

    std::vector<uint8_t> staffed(s.n, 0);
    for (size_t u = 0; u < c.size(); u++) {
        const int32_t w = c.workshop_shift[u];
        if (shifts_of_side(sim, u, side) && w >= 0 && static_cast<size_t>(w) < s.n) staffed[w] = 1;
    }
    for (size_t w = 0; w < s.n; w++) {
        // An enabled workshop nobody is wanted at stays listed while it has workers, and so takes
        // part in the even split.
        if (at_or<uint8_t>(f.workshop_enabled, w, 0) != 0 && (at_or<uint32_t>(f.workshop_wanted, w, 0) != 0 || staffed[w]))
            s.listed.push_back(w);
    }
    // With nothing listed, shifts end at once, whatever the workers are carrying or doing.
    if (s.listed.empty()) {
        for (size_t u = 0; u < c.size(); u++) {
            if (shifts_of_side(sim, u, side) && c.workshop_shift[u] >= 0) sim.end_workshop_shift(u);
        }
        return;
    }

    s.assigned.assign(s.n, 0);
    for (size_t u = 0; u < c.size(); u++) {
        if (!shifts_of_side(sim, u, side) || c.workshop_shift[u] < 0) continue;
        const size_t w = static_cast<size_t>(c.workshop_shift[u]);
        // Dead units and workshop numbers beyond the list must go before counting, since assigned
        // is indexed directly.
        if (!c.live(u) || w >= s.n) {
            sim.end_workshop_shift(u);
        } else {
            s.assigned[w]++;
        }
    }
    s.colony.assign(s.n, 0);
    for (size_t w = 0; w < s.n; w++) s.colony[w] = colony_id_at(sim, side, normalize(f.workshops[w]));
    for (size_t w : s.listed) s.wanted += at_or<uint32_t>(f.workshop_wanted, w, 0);
    // Sums over all workshops, so workers at a disabled one count towards wanted and can be moved
    // instead of replaced.
    for (size_t w = 0; w < s.n; w++) s.t += s.assigned[w];

    staff(sim, s);
    release(sim, s);

    s.quota.assign(s.n, 0);
    const uint64_t l = s.listed.size();
    for (size_t k = 0; k < s.listed.size(); k++) {
        // Splits the workers evenly, with the remainder going to the first listed. Seven workers
        // over three workshops give 3, 2 and 2; individual wanted numbers matter only through
        // their sum.
        s.quota[s.listed[k]] = static_cast<uint32_t>(s.t / l + (k < s.t % l ? 1 : 0));
    }
    rebalance(sim, s);

    Budget b = plan_budget(sim, side);
    review_jobs(sim, side, b);
    new_jobs(sim, side, b);
}

}  // namespace vesk::simulation
