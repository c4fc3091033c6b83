/*
 * Moves whole units in and out of the column store, names what a unit is doing, and finds
 * positions along a path on the sphere. Index i means the same unit in each column, so push has to
 * extend them together, and consistent checks that their lengths agree. The activity functions
 * only read those columns, testing them in priority order.
 */
#include "world/units.h"

#include <cmath>

#include <glm/geometric.hpp>

namespace vesk {

void UnitColumns::push(const UnitRecord& r) {
#define VESK_UNIT_PUSH(type, name, init) name.push_back(r.name);
    VESK_UNIT_COLUMNS(VESK_UNIT_PUSH)
#undef VESK_UNIT_PUSH
}

void UnitColumns::reserve(size_t n) {
    for_each_column([n](const char*, auto& column) { column.reserve(n); });
}

UnitRecord UnitColumns::get(size_t i) const {
    UnitRecord r;
#define VESK_UNIT_GET(type, name, init) r.name = name[i];
    VESK_UNIT_COLUMNS(VESK_UNIT_GET)
#undef VESK_UNIT_GET
    return r;
}

bool UnitColumns::consistent() const {
    const size_t n = size();
    bool ok = true;
    size_t count = 0;
    for_each_column([&](const char*, const auto& column) {
        ok = ok && column.size() == n;
        count++;
    });
    // Comparing the visited count with UNIT_COLUMN_COUNT also catches a column the walk leaves
    // out, not just unequal lengths.
    return ok && count == UNIT_COLUMN_COUNT;
}

std::string_view debug_name(UnitActivity a) {
    static constexpr std::string_view names[] = {"Free",     "Moving",   "Gathering", "Carrier",
                                                 "Building", "Fighting", "Avatar"};
    return names[static_cast<size_t>(a)];
}

// The first match wins: a unit with build_site 3 and attack_unit 7 is Fighting. Negative targets
// mean none.
UnitActivity unit_activity(const UnitColumns& u, size_t i) {
    if (u.avatar[i] != 0) return UnitActivity::Avatar;
    if (u.attack_unit[i] >= 0 || u.state[i] == UNIT_FIGHTING || u.attack_building[i] >= 0) {
        return UnitActivity::Fighting;
    }
    if (u.build_site[i] >= 0) return UnitActivity::Building;
    if (u.gather_deposit[i] >= 0) return UnitActivity::Gathering;
    if (u.workshop_shift[i] >= 0) return UnitActivity::Carrier;
    if (u.state[i] == UNIT_MOVING || u.has_move[i] != 0) return UnitActivity::Moving;
    return UnitActivity::Free;
}

// Reads no avatar, state or attack columns, so an attacking unit is reported by its job or move,
// else as Free.
UnitActivity unit_activity_far(const UnitColumns& u, size_t i) {
    if (u.build_site[i] >= 0) return UnitActivity::Building;
    if (u.gather_deposit[i] >= 0) return UnitActivity::Gathering;
    if (u.workshop_shift[i] >= 0) return UnitActivity::Carrier;
    if (u.has_move[i] != 0) return UnitActivity::Moving;
    return UnitActivity::Free;
}

namespace simulation {
namespace {

// v normalised, or the east of p's tangent basis when v is shorter than 1e-12.
DVec3 direction_or_east(const DVec3& v, const DVec3& p) {
    const double len = glm::length(v);
    if (len < 1e-12) return tangent_basis(p).east;
    return v / len;
}

}  // namespace

std::pair<DVec3, DVec3> point_along_path(const std::vector<DVec3>& path, double arc) {
    const size_t n = path.size();
    if (n >= 2) {
        double a = std::fmax(arc, 0.0);
        for (size_t i = 0; i + 1 < n; i++) {
            const DVec3& p0 = path[i];
            const DVec3& p1 = path[i + 1];
            // Arc length in radians from the chord; the clamp keeps rounding on nearly opposite
            // points from making asin return NaN.
            const double len = 2.0 * std::asin(std::fmin(glm::length(p0 - p1) / 2.0, 1.0));
            if (a <= len || len <= 1e-12) {
                // With segments of 0.1 and 0.2 and arc 0.15, the second segment sees a = 0.05 and
                // t = 0.25.
                const double t = len > 1e-12 ? a / len : 0.0;
                const DVec3 point = normalize((1.0 - t) * p0 + t * p1);
                const DVec3 dir = direction_or_east(p1 - glm::dot(p1, point) * point, point);
                return {point, dir};
            }
            a -= len;
        }
        const DVec3& last = path[n - 1];
        const DVec3& before = path[n - 2];
        return {last, direction_or_east(last - glm::dot(before, last) * before, before)};
    }
    return {path[0], tangent_basis(path[0]).east};
}

}  // namespace simulation
}  // namespace vesk
