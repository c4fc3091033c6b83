// The camera-limited observation of one side: what its AI look camera frames, its own
// economy, and its own units wherever they stand.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

#include <glm/geometric.hpp>

#include "core/numeric.h"
#include "simulation/ai_screen.h"
#include "simulation/production/deposits.h"
#include "simulation/simulation.h"

namespace vesk {

namespace {

// Bounds the list of own units outside the view; further ones are left out in index order, though
// they still count as alive.
constexpr size_t OWN_FAR_LIMIT = 512;
constexpr size_t CELLS_SCORED_PER_CALL = 12;
constexpr double UNIT_CIRCLE_M = 8000.0;
constexpr double BUILDING_CIRCLE_M = 60000.0;
constexpr double DEPOSIT_CIRCLE_M = 12000.0;
constexpr double AI_SCREEN_PAD_REACH_M = 100.0;
// About 0.027 per tick, so 300 ticks restore 8 units of a deposit.
constexpr double REGROWTH_PER_TICK = 0.8 / 30.0;

// Fill level from 0 to 1: 250 in a warehouse gives 0.25, 115 in the main base 0.5. Other kinds
// return -1, which callers must tell apart from an empty store at 0.
float store_fraction(const Building& b) {
    double cap = 0.0;
    if (b.kind == BuildingKind::MainBase) cap = 230.0;
    else if (b.kind == BuildingKind::Warehouse) cap = 1000.0;
    else return -1.0f;
    return static_cast<float>(std::clamp(static_cast<double>(b.store) / cap, 0.0, 1.0));
}

bool same_side(uint8_t faction_byte, uint8_t side) { return (faction_byte != 0 ? 1 : 0) == side; }

}  // namespace

namespace simulation {

// Ground radius seen from an altitude. The field of view is 26 degrees up to 18 km and 50 degrees
// from 50 km, with a smooth blend between. At 34 km, t and s are both 0.5, the angle is 38 degrees
// and the half width about 11.7 km.
double ai_camera_radius_m(double altitude_m) {
    const double alt = std::clamp(altitude_m, 15.0, 2.4e7);
    const double t = std::clamp((alt - 18000.0) / 32000.0, 0.0, 1.0);
    const double s = t * t * (3.0 - 2.0 * t);
    const double fov = (26.0 + 24.0 * s) * std::numbers::pi / 180.0;
    const double half = std::tan(fov / 2.0) * alt;
    // Length along the ground to the point where the line of sight touches the sphere; the view
    // cannot reach past it, however wide the angle.
    const double horizon = std::acos(R / (alt + R)) * R;
    double r = std::min(half, horizon);
    if (std::isnan(r)) r = half;
    // Near the ground the cone is tiny, about 3.5 m at 15 m altitude, so the radius is held at 25
    // m or more.
    return std::max(r, 25.0);
}

}  // namespace simulation

// Not const: besides reading the world it refreshes the side's deposit cache and requests
// buildability scores for new cells.
AiWorldView Simulation::ai_screen(uint8_t side) {
    const size_t f = side != 0 ? 1 : 0;
    const AiLookCamera& cam = ai_cameras[f];
    const DVec3 focus = cam.focus;
    const double r = simulation::ai_camera_radius_m(cam.altitude_m);

    AiWorldView view;
    view.tick = tick;
    view.faction = side;
    view.camera = AiCameraView{cam.focus, cam.target, cam.altitude_m, cam.target_altitude_m, r, cam.settled_since_tick};

    // A point lies within distance r of the focus when the dot product of the two unit normals is
    // at least cos(r / R). Precomputing the cosines leaves one dot product per object, and a wider
    // circle means a smaller cosine.
    const double unit_circle = std::cos(std::min(r, UNIT_CIRCLE_M) / R);
    const double building_circle = std::cos(std::min(r, BUILDING_CIRCLE_M) / R);
    const double deposit_circle = std::cos(std::min(r, DEPOSIT_CIRCLE_M) / R);
    // Used for hoppers, with no distance cap of its own.
    const double camera_circle = std::cos(r / R);

    // Units. A unit aboard a hopper still stands where it boarded; the snapshot hides it, and
    // so does the observation, or a commander would order a passenger away.
    uint32_t alive = 0;
    for (size_t i = 0; i < units.size(); i++) {
        if (units.state[i] == 3) continue;
        // Counted before the passenger test below, so units aboard a hopper are in the alive
        // figure although they appear in neither list.
        if (units.faction[i] == side) alive++;
        if (units.aboard[i] != 0) continue;
        if (glm::dot(units.normal[i], focus) >= unit_circle) {
            view.units.push_back(AiVisibleUnit{static_cast<uint32_t>(i), units.faction[i], units.normal[i],
                                               units.heading[i], units.state[i], units.health[i],
                                               unit_activity(units, i)});
        } else if (units.faction[i] == side && view.own_far.size() < OWN_FAR_LIMIT) {
            // Own units outside the circle are still reported, with the activity from
            // unit_activity_far; units of the other side there are dropped.
            view.own_far.push_back(AiVisibleUnit{static_cast<uint32_t>(i), side, units.normal[i], units.heading[i],
                                                 units.state[i], units.health[i], unit_activity_far(units, i)});
        }
    }

    // Buildings.
    const std::vector<PortActivity> activity = port_activity();
    for (size_t i = 0; i < buildings.size(); i++) {
        const Building& b = buildings[i];
        // Own buildings get no exception: outside the circle they are left out as well.
        if (glm::dot(b.normal, focus) < building_circle) continue;
        AiVisibleBuilding vb;
        // The position in the world's building list, not in the view, so it differs from the
        // entry's place in view.buildings as soon as one building is skipped.
        vb.index = i;
        vb.kind = b.kind;
        vb.faction = b.faction;
        vb.normal = b.normal;
        vb.state = b.state;
        vb.health = b.health;
        vb.max_health = spec(b.kind).max_hp;
        vb.powered = b.powered != 0;
        vb.enabled = b.enabled != 0;
        vb.carriers = b.carriers;
        // A building without an activity entry keeps the default port flags.
        if (i < activity.size()) {
            vb.port_load_active = activity[i].port_load_active != 0;
            vb.port_unload_active = activity[i].port_unload_active != 0;
            vb.port_load_transfer_active = activity[i].port_load_transfer_active != 0;
            vb.port_unload_transfer_active = activity[i].port_unload_transfer_active != 0;
        }
        vb.store_frac = store_fraction(b);
        view.buildings.push_back(vb);
    }

    // Deposits: generated around the focus, reused while the camera holds still.
    const double r12 = std::min(r, DEPOSIT_CIRCLE_M);
    AiDepositCache& cache = ai_deposit_caches[f];
    // Reuse needs nearly the same radius and a focus that moved less than 5 percent of it: at 2000
    // m, a shift of 99 m keeps the cache and 100 m rebuilds it.
    const bool reusable = cache.deposits.has_value() && std::abs(cache.radius_m - r12) < 1.0 &&
                          ground_distance_m(cache.focus, focus) < 0.05 * r12;
    if (!reusable) {
        simulation::CellScoreFn score;
        if (mask_source) {
            // The function captures its own copy of the sampler, so it does not refer to this
            // local after the block ends.
            const MaskSampler sampler = *mask_source;
            score = [sampler](const DVec3& d) {
                return simulation::mask_cell_score(sampler.source.get(), sampler.level, d);
            };
        }
        cache = AiDepositCache{focus, r12, simulation::generate_deposits(seed, focus, (100.0 + r12) / R, score)};
    }
    std::vector<Deposit> kept;
    for (const Deposit& d : *cache.deposits) {
        // Filtered again by the present focus, since a reused cache may have been generated around
        // a slightly different one. The copies also keep the amount changes below out of the
        // cache.
        if (glm::dot(d.normal, focus) >= deposit_circle) kept.push_back(d);
    }
    if (!depleted_cells.empty()) {
        for (Deposit& d : kept) {
            const auto it = depleted_cells.find(d.cell);
            if (it == depleted_cells.end()) continue;
            const double since = static_cast<double>(sat_sub(tick, it->second.tick));
            // Regrowth is computed from the recorded tick without touching the record: 10 left 300
            // ticks ago reads as 18 now, at most the deposit's maximum.
            const double amount = static_cast<double>(it->second.amount) + since * REGROWTH_PER_TICK;
            d.amount = static_cast<float>(std::clamp(amount, 0.0, static_cast<double>(d.max)));
        }
    }
    std::vector<const Deposit*> unscored;
    for (const Deposit& d : kept) {
        // These pointers refer into kept, which must not grow or shrink until the scoring loop is
        // done.
        if (!buildability_cache.contains(d.cell)) unscored.push_back(&d);
    }
    // Nearest to the focus first, by squared straight distance. The cell numbers break ties, so
    // equal distances give the same order in every run.
    std::sort(unscored.begin(), unscored.end(), [&](const Deposit* a, const Deposit* b) {
        const double da = glm::dot(a->normal - focus, a->normal - focus);
        const double db = glm::dot(b->normal - focus, b->normal - focus);
        const auto ka = std::tuple{da, a->cell.first, a->cell.second};
        const auto kb = std::tuple{db, b->cell.first, b->cell.second};
        return ka < kb;
    });
    // Caps the scoring cost of one observation: of 30 unscored cells only the nearest 12 are
    // handled in this call.
    for (size_t k = 0; k < unscored.size() && k < CELLS_SCORED_PER_CALL; k++) {
        cell_buildability(unscored[k]->cell.first, unscored[k]->cell.second, unscored[k]->normal);
    }
    for (const Deposit& d : kept) {
        const auto it = buildability_cache.find(d.cell);
        // A cell without a score yet is reported as not buildable, just like one that scored below
        // 0.5.
        const bool buildable = it != buildability_cache.end() && it->second >= 0.5f;
        view.deposits.push_back(AiVisibleDeposit{d.cell, d.normal, d.radius_m, d.kind, d.amount, d.max, buildable});
    }

    // Hoppers: the side's own wherever they are, others inside the camera circle.
    for (const Hopper& h : hoppers) {
        if (h.faction != side && glm::dot(h.normal, focus) < camera_circle) continue;
        AiVisibleHopper vh;
        vh.faction = h.faction;
        vh.normal = h.normal;
        vh.alt_m = h.alt_m;
        vh.state = static_cast<uint8_t>(h.state);
        vh.fuel_kg = h.fuel_kg;
        vh.refuel_kg_s = h.refuel_kg_s;
        vh.passengers = static_cast<uint32_t>(std::min<size_t>(h.passengers.size(), UINT32_MAX));
        // Time left in flight, 15 s for 45 s flown of 60; the floor stops a negative value once
        // the duration is exceeded.
        vh.eta_s = static_cast<float>(std::max(h.flight_duration_s - h.flight_elapsed_s, 0.0));
        // The first operational pad of the hopper's own faction within 100 m, in list order, is
        // taken even if a later one is closer. Without a match pad_idx keeps its default.
        for (size_t i = 0; i < buildings.size(); i++) {
            const Building& b = buildings[i];
            if (b.kind == BuildingKind::LandingPad && b.state.is_operational() && b.faction == h.faction &&
                glm::length(b.normal - h.normal) * R <= AI_SCREEN_PAD_REACH_M) {
                vh.pad_idx = i;
                break;
            }
        }
        view.hoppers.push_back(vh);
    }

    // Scalars of the side's economy.
    const FactionState& fs = factions[f];
    view.resources = fs.resources;
    // The base store of 230 plus the warehouses, so one adding 1000 gives 1230.
    view.regolith_capacity = 230.0f + fs.warehouse_capacity;
    view.power_balance = fs.e_produce - fs.e_consume;
    view.tessarin_built = fs.spawn_count;
    view.tessarin_alive = alive;
    // Side queue and building queues together: 2 on the side and buildings with 1 and 3 give 6.
    uint32_t queue = fs.factory_queue;
    for (const Building& b : buildings) {
        if (same_side(b.faction, static_cast<uint8_t>(f))) queue += b.queue;  // wraps, as counted
    }
    view.spawn_queue = queue;
    view.war_mode = war != 0;
    if (const auto& refusal = placement_refusals[f]) view.build_deny = BuildDeny{refusal->tick, refusal->text};
    return view;
}

}  // namespace vesk
