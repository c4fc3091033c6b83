#pragma once
// Procedural deposits, flatness and the placement rules. Deposits are not stored:
// they follow from the world seed on a latitude-longitude grid of cells about 900 m a side.
// Simulation::cell_buildability (the memoised cell score) is declared with the Simulation.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "geo/sphere.h"
#include "world/records.h"
#include "map_layers/masks.h"
#include "simulation/site_rules.h"

namespace vesk {
struct Terrain;
}

namespace vesk::simulation {

// Cell edge of the deposit grid in degrees (2.6553e-4 rad, 900 m).
inline constexpr double DEPOSIT_CELL_DEG = 0.015213512778219232;
inline constexpr double RAD_TO_DEG = 57.29577951308232;
// Most cells a call walks on either side of the centre cell.
inline constexpr int64_t DEPOSIT_MAX_K = 120;

// The optional per-cell input of the generator.
struct CellScore {
    float score = 1.0f;  // 0..1
    float ice = 0.0f;    // 0..1
    uint8_t cls = 0;     // class; 0 = none
    bool operator==(const CellScore&) const = default;
};
// A cell score function; an empty function means none.
using CellScoreFn = std::function<CellScore(const DVec3&)>;

// SplitMix64 finaliser.
constexpr uint64_t mix(uint64_t z) {
    z ^= z >> 30;
    z *= 0xbf58476d1ce4e5b9ULL;
    z ^= z >> 27;
    z *= 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return z;
}

// Chances of a cell: ore chance D, ore richness B and ice chance C (latitude in degrees).
struct KindChances {
    float ore = 0.25f;
    float richness = 1.0f;
    float ice = 0.02f;
};
KindChances kind_chances(const std::optional<CellScore>& score, double latitude_deg);

// The deposits of the cells within `radius` (radians) of centre, longitude-major.
std::vector<Deposit> generate_deposits(uint64_t seed, const DVec3& centre, double radius,
                                       const CellScoreFn& score = {});

// The cell score of a terrain-mask sample at p ({1, 0, 0} when the sample fails).
CellScore mask_cell_score(const map_layers::MaskSource* source, uint8_t level, const DVec3& p);

}  // namespace vesk::simulation
