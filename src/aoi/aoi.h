#pragma once
// Areas of interest: cells of a cube projection of the sphere (the S2 quadratic
// transform) at a chosen level, their neighbours and the breadth-first collection of the cells
// within a radius. Logs under vesk::aoi.

#include <cstdint>
#include <vector>

#include "geo/sphere.h"

namespace vesk::aoi {

// Bits 0-25 v index, 26-52 u index, 53-55 face, 56-61 level (at most 24).
using AoiCellId = uint64_t;

inline constexpr uint8_t MAX_LEVEL = 24;
inline constexpr size_t CELL_CAP = 4096;

constexpr AoiCellId make_cell(uint8_t face, uint8_t level, uint64_t u, uint64_t v) {
    return (v & ((1ULL << 26) - 1)) | ((u & ((1ULL << 27) - 1)) << 26) | (static_cast<uint64_t>(face & 7) << 53) |
           (static_cast<uint64_t>(level & 63) << 56);
}
constexpr uint64_t cell_v(AoiCellId c) { return c & ((1ULL << 26) - 1); }
constexpr uint64_t cell_u(AoiCellId c) { return (c >> 26) & ((1ULL << 27) - 1); }
constexpr uint8_t cell_face(AoiCellId c) { return static_cast<uint8_t>((c >> 53) & 7); }
constexpr uint8_t cell_level(AoiCellId c) { return static_cast<uint8_t>((c >> 56) & 63); }

// The S2 quadratic transform and its inverse between U in [-1, 1] and s in [0, 1].
double uv_to_st(double u);
double st_to_uv(double s);

// The cell that contains the direction (any length) at level min(level, 24).
AoiCellId cell_of_direction(const DVec3& d, uint8_t level);

// The unit direction of a cell's centre.
DVec3 cell_centre(AoiCellId c);

// The distinct cells of the same level around c (at most 8), without c, in ascending order.
std::vector<AoiCellId> neighbours(AoiCellId c);

// The cells whose centres lie within radius_m of d, at most 4096, starting with d's own cell,
// in breadth-first order. Reaching the cap logs a warning and truncates.
std::vector<AoiCellId> cells_in_radius(const DVec3& d, double radius_m, uint8_t level);

}  // namespace vesk::aoi
