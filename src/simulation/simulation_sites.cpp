// Landing sites and the side set-ups: find_landing_site, spawn_enemy_side,
// place_second_side, setup_ai_vs_ai, assign_first_build_site.

#include <cmath>
#include <numbers>

#include "core/env.h"
#include "core/log.h"
#include "core/numeric.h"
#include "simulation/production/deposits.h"
#include "simulation/simulation.h"

namespace vesk {
namespace {

// Picks landing ground near a point and sets sides up on it. Each set-up that needs a site calls
// find_landing_site, which scores rings of candidate points by the deposits around them. Sites are
// unit vectors, and metres become angles through division by R. spawn_enemy_side and
// place_second_side add a unit, aim the side's camera and raise second_side_active before
// refresh_derived runs last, while setup_ai_vs_ai moves units that already exist.
constexpr double LANDING_SEARCH_RADIUS = 0.00026552588877415547;  // 900 m
constexpr double SIDE_CAMERA_ALTITUDE_M = 14000.0;

void look_at(AiLookCamera& cam, const DVec3& site) {
    cam.focus = site;
    cam.target = site;
    cam.altitude_m = SIDE_CAMERA_ALTITUDE_M;
    cam.target_altitude_m = SIDE_CAMERA_ALTITUDE_M;
    cam.settled_since_tick = 0;
}

}  // namespace

// Tests up to 36 points on three rings; for distance_m = 1500 these lie about 1500, 2500 and 3500
// m out. A candidate scores as its most buildable non-ice deposit cell holding more than 100.
DVec3 Simulation::find_landing_site(const DVec3& point, double distance_m) {
    const DVec3 p = normalize(point);
    const TangentBasis b = tangent_basis(p);
    simulation::CellScoreFn score;
    if (mask_source) {
        const MaskSampler sampler = *mask_source;
        score = [sampler](const DVec3& d) {
            return simulation::mask_cell_score(sampler.source.get(), sampler.level, d);
        };
    }
    std::optional<DVec3> fallback;
    for (int k = 0; k < 3; k++) {
        for (int i = 0; i < 12; i++) {
            // Points are 30° apart and each ring turns 15° further, so ring 1 looks between the
            // directions of ring 0.
            const double angle =
                static_cast<double>(i) * (2.0 * std::numbers::pi) / 12.0 + static_cast<double>(k) * 0.261799;
            const double r = (static_cast<double>(k) * 1000.0 + distance_m) / R;
            const DVec3 candidate = normalize(p + r * std::cos(angle) * b.east + r * std::sin(angle) * b.north);

            float best = 0.0f;
            for (const Deposit& d : simulation::generate_deposits(seed, candidate, LANDING_SEARCH_RADIUS, score)) {
                // The negated comparison also skips a NaN amount.
                if (d.kind == DepositKind::Ice || !(d.amount > 100.0f)) continue;
                best = nmax(best, cell_buildability(d.cell.first, d.cell.second, d.normal));
            }
            // A score of 0.9 ends the search at once; otherwise the earliest candidate with at
            // least 0.5 wins, even if a later one scores 0.8.
            if (best >= 0.9f) return candidate;
            if (best >= 0.5f && !fallback) fallback = candidate;
        }
    }
    // With no candidate at 0.5 or more, the result is the normalised start point.
    return fallback.value_or(p);
}

DVec3 Simulation::spawn_enemy_side(const DVec3& q) {
    const bool verbose = env::flag("VESK_AIDBG");
    AiCommander commander = AiCommander::create(seed ^ AI_SEED_SIDE1, q, verbose);
    const DVec3 s = commander.random_point_near(q);
    const DVec3 site = find_landing_site(s, 1500.0);
    commander.home_site = normalize(site);
    commander.anchor_point = normalize(site);

    spawn_unit(site, site, 1, 0.0);
    look_at(ai_cameras[1], normalize(site));
    second_side_active = 1;
    // The move empties the local commander, so its home and anchor must be set before this.
    ai_commanders[1] = std::move(commander);
    refresh_derived();
    return site;
}

DVec3 Simulation::place_second_side(const DVec3& q) {
    const DVec3 site = find_landing_site(normalize(q), 1500.0);
    spawn_unit(site, site, 1, 0.0);
    look_at(ai_cameras[1], normalize(site));
    second_side_active = 1;
    refresh_derived();
    return site;
}

void Simulation::setup_ai_vs_ai(const DVec3& q) {
    const bool verbose = env::flag("VESK_AIDBG");
    const DVec3 a = find_landing_site(normalize(q), 1500.0);
    // Searched from a rather than q, so the rings keep the sides about 2500 to 4500 m apart when a
    // candidate is accepted.
    const DVec3 b = find_landing_site(a, 2500.0);

    for (size_t i = 0; i < units.size(); i++) {
        if (!units.live(i)) continue;
        const DVec3& site = units.faction[i] == 0 ? a : b;
        units.normal[i] = site;
        units.prev_normal[i] = site;
        units.unjam_anchor[i] = site;
        units.move_target[i] = site;
        units.contacts_built[i] = 0;
    }
    if (ai_commanders[1]) {
        ai_commanders[1]->home_site = normalize(b);
        ai_commanders[1]->anchor_point = normalize(b);
    }
    look_at(ai_cameras[1], normalize(b));
    look_at(ai_cameras[0], normalize(a));

    ai_commanders[0] = AiCommander::create(seed ^ AI_SEED_SIDE0, a, verbose);

    if (verbose) {
        log::target("vesk::simulation")
            .info("AIVSAI: пара высадок подобрана, дистанция {:.0f} м", ground_distance_m(a, b));
    }
}

void Simulation::assign_first_build_site(std::span<const size_t> unit_indices) {
    FactionState& f = factions[0];
    // Needs at least one unit when the list is empty, because unit 0 supplies the position.
    if (f.build_sites.empty()) f.build_sites.push_back(units.normal[0]);
    f.build_site_ready.assign(f.build_sites.size(), 1);
    for (const size_t u : unit_indices) {
        if (u < units.size()) units.build_site[u] = 0;
    }
}

}  // namespace vesk
