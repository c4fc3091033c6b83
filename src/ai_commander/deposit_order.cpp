#include "ai_commander/deposit_order.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include <glm/geometric.hpp>

#include "ai_commander/ai_commander.h"

namespace vesk::ai_commander {
namespace {

// Ground distance in metres with the chord used as given; a NaN half chord counts as 1.
double distance_m(const DVec3& p, const DVec3& q) {
    return 2.0 * std::asin(std::fmin(glm::length(p - q) / 2.0, 1.0)) * R;
}

double colony_key(std::span<const AiColony> colonies, const DVec3& current, const DVec3& p) {
    double best = distance_m(p, current);
    for (const AiColony& c : colonies) best = std::min(best, distance_m(p, c.site));
    return best;
}

// A signed integer that orders like the IEEE 754 total order of f32.
int32_t total_order_key(float v) {
    const auto bits = std::bit_cast<int32_t>(v);
    return bits ^ static_cast<int32_t>(static_cast<uint32_t>(bits >> 31) >> 1);
}

}  // namespace

bool cmp_by_colony_distance(std::span<const AiColony> colonies, const DVec3& current, const AiVisibleDeposit& a,
                            const AiVisibleDeposit& b) {
    const double da = colony_key(colonies, current, a.normal);
    const double db = colony_key(colonies, current, b.normal);
    if (da != db) return da < db;
    const int32_t ka = total_order_key(a.amount);
    const int32_t kb = total_order_key(b.amount);
    if (ka != kb) return ka > kb;
    return a.cell < b.cell;
}

}  // namespace vesk::ai_commander
