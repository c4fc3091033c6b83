/*
 * Judges whether a building may stand at a point and words the refusal. check_placement runs its
 * tests in a fixed order and the first failure supplies the text: terrain, base zone, fuel plant,
 * units, then the simulation's own rules. Cost is not part of that verdict; can_afford and
 * shortage_message answer it separately, so a valid placement says nothing about resources.
 */
#include "app/state/placement_checks.h"

#include <cmath>
#include <vector>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "core/numeric.h"
#include "simulation/site_rules.h"
#include "world/units.h"

namespace vesk {

namespace {

// Straight-line distance between points on the unit sphere, so limits compared with it must be
// fractions of R, not metres.
double chord(const DVec3& a, const DVec3& b) { return glm::length(a - b); }

// A ghost (state value 0) is no building.
bool placement_checks_standing(const Building& b) { return static_cast<uint32_t>(b.state.tag) != 0; }

// The main base's zone: the side's standing main base within 250 m, as the simulation rules it.
std::optional<std::string_view> zone_refusal(std::span<const Building> buildings, uint8_t side, const DVec3& p) {
    if (buildings.empty()) return simulation::REFUSE_NO_BASE;
    bool has_base = false;
    for (const Building& b : buildings) {
        if (b.faction != side || b.kind != BuildingKind::MainBase || !placement_checks_standing(b)) continue;
        // One standing base in range is enough. has_base only records bases too far away, which
        // separates "outside the zone" from "no base" after the loop.
        if (chord(b.normal, p) <= simulation::BASE_ZONE_CHORD) return std::nullopt;
        has_base = true;
    }
    return has_base ? simulation::REFUSE_OUTSIDE_ZONE : simulation::REFUSE_NO_BASE;
}

bool unit_in_way(const WorldSnapshot& s, const DVec3& p, double radius_m) {
    // The radius comes in metres and is divided by R to match chord; the clearance is already a
    // chord.
    const double limit = radius_m / R + UNIT_CLEARANCE_CHORD;
    const size_t n = std::min(s.normal.size(), s.state.size());
    for (size_t i = 0; i < n; ++i)
        if (s.state[i] != UNIT_DEAD && chord(s.normal[i], p) < limit) return true;
    return false;
}

// Whole resource units as the shortage line shows them.
int64_t placement_checks_whole(float v) {
    const int64_t w = sat_cast<int64_t>(v);
    // A negative amount is shown as 0.
    return w < 0 ? 0 : w;
}

}  // namespace

PlacementVerdict check_placement(BuildingKind kind, const DVec3& point, uint8_t side, const PlacementInputs& in) {
    if (!in.terrain) return {false, placement_text::NOT_READY};
    // The main base is exempt: if it needed a base nearby, a side could never place its first one.
    if (kind != BuildingKind::MainBase) {
        if (auto refusal = zone_refusal(in.buildings, side, point)) return {false, *refusal};
        if (kind == BuildingKind::LandingPad &&
            !simulation::fuel_plant_near(in.buildings, side, point, simulation::PAD_FUEL_PLANT_CHORD))
            return {false, placement_text::NO_FUEL_PLANT};
    }
    const double r = spec(kind).radius_m;
    // Without a unit snapshot this test is skipped and the point is judged on the remaining rules.
    if (in.units && unit_in_way(*in.units, point, r)) return {false, placement_text::UNIT_IN_WAY};

    // Unlike the simulation's own extractor test, the app measures every kind at its radius.
    const bool flat = kind == BuildingKind::Extractor
                          ? simulation::site_is_flat(point, r, 2.0, simulation::EXTRACTOR_MAX_SLOPE, *in.terrain)
                          : simulation::building_site_flat(point, r, *in.terrain);
    std::vector<simulation::PlacementCircle> rocks;
    rocks.reserve(in.rocks.size());
    // Rock radii are fractions of R and are scaled to metres here; deposit radii below are already
    // in metres.
    for (const scatter::Rock& rock : in.rocks) rocks.push_back({rock.centre, rock.radius * R});
    std::vector<simulation::PlacementCircle> deposits;
    deposits.reserve(in.deposits.size());
    for (const Deposit& d : in.deposits) deposits.push_back({d.normal, d.radius_m});
    const bool on_deposit = simulation::nearest_deposit(in.deposits, point, R).has_value();

    // Uneven ground and a missing deposit are not refused here. Both go in as flags, and the
    // simulation decides what they mean for this kind of building.
    const simulation::PlacementContext ctx{in.buildings, rocks, deposits, R, static_cast<uint8_t>(flat ? 1 : 0),
                                           static_cast<uint8_t>(on_deposit ? 1 : 0)};
    if (auto refusal = simulation::check_placement(kind, point, ctx)) return {false, *refusal};
    return {true, placement_text::CAN_BUILD};
}

bool can_afford(BuildingKind kind, const Resources& have) {
    const BuildingSpec& s = spec(kind);
    // Having exactly the cost is enough: 100 metal pays for a cost of 100.
    return !(s.cost[0] > have.metal || s.cost[1] > have.regolith);
}

std::string shortage_message(BuildingKind kind, const Resources& have) {
    if (can_afford(kind, have)) return {};
    const BuildingSpec& s = spec(kind);
    // With a cost of 100 and 50 against a stock of 80 and 60, the line reads 100М/50Р, then
    // 80М/60Р; both resources appear even if only one is short.
    return fmt::format("НЕ ХВАТАЕТ РЕСУРСОВ: НУЖНО {}М/{}Р - ЕСТЬ {}М/{}Р", placement_checks_whole(s.cost[0]), placement_checks_whole(s.cost[1]),
                       placement_checks_whole(have.metal), placement_checks_whole(have.regolith));
}

DVec3 build_heading(const DVec3& n) {
    // The cross product shrinks to nothing when n nears the reference axis, so within about 23
    // degrees of either pole the x axis replaces y. The result is a unit vector tangent to the
    // ground: n = (1, 0, 0) gives (0, 0, -1).
    const DVec3 reference = std::abs(n.y) > 0.92 ? DVec3(1.0, 0.0, 0.0) : DVec3(0.0, 1.0, 0.0);
    return normalize(glm::cross(reference, n));
}

}  // namespace vesk
