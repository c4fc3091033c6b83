#pragma once
// The one-line JSON text of the `State` bus query: counts, the own side's resources, its
// buildings and its hoppers. Self-tests parse it and read its keys, so the key order and the
// number forms are fixed: plain f32 values in their shortest text, money-like values with two
// decimals, directions with twelve.

#include <cstddef>
#include <cstdint>
#include <string>

#include "simulation/snapshot.h"

namespace vesk::bus {

// `frame_building_count` is the length of the frame building list (both sides); `own_side` the
// side the player acts for (1 only as the second side of a network match).
std::string state_json(const WorldSnapshot& snapshot, size_t frame_building_count, uint8_t own_side);

// Index of the first LandingPad of `faction` whose centre lies less than 100 m (chord) from
// `point`.
std::optional<size_t> pad_within_100m(const WorldSnapshot& snapshot, uint8_t faction, const DVec3& point);

}  // namespace vesk::bus
