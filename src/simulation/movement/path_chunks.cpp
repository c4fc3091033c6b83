/*
 * Thins a point list by a fixed stride; the last point survives only if the stride lands on it.
 */
#include "simulation/movement/path_chunks.h"

namespace vesk {

std::vector<DVec3> collect_step_chunks(const std::vector<DVec3>& points, size_t k) {
    if (k == 0) k = 1;
    std::vector<DVec3> out;
    out.reserve(points.size() / k + 1);
    for (size_t i = 0; i < points.size(); i += k) out.push_back(points[i]);
    return out;
}

}  // namespace vesk
