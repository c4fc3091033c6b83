// What the commander remembers of the seen world, and where it last saw the enemy.

#include <algorithm>
#include <vector>

#include <glm/geometric.hpp>

#include "ai_commander/ai_commander.h"
#include "ai_commander/view_checks.h"

namespace vesk {

namespace {
// A record exactly 5400 ticks old is kept and one of 5401 is dropped, since the age test is a
// strict greater-than. Buildings and deposits last ten times longer.
constexpr uint64_t UNIT_MEMORY_TICKS = 5400;
constexpr uint64_t BUILDING_MEMORY_TICKS = 54000;
constexpr uint64_t DEPOSIT_MEMORY_TICKS = 54000;
// Something unseen for 8 ticks is still kept and goes at 9, so one missed sighting does not erase
// it.
constexpr uint64_t UNSEEN_GRACE_TICKS = 8;
}  // namespace

// Works in three passes: store what is in view, drop what a settled camera fails to find, then
// drop what is too old. Storing comes first, so anything in view carries the current tick and
// survives both later passes. The maps are keyed by id, index and cell, so a new sighting
// overwrites the old record.
void AiCommander::update_memory(const AiWorldView& view) {
    const uint64_t t = view.tick;
    for (const AiVisibleUnit& u : view.units) seen_units[u.id] = SeenUnit{u, t};
    for (const AiVisibleBuilding& b : view.buildings) seen_buildings[b.index] = SeenBuilding{b, t};
    for (const AiVisibleDeposit& d : view.deposits) seen_deposits[d.cell] = SeenDeposit{d, t};

    // A settled camera that no longer sees something inside its circle forgets it.
    if (ai::settled(view.camera, t)) {
        // The normals are compared as unit vectors: a dot product of at least the cosine of
        // radius_m / R means the record lies inside the camera circle. This avoids an arc cosine
        // for each record.
        const double c = std::cos(view.camera.radius_m / R);
        const DVec3& focus = view.camera.focus;
        std::vector<uint32_t> unit_ids;
        unit_ids.reserve(view.units.size());
        for (const AiVisibleUnit& u : view.units) unit_ids.push_back(u.id);
        // The binary search below needs sorted ids.
        std::sort(unit_ids.begin(), unit_ids.end());
        for (auto it = seen_units.begin(); it != seen_units.end();) {
            const bool forget = glm::dot(it->second.unit.normal, focus) >= c &&
                                !std::binary_search(unit_ids.begin(), unit_ids.end(), it->first) &&
                                sat_sub(t, it->second.seen_tick) > UNSEEN_GRACE_TICKS;
            it = forget ? seen_units.erase(it) : std::next(it);
        }
        std::vector<uint64_t> building_ids;
        building_ids.reserve(view.buildings.size());
        for (const AiVisibleBuilding& b : view.buildings) building_ids.push_back(b.index);
        std::sort(building_ids.begin(), building_ids.end());
        for (auto it = seen_buildings.begin(); it != seen_buildings.end();) {
            const bool forget = glm::dot(it->second.building.normal, focus) >= c &&
                                !std::binary_search(building_ids.begin(), building_ids.end(), it->first) &&
                                sat_sub(t, it->second.seen_tick) > UNSEEN_GRACE_TICKS;
            it = forget ? seen_buildings.erase(it) : std::next(it);
        }
    }

    std::erase_if(seen_units, [&](const auto& e) { return sat_sub(t, e.second.seen_tick) > UNIT_MEMORY_TICKS; });
    std::erase_if(seen_buildings,
                  [&](const auto& e) { return sat_sub(t, e.second.seen_tick) > BUILDING_MEMORY_TICKS; });
    // Deposits are forgotten by age alone; the camera pass above does not touch them.
    std::erase_if(seen_deposits,
                  [&](const auto& e) { return sat_sub(t, e.second.seen_tick) > DEPOSIT_MEMORY_TICKS; });
}

// A remembered enemy building beats any unit, however fresh: one seen at tick 100 is returned
// ahead of a unit seen at tick 5000. The result is a remembered position, so the enemy may have
// left it, and it is empty when no record belongs to another faction.
std::optional<DVec3> AiCommander::last_seen_enemy(uint8_t faction) const {
    // Buildings first: a base stays put, a unit does not. Equal ticks go to the greater key.
    const SeenBuilding* building = nullptr;
    for (const auto& [index, e] : seen_buildings) {
        if (e.building.faction != faction && (building == nullptr || e.seen_tick >= building->seen_tick)) {
            building = &e;
        }
    }
    if (building != nullptr) return building->building.normal;
    const SeenUnit* unit = nullptr;
    for (const auto& [id, e] : seen_units) {
        if (e.unit.faction != faction && (unit == nullptr || e.seen_tick >= unit->seen_tick)) unit = &e;
    }
    if (unit != nullptr) return unit->unit.normal;
    return std::nullopt;
}

}  // namespace vesk
