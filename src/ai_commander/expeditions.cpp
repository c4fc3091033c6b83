// One expedition per call: a free unit of the colony sent on foot or by hopper to a remembered
// deposit at least 700 m from every colony; without one, wider searches and camera moves that
// fill the memory of deposits.

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "ai_commander/ai_commander.h"
#include "ai_commander/deposit_order.h"
#include "ai_commander/view_checks.h"
#include "geo/sphere.h"

namespace vesk {

namespace {

// Both limits are inclusive on the permitted side: a deposit exactly 700 m from a colony passes
// the spacing test, and a site exactly 1500 m away is still reached on foot.
constexpr double SPACING_M = 700.0;
constexpr double WALK_LIMIT_M = 1500.0;
constexpr double EXPEDITIONS_SEARCH_ALTITUDE_M = 14000.0;
constexpr double EXPEDITIONS_COLONY_ALTITUDE_M = 1300.0;

// Ice never counts, and a deposit holding exactly 100 is refused because the comparison is strict.
bool rich(const AiVisibleDeposit& d) { return d.kind != DepositKind::Ice && d.amount > 100.0f && d.buildable; }

// With no colonies this is true for any point, since all_of over an empty range holds.
bool spaced_from_colonies(const std::vector<AiColony>& colonies, const DVec3& p) {
    return std::all_of(colonies.begin(), colonies.end(),
                       [&](const AiColony& c) { return ground_distance_m(c.site, p) >= SPACING_M; });
}

}  // namespace

// Returns at most two unit ids within the colony radius of x, best first. Units already listed in
// an expedition are skipped, so a party on its way is not ordered twice.
std::vector<uint32_t> free_units_near(const AiWorldView& view, const std::vector<AiExpedition>& expeditions,
                                      const DVec3& x) {
    struct Free {
        bool gathering;
        double distance;
        uint32_t id;
    };
    std::vector<Free> found;
    for (const AiVisibleUnit& u : view.units) {
        if (u.faction != view.faction || (u.role != UnitActivity::Free && u.role != UnitActivity::Gathering)) continue;
        const double d = ground_distance_m(u.normal, x);
        if (d > AI_COLONY_RADIUS_M) continue;
        const bool member = std::any_of(expeditions.begin(), expeditions.end(), [&](const AiExpedition& e) {
            return std::find(e.members.begin(), e.members.end(), u.id) != e.members.end();
        });
        if (!member) found.push_back({u.role == UnitActivity::Gathering, d, u.id});
    }
    // False sorts before true, so a Free unit 800 m away comes ahead of a Gathering one at 50 m.
    // The id settles equal distances and makes the choice independent of the order of view.units.
    std::sort(found.begin(), found.end(), [](const Free& a, const Free& b) {
        return std::tie(a.gathering, a.distance, a.id) < std::tie(b.gathering, b.distance, b.id);
    });
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < found.size() && i < 2; i++) ids.push_back(found[i].id);
    return ids;
}

// Picks the colony with the most available units. free_units_near stops at two ids, so the count
// is 0, 1 or 2, and colonies with two or more tie; the earliest index wins. An empty colony list
// also gives {0, 0}, so the index alone does not prove that a colony exists.
std::pair<size_t, size_t> best_expansion_colony(const std::vector<AiColony>& colonies, const AiWorldView& view,
                                                const std::vector<AiExpedition>& expeditions) {
    std::pair<size_t, size_t> best{0, 0};
    for (size_t i = 0; i < colonies.size(); i++) {
        const size_t n = free_units_near(view, expeditions, colonies[i].site).size();
        if (i == 0 || n > best.second) best = {i, n};
    }
    return best;
}

// Works as a sequence of gates: raise the camera, wait for it to settle, pick a deposit from
// memory, then pick a unit. The mission stays on Expansion while the camera is still working, and
// goes back to Colony once a party is sent, no unit is free, or the search moves to another
// colony.
std::optional<Command> AiCommander::expand(const AiWorldView& view, AiColony colony) {
    const uint64_t tick = view.tick;
    const DVec3& s = colony.site;
    const size_t n = colonies.size();
    mission = AiMission{AiMission::Kind::Expansion, 0};
    // colony_index is read when the lambda runs, not here, so a change of index must come before
    // the call.
    const auto back_to_colony = [&] { mission = AiMission{AiMission::Kind::Colony, colony_index}; };

    // The threshold sits one metre under the 14000 m requested, so that a rounded altitude does
    // not cause the same camera order again and again.
    if (view.camera.target_altitude_m < 13999.0) return look_at(view, s, EXPEDITIONS_SEARCH_ALTITUDE_M);
    if (!ai::settled(view.camera, tick)) return std::nullopt;

    // The radius doubles with each retry and becomes unlimited once every colony has had a turn.
    // With three colonies, retries 0, 1 and 2 search 6, 12 and 24 km, and retry 3 has no limit.
    // The exponent stops at 4, which is 96 km.
    const double radius = expansion_retries < std::max<size_t>(n, 1)
                              ? 6000.0 * std::ldexp(1.0, static_cast<int>(std::min<uint32_t>(expansion_retries, 4)))
                              : std::numeric_limits<double>::infinity();
    // Other sides' buildings in view or remembered, gathered once: every deposit is tested
    // against them.
    std::vector<DVec3> enemy_buildings;
    for (const AiVisibleBuilding& b : view.buildings) {
        if (b.faction != view.faction) enemy_buildings.push_back(b.normal);
    }
    // A building both in view and remembered is added twice, which is harmless because the list
    // only answers whether any entry is close.
    for (const auto& [index, e] : seen_buildings) {
        if (e.building.faction != view.faction) enemy_buildings.push_back(e.building.normal);
    }
    const auto enemy_within = [&](const DVec3& p) {
        return std::any_of(enemy_buildings.begin(), enemy_buildings.end(),
                           [&](const DVec3& b) { return ground_distance_m(b, p) < AI_COLONY_RADIUS_M; });
    };
    // These are addresses of entries inside seen_deposits, so that memory must not be changed
    // until the winner has been copied out below.
    std::vector<const AiVisibleDeposit*> candidates;
    for (const auto& [cell, e] : seen_deposits) {
        const AiVisibleDeposit& d = e.deposit;
        if (!rich(d) || ground_distance_m(d.normal, s) < SPACING_M) continue;
        // The nearest colony site gives both the reach and the spacing from every colony (the
        // order below ranks by the same distance).
        double reach = ground_distance_m(d.normal, s);
        // The minimum starts from the given colony's own site, so it is defined even if the colony
        // list is empty.
        for (const AiColony& c : colonies) reach = std::min(reach, ground_distance_m(d.normal, c.site));
        if (reach > radius || reach < SPACING_M) continue;
        // Sites of parties already under way are spaced like colonies, which keeps two expeditions
        // from heading for the same deposit.
        const bool spaced_from_parties = std::all_of(expeditions.begin(), expeditions.end(), [&](const AiExpedition& x) {
            return ground_distance_m(x.site, d.normal) >= SPACING_M;
        });
        if (spaced_from_parties && !enemy_within(d.normal)) candidates.push_back(&d);
    }

    if (candidates.empty()) {
        if (verbose) {
            size_t far = 0;
            size_t usable = 0;
            for (const auto& [cell, e] : seen_deposits) {
                if (ground_distance_m(e.deposit.normal, s) < SPACING_M) continue;
                far++;
                usable += rich(e.deposit) ? 1 : 0;
            }
            ai::logger().info(
                "ИИ-{}: экспансия ГОЛОДАЕТ — память залежей {}, дальше {} км: {}, пригодных: {}, свободных: 0",
                view.faction, seen_deposits.size(), shortest(SPACING_M / 1000.0), far, usable);
        }
        // Hands the search to the next colony with a wider radius. The index is advanced before
        // back_to_colony so that the mission names the new colony. With a single colony this is
        // skipped and the camera search below runs at once.
        if (n > 1 && expansion_retries < n) {
            expansion_retries += 1;
            colony_index = (colony_index + 1) % n;
            back_to_colony();
            return std::nullopt;
        }
        // The best remembered deposit outside the view, so that looking there fills the memory.
        const SeenDeposit* target = nullptr;
        // Nearest first, then the larger amount, the more recent sighting and the lower cell, so
        // the result does not hang on the iteration order of the memory.
        const auto better = [&](const SeenDeposit& a, const SeenDeposit& b) {
            const double da = ground_distance_m(a.deposit.normal, s);
            const double db = ground_distance_m(b.deposit.normal, s);
            if (da != db) return da < db;
            if (a.deposit.amount != b.deposit.amount) return a.deposit.amount > b.deposit.amount;
            if (a.seen_tick != b.seen_tick) return a.seen_tick > b.seen_tick;
            return a.deposit.cell < b.deposit.cell;
        };
        for (const auto& [cell, e] : seen_deposits) {
            const AiVisibleDeposit& d = e.deposit;
            // Deposits already in view are passed over, since looking at them again would reveal
            // nothing new. Neither the search radius nor enemy buildings matter here, because this
            // only chooses where to look.
            if (!rich(d) || ground_distance_m(d.normal, s) < SPACING_M || !spaced_from_colonies(colonies, d.normal) ||
                ai::in_view(view.camera, d.normal, 80.0)) {
                continue;
            }
            if (target == nullptr || better(e, *target)) target = &e;
        }
        if (target != nullptr) return look_at(view, target->deposit.normal, EXPEDITIONS_SEARCH_ALTITUDE_M);

        // The blind search waits for the camera pause; returning here leaves the step counter
        // alone, so no search point is lost.
        if (tick < next_camera_tick) return std::nullopt;
        // Successive steps turn by the golden angle while the distance runs through 40 rings from
        // 2400 m to 142800 m. With one colony and step 0, j is 17 and r is 17 * 3600 + 2400 =
        // 63600 m. Each additional colony shifts the start by 17 steps.
        const uint64_t j = 17 * static_cast<uint64_t>(n) + camera_search_step;
        const double theta = static_cast<double>(j) * GOLDEN_ANGLE;
        const double r = static_cast<double>(j % 40) * 3600.0 + 2400.0;
        std::optional<Command> look = look_at(view, ai::tangent_offset(s, r * std::cos(theta), r * std::sin(theta)),
                                              EXPEDITIONS_SEARCH_ALTITUDE_M);
        // The step advances only when a camera order was really produced, so a point that gave
        // none is tried again.
        if (look) camera_search_step += 1;
        return look;
    }

    std::stable_sort(candidates.begin(), candidates.end(), [&](const AiVisibleDeposit* a, const AiVisibleDeposit* b) {
        return ai_commander::cmp_by_colony_distance(colonies, s, *a, *b);
    });
    const AiVisibleDeposit found = *candidates.front();
    // The retry count is cleared as soon as a deposit is found, even if no unit turns out to be
    // free, so a shortage of hands does not widen the next search.
    expansion_retries = 0;
    const DVec3 site = landing_point_near(found.normal);
    const std::vector<uint32_t> free = free_units_near(view, expeditions, s);
    if (free.empty()) {
        back_to_colony();
        return look_at(view, s, EXPEDITIONS_COLONY_ALTITUDE_M);
    }
    // One unit makes up the whole party, although the list may hold two.
    const uint32_t u = free.front();
    last_ordered_unit = u;
    const double d = ground_distance_m(s, site);

    if (d > WALK_LIMIT_M) {
        // Fuel need grows with the square root of the distance and is capped at a full tank: 106
        // km gives sqrt(106 / 10600) = 0.1, a tenth of the tank.
        const auto need = static_cast<float>(HOPPER_FULL_TANK_KG * std::min(1.0, std::sqrt(d / 1000.0 / 10600.0)));
        const auto hopper = std::find_if(view.hoppers.begin(), view.hoppers.end(), [&](const AiVisibleHopper& h) {
            return h.faction == view.faction && h.state == static_cast<uint8_t>(HopperState::Parked) && h.fuel_kg >= need;
        });
        if (hopper != view.hoppers.end() && hopper->pad_idx) {
            // The unit is sent to the hopper, not to the deposit; flight_step takes over from the
            // ToPad stage. No expedition is recorded yet: flight_step adds it after unloading,
            // with the tick of arrival.
            hopper_flight = AiHopperFlight{{u}, site, found.normal, hopper->normal, *hopper->pad_idx, tick, false,
                                           FlightStage::ToPad};
            back_to_colony();
            if (verbose) {
                ai::logger().info("ИИ: экспедиция ПОЛЕТИТ хоппером на {:.0f} м (топлива {:.0f}, нужно {:.0f})", d,
                                  hopper->fuel_kg, need);
            }
            return cmd::MatchOrder{view.faction, {u}, hopper->normal};
        }
    }
    if (verbose) {
        ai::logger().info("ИИ-{}: пешая экспедиция к залежи в {:.0f} м (караванов в пути {})", view.faction, d,
                          expeditions.size() + 1);
    }
    // Reached for short distances and also for long ones when no suitable hopper was found, so a
    // walk can exceed 1500 m. The recorded member is from now on excluded by free_units_near.
    expeditions.push_back(AiExpedition{{u}, site, found.normal, tick});
    back_to_colony();
    return cmd::MatchOrder{view.faction, {u}, site};
}

}  // namespace vesk
