// In war, idle units of the current colony either advance most of the way towards the nearest
// remembered enemy or take up a guard point beside the colony.

#include <cmath>

#include <glm/geometric.hpp>

#include "ai_commander/ai_commander.h"
#include "ai_commander/view_checks.h"
#include "geo/sphere.h"

namespace vesk {

namespace {
constexpr uint64_t GUARD_PAUSE_TICKS = 300;
constexpr size_t GUARD_MAX_UNITS = 24;
constexpr size_t GUARD_MIN_UNITS = 4;
constexpr double GUARD_RING_M = 120.0;
constexpr double ADVANCE_SHARE = 0.6;
}  // namespace

// Collects up to 24 free units and gives them one order, then pauses for 300 ticks. It acts only
// in war mode and with at least four units.
std::optional<Command> AiCommander::guard_colony(const AiWorldView& view, const AiColony& colony) {
    if (view.tick < next_guard_tick || !view.war_mode) return std::nullopt;
    const DVec3& s = colony.site;
    std::vector<uint32_t> ids;
    for (const AiVisibleUnit& u : view.units) {
        if (ids.size() == GUARD_MAX_UNITS) break;
        if (u.faction == view.faction && u.role == UnitActivity::Free &&
            ground_distance_m(u.normal, s) <= AI_COLONY_RADIUS_M) {
            ids.push_back(u.id);
        }
    }
    if (ids.size() < GUARD_MIN_UNITS) return std::nullopt;
    // The pause starts only once enough units are present, so a colony short of hands is checked
    // again on the next call.
    next_guard_tick = view.tick + GUARD_PAUSE_TICKS;

    // Buildings before units, each in key order; the first of equal distances stays.
    std::optional<DVec3> enemy;
    // Holds a meaningful distance only once enemy is set, which is why the comparison below tests
    // enemy first.
    double best = 0.0;
    const auto consider = [&](uint8_t faction, const DVec3& p) {
        if (faction == view.faction) return;
        const double d = ground_distance_m(p, s);
        if (!enemy || d < best) {
            enemy = p;
            best = d;
        }
    };
    for (const auto& [index, e] : seen_buildings) consider(e.building.faction, e.building.normal);
    for (const auto& [id, e] : seen_units) consider(e.unit.faction, e.unit.normal);

    if (enemy) {
        std::vector<uint32_t> advance;
        // Every second unit goes, starting with the second: of five ids, those at positions 1 and
        // 3 advance. The others get no order in this branch.
        for (size_t i = 1; i < ids.size(); i += 2) advance.push_back(ids[i]);
        const double g = ADVANCE_SHARE * best;
        // Removing the part of the enemy direction along s leaves the heading on the ground from
        // the colony.
        DVec3 t = *enemy - glm::dot(*enemy, s) * s;
        const double len = glm::length(t);
        // An enemy at the colony's own point, or exactly opposite on the globe, has no heading;
        // east is used then, to avoid dividing by zero.
        t = len < 1e-12 ? tangent_basis(s).east : t / len;
        // Steps along the tangent and normalizes back onto the sphere. An enemy 10 km away gives a
        // gathering point about 6 km out.
        const DVec3 p = normalize(s + (g / R) * t);
        if (verbose) ai::logger().info("ИИ: {} тессарин к границе с противником (сбор в {:.0f} м)", advance.size(), g);
        return cmd::MatchOrder{view.faction, advance, p};
    }
    // The direction comes from the first id, so the same leading unit gives the same guard point
    // each time.
    const double theta = static_cast<double>(ids.front()) * GOLDEN_ANGLE;
    const DVec3 p = ai::tangent_offset(s, GUARD_RING_M * std::cos(theta), GUARD_RING_M * std::sin(theta));
    if (verbose) ai::logger().info("ИИ: {} тессарин в охрану колонии", ids.size());
    return cmd::MatchOrder{view.faction, ids, p};
}

}  // namespace vesk
