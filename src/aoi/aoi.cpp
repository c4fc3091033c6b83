#include "aoi/aoi.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>
#include <unordered_set>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "core/numeric.h"

namespace vesk::aoi {
namespace {

// The face point of (U, V) on a face, before normalisation.
DVec3 face_point(uint8_t face, double u, double v) {
    switch (face) {
        case 0: return {1.0, u, v};
        case 1: return {-1.0, u, v};
        case 2: return {u, 1.0, v};
        case 3: return {u, -1.0, v};
        case 4: return {u, v, 1.0};
        default: return {u, v, -1.0};
    }
}

uint64_t aoi_index_of(double s, uint8_t level) {
    const auto size = static_cast<int64_t>(1) << level;
    const int64_t i = sat_cast<int64_t>(std::floor(s * static_cast<double>(size)));
    return static_cast<uint64_t>(std::clamp<int64_t>(i, 0, size - 1));
}

// Steps 2-4 of cell_of_direction: face, transform, indices, packing.
AoiCellId cell_of_point(const DVec3& n, uint8_t level) {
    const double ax = std::abs(n.x), ay = std::abs(n.y), az = std::abs(n.z);
    uint8_t face;
    double u, v;
    if (ax >= ay && ax >= az) {
        face = n.x > 0.0 ? 0 : 1;
        u = n.y / ax;
        v = n.z / ax;
    } else if (az <= ay) {
        face = n.y > 0.0 ? 2 : 3;
        u = n.x / ay;
        v = n.z / ay;
    } else {
        face = n.z > 0.0 ? 4 : 5;
        u = n.x / az;
        v = n.y / az;
    }
    return make_cell(face, level, aoi_index_of(uv_to_st(u), level), aoi_index_of(uv_to_st(v), level));
}

}  // namespace

double uv_to_st(double u) { return u >= 0.0 ? 0.5 * std::sqrt(1.0 + 3.0 * u) : 1.0 - 0.5 * std::sqrt(1.0 - 3.0 * u); }

double st_to_uv(double s) {
    if (s >= 0.5) return (4.0 * s * s - 1.0) / 3.0;
    const double t = 1.0 - s;
    return (1.0 - 4.0 * t * t) / 3.0;
}

AoiCellId cell_of_direction(const DVec3& d, uint8_t level) {
    return cell_of_point(normalize(d), std::min(level, MAX_LEVEL));
}

DVec3 cell_centre(AoiCellId c) {
    const uint8_t level = cell_level(c);
    const double size = static_cast<double>(1ULL << level);
    const double s = (static_cast<double>(cell_u(c)) + 0.5) / size;
    const double t = (static_cast<double>(cell_v(c)) + 0.5) / size;
    return normalize(face_point(cell_face(c), st_to_uv(s), st_to_uv(t)));
}

std::vector<AoiCellId> neighbours(AoiCellId c) {
    const uint8_t level = cell_level(c);
    const uint8_t face = cell_face(c);
    const double size = static_cast<double>(1ULL << level);
    const double h = 1.0 / size;
    const double s0 = (static_cast<double>(cell_u(c)) + 0.5) / size;
    const double t0 = (static_cast<double>(cell_v(c)) + 0.5) / size;
    std::vector<AoiCellId> out;
    out.reserve(8);
    for (int dv = -1; dv <= 1; dv++) {
        for (int du = -1; du <= 1; du++) {
            if (dv == 0 && du == 0) continue;
            const double v = st_to_uv(t0 + dv * h);
            const double u = st_to_uv(s0 + du * h);
            const AoiCellId n = cell_of_point(face_point(face, u, v), level);
            if (n != c && std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<AoiCellId> cells_in_radius(const DVec3& d, double radius_m, uint8_t level) {
    const DVec3 n = normalize(d);
    const uint8_t lv = std::min(level, MAX_LEVEL);
    const AoiCellId start = cell_of_point(n, lv);
    const double r = std::clamp(radius_m / R, 0.0, std::numbers::pi);

    std::deque<AoiCellId> queue{start};
    std::unordered_set<AoiCellId> seen{start};  // membership only, never iterated
    std::vector<AoiCellId> result;
    while (!queue.empty()) {
        const AoiCellId c = queue.front();
        queue.pop_front();
        const double alpha = std::acos(std::clamp(glm::dot(cell_centre(c), n), -1.0, 1.0));
        if (c != start && alpha > r) continue;
        result.push_back(c);
        if (result.size() == CELL_CAP) {
            log::target("vesk::aoi")
                .warn("aoi::cells_in_radius: кап {} ячеек достигнут (radius_m={}, level={}) — результат обрезан",
                      CELL_CAP, shortest(radius_m), lv);
            break;
        }
        for (const AoiCellId nb : neighbours(c)) {
            if (seen.insert(nb).second) queue.push_back(nb);
        }
    }
    return result;
}

}  // namespace vesk::aoi
