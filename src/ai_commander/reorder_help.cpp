// One more tessarin when the side runs short of hands, and idle hands sent to help an older
// colony that still lacks its basic buildings.

#include <algorithm>

#include "ai_commander/ai_commander.h"
#include "ai_commander/view_checks.h"

namespace vesk {

namespace {
// Compared with at-least, so a colony qualifies from an age of exactly 5401 ticks.
constexpr uint64_t COLONY_HELP_AGE_TICKS = 5401;
constexpr double COLONY_RADIUS_M = 260.0;
// One bit per kind in a 16-bit mask, matching built_kinds; a kind with a value of 16 or more would
// be cut off by the cast.
constexpr uint16_t reorder_help_bit(BuildingKind k) { return static_cast<uint16_t>(1u << static_cast<unsigned>(k)); }
}  // namespace

// Passes through several gates in turn: a working factory, not too many idle units, enough metal
// and a short enough queue. Each call orders one tessarin at most, so a queue fills over several
// thinks.
std::optional<Command> AiCommander::reorder_tessarin(const AiWorldView& view) const {
    const uint8_t f = view.faction;
    bool factory = false;
    size_t bases = 0;
    for (const AiVisibleBuilding& b : view.buildings) {
        if (b.faction != f || !b.state.is_operational()) continue;
        // A factory in view must have power, unlike the remembered one accepted below.
        if (b.kind == BuildingKind::TessFactory && b.powered) factory = true;
        if (b.kind == BuildingKind::MainBase) bases++;
    }
    if (!factory) {
        // A factory out of view counts while remembered as finished, powered or not.
        for (const auto& [index, e] : seen_buildings) {
            if (e.building.faction == f && e.building.kind == BuildingKind::TessFactory &&
                e.building.state.is_operational()) {
                factory = true;
                break;
            }
        }
    }
    if (!factory) return std::nullopt;

    // Six per base or colony, whichever count is larger, and never under 6: 2 bases in view and 3
    // colonies give 18.
    const uint64_t target = 6 * std::max<uint64_t>({bases, colonies.size(), 1});
    const uint64_t alive = view.tessarin_alive;
    // Metal held back for other uses. With a target of 18, 3 alive reserve nothing, 10 alive
    // reserve 120 and 18 alive reserve 240.
    const float reserve = alive < 4 ? 0.0f : (alive < target ? 120.0f : 240.0f);

    size_t idle_in_view = 0;
    for (const AiVisibleUnit& u : view.units) {
        if (u.faction == f && u.role == UnitActivity::Free) idle_in_view++;
    }
    if (idle_in_view > 12) return std::nullopt;
    size_t idle_remembered = 0;
    for (const auto& [id, e] : seen_units) {
        // Memory is refreshed earlier in the same think, so this count also includes the idle
        // units in view.
        if (e.unit.faction == f && e.unit.role == UnitActivity::Free && sat_sub(view.tick, e.seen_tick) <= 5400) {
            idle_remembered++;
        }
    }
    if (idle_remembered > 40) return std::nullopt;

    // Goes negative when the stock is below the reserve, which leaves the limit at 0. With 10 of
    // 18 alive and 330 metal, 210 remain and the limit is 4: a queue of 3 gets one more, a queue
    // of 4 does not.
    const float m = view.resources.metal - reserve;
    uint32_t limit = 0;
    if (alive < target) limit = m >= 400.0f ? 10 : m >= 200.0f ? 4 : m >= 20.0f ? 1 : 0;
    else limit = m >= 200.0f ? 10 : m >= 80.0f ? 4 : m >= 20.0f ? 1 : 0;
    if (limit == 0 || view.spawn_queue >= limit) return std::nullopt;
    if (verbose) {
        ai::logger().info("ИИ-{}: дозаказ тессарины (очередь {} < цель {}, металл {:.0f})", f, view.spawn_queue, limit,
                          view.resources.metal);
    }
    return cmd::QueueTessarin{f, DVec3(0.0), DVec3(0.0)};
}

// Picks the qualifying colony that was inspected longest ago and sends it up to two free units
// from around the current colony.
std::optional<Command> AiCommander::help_unfinished_colony(const AiWorldView& view, const AiColony& current) const {
    const uint16_t basics = reorder_help_bit(BuildingKind::Reactor) | reorder_help_bit(BuildingKind::Fabricator) | reorder_help_bit(BuildingKind::Warehouse);
    std::optional<size_t> chosen;
    for (size_t i = 0; i < colonies.size(); i++) {
        const AiColony& c = colonies[i];
        // Qualifies when it is old enough, has its MainBase and lacks at least one of the three
        // basics.
        const bool candidate = sat_sub(view.tick, c.founded_tick) >= COLONY_HELP_AGE_TICKS &&
                               (c.built_kinds & reorder_help_bit(BuildingKind::MainBase)) != 0 &&
                               (c.built_kinds & basics) != basics;
        // The strict comparison leaves equal inspection ticks with the lower index.
        if (candidate && (!chosen || c.inspected_tick < colonies[*chosen].inspected_tick)) chosen = i;
    }
    if (!chosen) return std::nullopt;
    const AiColony& target = colonies[*chosen];
    // If the chosen colony is the current one or lies close to it, no help is sent; the next
    // candidate is not tried.
    if (ground_distance_m(target.site, current.site) < COLONY_RADIUS_M) return std::nullopt;
    std::vector<uint32_t> ids;
    for (const AiVisibleUnit& u : view.units) {
        if (ids.size() == 2) break;
        if (u.faction == view.faction && u.role == UnitActivity::Free &&
            ground_distance_m(u.normal, current.site) <= COLONY_RADIUS_M) {
            ids.push_back(u.id);
        }
    }
    if (ids.empty()) return std::nullopt;
    if (verbose) {
        ai::logger().info("ИИ-{}: {} свободных рук отправлены на помощь недостроенной колонии №{}", view.faction,
                          ids.size(), *chosen);
    }
    return cmd::MatchOrder{view.faction, ids, target.site};
}

// An existing command passes through untouched, so helping never displaces other work.
std::optional<Command> AiCommander::help_if_idle(std::optional<Command> command, const AiWorldView& view,
                                                 const AiColony& current) const {
    if (command) return command;
    return help_unfinished_colony(view, current);
}

}  // namespace vesk
