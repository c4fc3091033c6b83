#pragma once
// What the watching gates read from the frame's snapshot itself (units and building columns
// no bus question answers). Pure functions; a column shorter than the unit list reads as 0.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "simulation/snapshot.h"

namespace vesk::demo_gates {

inline constexpr uint8_t UNIT_DEAD = 3;
inline constexpr uint8_t STATUS_CARRYING_FUEL = 26;

// The side of a faction byte: 0, or 1 for any other value.
inline uint8_t side_of(uint8_t faction) { return faction != 0 ? 1 : 0; }
// The unit's byte of a column, 0 beyond its end.
uint8_t column_byte(const std::vector<uint8_t>& column, size_t i);
// The unit exists in every column it is read by and is not dead.
bool unit_alive(const WorldSnapshot& s, size_t i);
// A live unit of side 0 carrying a cryo tank (a wreck keeps its last status).
bool tanker_in(const WorldSnapshot& s);
// Ground distance between two directions: 2·R·asin(min(|p − n| / 2, 1)).
double ground_distance_from(const DVec3& p, const DVec3& n);

}  // namespace vesk::demo_gates
