#pragma once
// The world's site rules for a new building: colony reach and the main base's zone, flatness,
// rocks, neighbours and deposits, with their refusal texts. PlaceBuilding applies them; the
// application checks a site with the same rules before it sends the order.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "geo/sphere.h"
#include "world/records.h"

namespace vesk {
struct Terrain;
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

// The deposit with amount > 0 under p (chord below radius_m / scale) with the smallest chord.
std::optional<size_t> nearest_deposit(std::span<const Deposit> deposits, const DVec3& p, double scale);

// Flatness of a round site of radius_m at p: relief <= factor·tolerance and slope <= max_slope.
bool site_is_flat(const DVec3& p, double radius_m, double factor, double max_slope, const Terrain& terrain);
inline constexpr double BUILDING_MAX_SLOPE = 0.7002075382097097;   // tan 35°
inline constexpr double EXTRACTOR_MAX_SLOPE = 0.9999999999999999;  // tan 45° in f64
// Buildings: factor 1.5 and tan 35°.
bool building_site_flat(const DVec3& p, double radius_m, const Terrain& terrain);
// An Extractor in PlaceBuilding: r = 7 m, factor 2 and tan 45°.
bool extractor_site_flat(const DVec3& p, const Terrain& terrain);

// A circle of the placement context: unit centre and radius in metres.
struct PlacementCircle {
    DVec3 centre{0.0, 1.0, 0.0};
    double radius_m = 0.0;
};

struct PlacementContext {
    std::span<const Building> buildings;
    std::span<const PlacementCircle> rocks;
    std::span<const PlacementCircle> deposit_circles;
    double scale = R;
    uint8_t flat = 0;         // 1 = the site passed the flatness test
    uint8_t has_deposit = 0;  // 1 = a deposit lies under the site
};

inline constexpr std::string_view REFUSE_STEEP = "СЛИШКОМ КРУТО";
inline constexpr std::string_view REFUSE_ROCK = "СЛИШКОМ БЛИЗКО К КАМНЮ - НУЖЕН ПРОХОД 6 М";
inline constexpr std::string_view REFUSE_BUILDING = "РЯДОМ ЗДАНИЕ - НУЖЕН ПРОХОД 16 М";
inline constexpr std::string_view REFUSE_NO_DEPOSIT = "НУЖНА ЗАЛЕЖЬ";
inline constexpr std::string_view REFUSE_DEPOSIT = "СЛИШКОМ БЛИЗКО К ЗАЛЕЖИ";

// The first site rule the placement breaks, or none when the site is allowed.
std::optional<std::string_view> check_placement(BuildingKind kind, const DVec3& p, const PlacementContext& ctx);

// The terrain, rock, neighbour and deposit rules of a site in this world (check_placement with
// the world's inputs), as PlaceBuilding applies them after the colony rules: the first rule a
// building of kind k at n breaks, or none.
std::optional<std::string_view> site_refusal(const Simulation& sim, BuildingKind k, const DVec3& n);

// A LandingPad needs one within 250 m.
// True when an Operational FuelPlant of this side (faction byte 0 = side 0, any other = side 1)
// has its centre at a chord distance below `chord` (unit-sphere units) from the point.
bool fuel_plant_near(std::span<const Building> buildings, uint8_t side, const DVec3& point, double chord);

// The application's build confirmation passes this chord (250 m) for a LandingPad.
inline constexpr double PAD_FUEL_PLANT_CHORD = 7.37571913261543e-5;

}  // namespace vesk::simulation
