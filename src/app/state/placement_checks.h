#pragma once
// The application's own placement verdict: before a building is ordered the ghost, the
// build-site grid and a commander's BuildAt ask it, so a refusal shows at once and in words.
// It works on the frame's lists (buildings, deposits, the rocks taken when build mode began)
// and applies the simulation's site rules to them; the simulation checks again when it
// applies PlaceBuilding.

#include <cstdint>
#include <span>
#include <string_view>

#include "geo/sphere.h"
#include "scatter/rock.h"
#include "world/records.h"
#include "simulation/snapshot.h"
#include "terrain/terrain.h"

namespace vesk {

// A verdict: placeable or not, with the text the player or the commander is shown.
struct PlacementVerdict {
    bool valid = false;
    std::string_view message;
    bool operator==(const PlacementVerdict&) const = default;
};

namespace placement_text {
inline constexpr std::string_view NOT_READY = "ИГРА НЕ ГОТОВА";
inline constexpr std::string_view NO_FUEL_PLANT = "СНАЧАЛА ТОПЛИВНЫЙ ЗАВОД - ПАД БЕЗ ТОПЛИВА БЕСПОЛЕЗЕН";
inline constexpr std::string_view UNIT_IN_WAY = "МЕШАЕТ ТЕССАРИНА";
inline constexpr std::string_view CAN_BUILD = "МОЖНО СТРОИТЬ";
inline constexpr std::string_view POINT_AT_GROUND = "НАВЕДИ НА ПОВЕРХНОСТЬ";
}  // namespace placement_text

// Chord of the 2 m a live unit must keep from a site's edge.
inline constexpr double UNIT_CLEARANCE_CHORD = 5.900575306092344e-7;

// What one check reads. `units` is null when units are not tested (the site grid).
struct PlacementInputs {
    const Terrain* terrain = nullptr;
    std::span<const Building> buildings;  // the frame building list, world order
    std::span<const Deposit> deposits;    // the frame deposit list
    std::span<const scatter::Rock> rocks; // taken when build mode began
    const WorldSnapshot* units = nullptr;
};

// The first rule the site breaks, in order: no terrain, the main base's zone (and a fuel
// plant for a landing pad), a live unit within the radius + 2 m, then the simulation's site
// rules (flatness, rocks, buildings, deposits). "МОЖНО СТРОИТЬ" when none.
PlacementVerdict check_placement(BuildingKind kind, const DVec3& point, uint8_t side, const PlacementInputs& in);

// A building kind's cost as "НЕ ХВАТАЕТ РЕСУРСОВ: НУЖНО 60М/40Р - ЕСТЬ 59М/100Р" when the side
// cannot pay it (whole numbers, truncated, negatives as 0); empty when it can.
std::string shortage_message(BuildingKind kind, const Resources& have);

// Whether the side's metal and regolith cover the kind's cost.
bool can_afford(BuildingKind kind, const Resources& have);

// A building's heading: across the meridian, or across x near the poles.
DVec3 build_heading(const DVec3& n);

}  // namespace vesk
