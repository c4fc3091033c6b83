/*
 * Turns directions on the sphere into packed cell ids and collects the cells around a direction. A
 * direction is projected onto its dominant cube face, its face coordinates pass through the
 * quadratic transform, and the results become integer indices; cell_centre runs the same path
 * backwards. The radius search walks outward from the starting cell through neighbours_into, with
 * a CellSet keeping cells from being queued twice. No state outlives a call.
 */
#include "aoi/aoi.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "core/numeric.h"

namespace vesk::aoi {
namespace {

// The face point of (U, V) on a face, before normalisation.
DVec3 face_point(uint8_t face, double u, double v) {
    // The axis layout must mirror the divisions in cell_of_point, or centres and border steps
    // would land in other cells. Coordinates beyond 1 in magnitude are allowed: the point then
    // belongs to an adjacent face.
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
    // The upper edge s = 1 would give an index one past the end: at level 3 it yields 8, which is
    // clamped to 7.
    return static_cast<uint64_t>(std::clamp<int64_t>(i, 0, size - 1));
}

// Steps 2-4 of cell_of_direction: face, transform, indices, packing.
AoiCellId cell_of_point(const DVec3& n, uint8_t level) {
    const double ax = std::abs(n.x), ay = std::abs(n.y), az = std::abs(n.z);
    uint8_t face;
    double u, v;
    // Ties go to x, then y, so a point on a cube edge or corner always gets the same face.
    // Dividing by the absolute value keeps the signs of the other two components, which face_point
    // relies on.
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

// The distinct same-level cells around c, without c, ascending; returns how many. Away from a
// face's border they are the eight index steps; on it the step is taken through the face point,
// which carries it onto the adjacent face.
size_t neighbours_into(AoiCellId c, std::array<AoiCellId, 8>& out) {
    const uint8_t level = cell_level(c);
    const uint8_t face = cell_face(c);
    const uint64_t cu = cell_u(c), cv = cell_v(c);
    const uint64_t last = (1ULL << level) - 1;
    size_t n = 0;
    // Strictly inside the face a step of one index cannot leave it, so no projection is needed.
    if (cu >= 1 && cv >= 1 && cu < last && cv < last) {
        for (uint64_t u = cu - 1; u <= cu + 1; ++u)
            for (uint64_t v = cv - 1; v <= cv + 1; ++v)
                if (u != cu || v != cv) out[n++] = make_cell(face, level, u, v);
        std::sort(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
        return n;
    }
    const double size = static_cast<double>(1ULL << level);
    const double h = 1.0 / size;
    const double s0 = (static_cast<double>(cu) + 0.5) / size;
    const double t0 = (static_cast<double>(cv) + 0.5) / size;
    // A step past the border makes a face coordinate exceed 1, and cell_of_point then picks
    // another dominant axis. Several steps can meet in one cell, hence the search before adding:
    // at level 0 the eight steps reach only the four adjacent faces.
    for (int dv = -1; dv <= 1; dv++) {
        for (int du = -1; du <= 1; du++) {
            if (dv == 0 && du == 0) continue;
            const double v = st_to_uv(t0 + dv * h);
            const double u = st_to_uv(s0 + du * h);
            const AoiCellId m = cell_of_point(face_point(face, u, v), level);
            if (m != c && std::find(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n), m) ==
                              out.begin() + static_cast<std::ptrdiff_t>(n))
                out[n++] = m;
        }
    }
    std::sort(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

// An open-addressing set of cell ids for the breadth-first walk: membership only, never iterated.
class CellSet {
public:
    // True when the cell was not in the set yet.
    bool insert(AoiCellId c) {
        // At least half the slots stay empty, which guarantees that probing in place ends. The
        // first insert finds no slots and allocates 256; the 129th distinct cell doubles them.
        if ((count_ + 1) * 2 > slots_.size()) grow();
        const bool added = place(slots_, c);
        count_ += added;
        return added;
    }

private:
    static constexpr AoiCellId EMPTY = ~AoiCellId{0};  // the level bits never reach 63

    static bool place(std::vector<AoiCellId>& slots, AoiCellId c) {
        const size_t mask = slots.size() - 1;
        // Multiplying carries differences in the low bits upwards, and the shift takes the start
        // slot from there. The mask works as a modulo only because the slot count is a power of
        // two.
        for (size_t i = static_cast<size_t>((c * 0x9E3779B97F4A7C15ULL) >> 32) & mask;; i = (i + 1) & mask) {
            if (slots[i] == c) return false;
            if (slots[i] == EMPTY) {
                slots[i] = c;
                return true;
            }
        }
    }

    void grow() {
        std::vector<AoiCellId> bigger(std::max<size_t>(slots_.size() * 2, 256), EMPTY);
        // A cell's slot depends on the mask, so the entries are placed anew rather than copied.
        for (const AoiCellId c : slots_)
            if (c != EMPTY) place(bigger, c);
        slots_.swap(bigger);
    }

    std::vector<AoiCellId> slots_;
    size_t count_ = 0;
};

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
    // Half an index step is added in s, before the transform, so the centre is the middle in s and
    // t.
    const double s = (static_cast<double>(cell_u(c)) + 0.5) / size;
    const double t = (static_cast<double>(cell_v(c)) + 0.5) / size;
    return normalize(face_point(cell_face(c), st_to_uv(s), st_to_uv(t)));
}

std::vector<AoiCellId> neighbours(AoiCellId c) {
    std::array<AoiCellId, 8> out{};
    const size_t n = neighbours_into(c, out);
    return {out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n)};
}

std::vector<AoiCellId> cells_in_radius(const DVec3& d, double radius_m, uint8_t level) {
    const DVec3 n = normalize(d);
    const uint8_t lv = std::min(level, MAX_LEVEL);
    const AoiCellId start = cell_of_point(n, lv);
    // A negative radius becomes 0, and anything past half the circumference covers the whole
    // sphere.
    const double r = std::clamp(radius_m / R, 0.0, std::numbers::pi);
    // The cosine settles every centre but those a hair from the edge, which take the angle itself.
    const double cos_r = std::cos(r);
    const auto outside = [&](const DVec3& centre) {
        const double x = glm::dot(centre, n);
        if (x > cos_r + 1e-12) return false;
        if (x < cos_r - 1e-12) return true;
        // Rounding can push the dot product slightly past 1, where acos would return NaN.
        return std::acos(std::clamp(x, -1.0, 1.0)) > r;
    };

    std::vector<AoiCellId> queue{start};  // breadth-first; cells before `next` are taken
    CellSet seen;
    seen.insert(start);
    std::vector<AoiCellId> result;
    std::array<AoiCellId, 8> around{};
    for (size_t next = 0; next < queue.size(); ++next) {
        // Copied, since the push_back below may reallocate the queue.
        const AoiCellId c = queue[next];
        // A rejected cell is not expanded, so the walk ends one ring outside the radius. The start
        // is exempt: a tiny radius still returns the cell holding d.
        if (c != start && outside(cell_centre(c))) continue;
        result.push_back(c);
        // A whole sphere at level 5 has 6 × 1024 = 6144 cells and stops here; level 4, with 1536,
        // does not.
        if (result.size() == CELL_CAP) {
            log::target("vesk::aoi")
                .warn("aoi::cells_in_radius: кап {} ячеек достигнут (radius_m={}, level={}) — результат обрезан",
                      CELL_CAP, shortest(radius_m), lv);
            break;
        }
        const size_t count = neighbours_into(c, around);
        for (size_t i = 0; i < count; ++i)
            if (seen.insert(around[i])) queue.push_back(around[i]);
    }
    return result;
}

}  // namespace vesk::aoi
