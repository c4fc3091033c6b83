/*
 * Matches points on the ground to the ramps of a building. All three queries fetch the kind's ramp
 * list, turn each point into metres along and across the building's heading, and drop points
 * beyond GATE_RANGE_M. One returns the index of a single ramp, while the other two return a bit
 * mask in which bit i stands for ramp i. Ramp coordinates are multiplied by hs to bring them to
 * the same metres.
 */
#include "world/gates.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "world/ramp_list.h"

namespace vesk::gates {
namespace {

// The zone is measured from the ramp's anchor and is longer and wider than the gate itself, which
// reaches only GATE_DEPTH_M either way and has no side margin.
constexpr double ZONE_INWARD_M = 7.0;
constexpr double ZONE_OUTWARD_M = 10.0;
constexpr double ZONE_SIDE_MARGIN_M = 1.2;
constexpr double GATE_DEPTH_M = 3.0;

// The building's tangent frame and a point's along / lateral metres in it.
struct LocalFrame {
    DVec3 normal;
    DVec3 forward;
    DVec3 right;

    LocalFrame(const DVec3& n, const DVec3& heading) : normal(n) {
        // Removing the part along n keeps forward in the tangent plane; a heading parallel to n
        // leaves nothing, so east stands in.
        forward = try_normalize(heading - n * glm::dot(heading, n)).value_or(tangent_basis(n).east);
        right = normalize(glm::cross(n, forward));
    }

    struct Local {
        double distance;
        double along;
        double lateral;
    };

    // Splits the ground distance by direction: a point 10 m away, 30° from forward towards right,
    // gives along 8.66 and lateral 5.
    Local at(const DVec3& p) const {
        double d = ground_distance_m(normal, p);
        DVec3 t = tangent_direction(normal, p);
        return {d, glm::dot(t, forward) * d, glm::dot(t, right) * d};
    }
};

// Metres from the ramp's anchor, growing away from the building; NaN for a NaN z.
double outward_of(const LocalFrame::Local& l, const BuildingRamp& r, double hs) {
    // The sign makes outward positive on either side. With z = -10, hs = 1 and along = -13 the
    // result is 3 m outward.
    double sign = std::isnan(r.z) ? NAN : (r.z >= 0.0f ? 1.0 : -1.0);
    return (l.along - static_cast<double>(r.z) * hs) * sign;
}

double offset_of(const LocalFrame::Local& l, const BuildingRamp& r, double hs) {
    return std::abs(l.lateral - static_cast<double>(r.x) * hs);
}

bool in_zone(const LocalFrame::Local& l, const BuildingRamp& r, double hs) {
    double out = outward_of(l, r, hs);
    // A NaN fails these comparisons, so such a ramp contains no point. With a = 2 and hs = 1 the
    // zone reaches 3.2 m to each side.
    return out >= -ZONE_INWARD_M && out <= ZONE_OUTWARD_M &&
           offset_of(l, r, hs) <= static_cast<double>(r.a) * hs + ZONE_SIDE_MARGIN_M;
}

}  // namespace

std::optional<size_t> gate_at(BuildingKind kind, const DVec3& normal, const DVec3& heading, double hs,
                              const DVec3& point) {
    auto ramps = ramp_list(kind);
    if (ramps.empty()) return std::nullopt;
    LocalFrame frame(normal, heading);
    auto l = frame.at(point);
    // Written as a negated comparison so that a NaN distance is rejected as well.
    if (!(l.distance <= GATE_RANGE_M)) return std::nullopt;
    // The first match in list order wins where gates overlap.
    for (size_t i = 0; i < ramps.size(); i++) {
        const BuildingRamp& r = ramps[i];
        if (std::abs(l.along - static_cast<double>(r.z) * hs) <= GATE_DEPTH_M &&
            offset_of(l, r, hs) <= static_cast<double>(r.a) * hs)
            return i;
    }
    return std::nullopt;
}

uint8_t occupied_gates(BuildingKind kind, const DVec3& normal, const DVec3& heading, double hs,
                       std::span<const DVec3> positions) {
    auto ramps = ramp_list(kind);
    if (ramps.empty()) return 0;
    LocalFrame frame(normal, heading);
    uint8_t mask = 0;
    for (const DVec3& p : positions) {
        auto l = frame.at(p);
        if (!(l.distance <= GATE_RANGE_M)) continue;
        // Stops at eight ramps because the mask has eight bits. One point may set several:
        // standing in the zones of ramps 0 and 2 gives 5.
        for (size_t i = 0; i < ramps.size() && i < 8; i++)
            if (in_zone(l, ramps[i], hs)) mask |= static_cast<uint8_t>(1u << i);
    }
    return mask;
}

uint8_t point_on_ramp(BuildingKind kind, const DVec3& normal, const DVec3& heading, double hs,
                      std::span<const PortVisit> visits) {
    auto ramps = ramp_list(kind);
    if (ramps.empty()) return 0;
    Building building;
    building.kind = kind;
    building.normal = normal;
    LocalFrame frame(normal, heading);
    uint8_t mask = 0;
    for (const PortVisit& v : visits) {
        auto port = building.nearest_port(hs, v);
        // The port's index doubles as the ramp's index, so ports without a matching ramp or mask
        // bit are skipped. Unlike occupied_gates, a visit is tested against this one ramp only.
        if (!port || port->second >= ramps.size() || port->second >= 8) continue;
        auto l = frame.at(v.point);
        if (!(l.distance <= GATE_RANGE_M)) continue;
        if (in_zone(l, ramps[port->second], hs)) mask |= static_cast<uint8_t>(1u << port->second);
    }
    return mask;
}

}  // namespace vesk::gates
