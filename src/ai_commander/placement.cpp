// Where the commander lays a building of its colony: an Extractor on the colony's deposit, the
// MainBase on the site or a tight spiral around it, every other kind on jittered golden-angle
// rings clear of the colony's buildings and the remembered deposits.

#include <cmath>

#include <glm/geometric.hpp>

#include "ai_commander/ai_commander.h"
#include "ai_commander/view_checks.h"
#include "world/rng.h"
#include "geo/sphere.h"

namespace vesk {

namespace {

// Lets a stock that is short by a rounding error still pay: 59.995 metal passes a price of 60.
constexpr float TOLERANCE = 0.01f;

// MainBase and Extractor are checked against prices written here; the other kinds use their spec,
// with cost[0] as metal and cost[1] as regolith.
bool affordable(const AiWorldView& view, BuildingKind k) {
    const Resources& r = view.resources;
    switch (k) {
        case BuildingKind::MainBase: return r.metal + TOLERANCE >= 60.0f && r.regolith + TOLERANCE >= 40.0f;
        case BuildingKind::Extractor: return r.metal + TOLERANCE >= 40.0f;
        default: {
            const BuildingSpec& s = spec(k);
            return r.metal + TOLERANCE >= s.cost[0] && r.regolith + TOLERANCE >= s.cost[1];
        }
    }
}

// From p towards the colony site in p's tangent plane; east at p when p is the site.
DVec3 heading_to_site(const DVec3& p, const DVec3& site) {
    // Removing the part of site that points along p leaves the direction in the ground plane; this
    // holds only while p has unit length.
    const DVec3 t = site - glm::dot(site, p) * p;
    const double len = glm::length(t);
    // At the site itself the remainder is almost zero, and dividing by its length would give a
    // meaningless heading.
    return len < 1e-12 ? tangent_basis(p).east : t / len;
}

}  // namespace

// An unaffordable building turns into a gathering order instead of a placement. Otherwise a point
// is searched for around the site, and failure to find one gives no command. The kind is
// range-checked before the cast, because NO_BUILD_KIND stands for nothing to build.
std::optional<Command> AiCommander::place_building(const AiWorldView& view, const AiColony& colony, uint8_t kind,
                                                   const std::vector<AiVisibleBuilding>& colony_buildings) {
    if (kind >= NO_BUILD_KIND) return std::nullopt;
    const auto k = static_cast<BuildingKind>(kind);
    if (!affordable(view, k)) return send_gatherers(view, colony);

    const DVec3& s = colony.site;
    const DVec3& dep = colony.deposit;
    // The margin is the new building's own radius in the distance tests. For a MainBase next to a
    // building of radius 10, the centres must be at least 10 + 9 + 18 = 37 m apart.
    const double margin = k == BuildingKind::MainBase ? 9.0 : spec(k).radius_m;
    const auto clear_of_buildings = [&](const DVec3& p) {
        for (const AiVisibleBuilding& b : colony_buildings) {
            if (ground_distance_m(p, b.normal) < spec(b.kind).radius_m + margin + 18.0) return false;
        }
        return true;
    };
    // Uses remembered deposits, so those outside the current view still keep their ground free.
    const auto clear_of_deposits = [&](const DVec3& p) {
        for (const auto& [cell, e] : seen_deposits) {
            if (ground_distance_m(p, e.deposit.normal) < e.deposit.radius_m + margin + 12.0) return false;
        }
        return true;
    };
    const auto ring_point = [&](double theta, double r) {
        return ai::tangent_offset(s, r * std::cos(theta), r * std::sin(theta));
    };

    std::optional<DVec3> chosen;
    if (k == BuildingKind::Extractor) {
        chosen = dep;  // the simulation's own rules decide whether it fits there
    } else if (k == BuildingKind::MainBase) {
        // Once a placement has been refused, the exact site is not tried again and the search
        // moves to the spiral.
        if (colony.refusals == 0 && clear_of_buildings(s)) {
            chosen = s;
        } else {
            for (uint64_t i = 0; i < 40 && !chosen; i++) {
                // Each refusal shifts the start by one step, so a retry does not begin with the
                // point just refused. With 2 refusals the first try is j = 2, at 2 * 7 + 28 = 42
                // m; radii run from 28 to 84 m.
                const uint64_t j = i + colony.refusals;
                const DVec3 p = ring_point(static_cast<double>(j) * GOLDEN_ANGLE, static_cast<double>(j % 9) * 7.0 + 28.0);
                if (clear_of_buildings(p) && clear_of_deposits(p) && ground_distance_m(p, dep) > 27.0) chosen = p;
            }
        }
    } else {
        // A small colony spends its first 24 tries on close rings of 28 to 84 m, then moves to
        // rings of 90 to 230 m. With 8 buildings or 8 refusals the wide rings are used from the
        // start.
        const bool small = colony_buildings.size() < 8 && colony.refusals < 8;
        const uint64_t start = colony.refusals + colony.founded_tick;
        for (uint64_t b = 0; b < 64 && !chosen; b++) {
            // Drawn once per try, even when the point is rejected, so the number of tries decides
            // how far the shared generator advances. Changing the checks therefore changes later
            // random choices too.
            const double u = rng::next_f32(rng);
            const uint64_t v = start + b;
            const double theta = static_cast<double>(v) * GOLDEN_ANGLE + 0.18 * u;
            const double r = (small && b < 24) ? static_cast<double>(v % 8) * 8.0 + 28.0
                                               : static_cast<double>(v % 8) * 20.0 + 90.0;
            const DVec3 p = ring_point(theta, r);
            if (clear_of_buildings(p) && clear_of_deposits(p) && ground_distance_m(p, dep) > margin + 18.0) chosen = p;
        }
    }

    if (!chosen) {
        if (verbose) ai::logger().info("ИИ-{}: нет площадки под {} в колонии (центр покрыт), пропускаю", view.faction, debug_name(k));
        return std::nullopt;
    }
    if (verbose) ai::logger().info("ИИ-{}: закладываю {}", view.faction, debug_name(k));
    return cmd::PlaceBuilding{view.faction, k, normalize(*chosen), heading_to_site(*chosen, s)};
}

}  // namespace vesk
