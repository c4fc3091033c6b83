#pragma once
// Building placement and removal orders: PlaceBuilding lays a paid construction site after
// the colony, terrain, rock and deposit rules; RemoveBuilding demolishes one of the side's
// buildings for a partial refund.

#include <string_view>

#include "command/command.h"

namespace vesk {
struct Simulation;
}

namespace vesk::simulation {

// Chords (planet radii) of the colony rules: an own unit or building within 500 m, a main
// base within 250 m, no live enemy building within 260 m of a new main base.
inline constexpr double PRESENCE_CHORD = 0.0001475143826523086;
inline constexpr double BASE_ZONE_CHORD = 7.37571913261543e-5;
inline constexpr double TERRITORY_CHORD = 7.670747897920047e-5;
// Rocks within the kind's radius plus 21 m and deposit cells within 260 m are considered.
inline constexpr double ROCK_SEARCH_EXTRA = 6.195604071396961e-6;
inline constexpr double DEPOSIT_SEARCH_CHORD = 7.670747897920047e-5;
// Resources may fall this far below a cost and still pay it.
inline constexpr float COST_SLACK = 0.01f;
// Share of a building's cost returned on removal.
inline constexpr float REFUND_OPERATIONAL = 0.5f;
inline constexpr float REFUND_CONSTRUCTION = 0.75f;

inline constexpr std::string_view REFUSE_FAR = "ДАЛЬШЕ 500 М ОТ КОЛОНИИ";
inline constexpr std::string_view REFUSE_OUTSIDE_ZONE = "ВНЕ ЗОНЫ СТРОИТЕЛЬСТВА ШТАБА (250 М)";
inline constexpr std::string_view REFUSE_NO_BASE = "СНАЧАЛА ПОСТРОЙ ШТАБ - ОН ОТКРОЕТ ЗОНУ СТРОИТЕЛЬСТВА";
inline constexpr std::string_view REFUSE_TERRITORY = "ТЕРРИТОРИЯ ЗАНЯТА ПРОТИВНИКОМ";
inline constexpr std::string_view REFUSE_COST = "НЕ ХВАТАЕТ РЕСУРСОВ";

void apply_arm(Simulation& sim, const cmd::PlaceBuilding& c);
void apply_arm(Simulation& sim, const cmd::RemoveBuilding& c);

}  // namespace vesk::simulation
